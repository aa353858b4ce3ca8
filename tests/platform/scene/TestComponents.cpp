/*
 * Tells the reflection system which members of three test components are fields, which methods are
 * ops, and what limits hold. Recorder hooks append to the one list behind trace(), so entries from
 * several instances stand in call order.
 */
#include "TestComponents.h"

namespace eng::test {

std::vector<std::string>& trace() {
  // Built on the first call and shared by reference; entries pile up until a caller clears them.
  static std::vector<std::string> t;
  return t;
}

ENG_COMPONENT(Recorder) {
  // "Hit" is registered twice, without an argument and with a float, and "ApplyDamage" also
  // reaches HitWith.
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

ENG_COMPONENT(Limited) {
  t.field("radius", &Limited::radius).range(0.01, 10)
      .field("volume", &Limited::volume).clampTo(0, 1)
      .field("count", &Limited::count).range(0, 100)
      .field("small", &Limited::small)
      .field("layers", &Limited::layers)
      .field("extent", &Limited::extent).range(0, 1000)
      .field("mode", &Limited::mode).oneOf({"walk", "run"})
      .field("steps", &Limited::steps).range(0, 100).maxCount(4)
      .field("span", &Limited::span)
      .check([](const Limited& l, FieldChecks& out) {
        // Compares two fields, which a single field's range cannot: count 3 with steps {2, 5}
        // reports "steps/1".
        for (size_t i = 0; i < l.steps.size(); ++i)
          if (l.steps[i] > l.count)
            out.error("steps/" + std::to_string(i),
                      "step " + std::to_string(l.steps[i]) + " exceeds count " + std::to_string(l.count));
      });
}

ENG_COMPONENT(EarlyRecorder) { t.base<Recorder>().executionOrder(-100); }

}  // namespace eng::test
