#include "TestComponents.h"

namespace eng::test {

std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

ENG_COMPONENT(Recorder) {
  t.field("label", &Recorder::label)
      .field("hits", &Recorder::hits)
      .field("buddy", &Recorder::buddy)
      .field("buddyRecorder", &Recorder::buddyRecorder)
      .field("onPoke", &Recorder::onPoke)
      .field("numbers", &Recorder::numbers)
      .field("timeline", &Recorder::timeline)
      .field("single", &Recorder::single)
      .op("Hit", &Recorder::Hit)
      .op("ApplyDamage", &Recorder::HitWith)
      .op("Hit", &Recorder::HitWith)
      .op("Say", &Recorder::Say)
      .op("Poke", &Recorder::Poke);
}

ENG_COMPONENT(EarlyRecorder) { t.base<Recorder>().executionOrder(-100); }

}  // namespace eng::test
