#include "story/CutsceneController.h"

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(CutsceneController) {
  t.field("events", &CutsceneController::events, "the entries, each a delay [s] and an event")
      .op("PlayCutscene", &CutsceneController::PlayCutscene)
      .op("StopCutscene", &CutsceneController::StopCutscene);
}

void CutsceneController::start() { PlayCutscene(); }

void CutsceneController::PlayCutscene() {
  StopCutscene();
  cutsceneRoutine_ = startRoutine("RunCutscene", RunCutscene());
}

void CutsceneController::StopCutscene() {
  ++runSerial_;
  if (cutsceneRoutine_.running()) stopRoutine(cutsceneRoutine_);
}

eng::Routine CutsceneController::RunCutscene() {
  // An entry's event may stop or restart this very controller. The stop of
  // a routine that is on the stack only lands at its next wait, so the run
  // checks after each entry that it is still the current one: a stopped or
  // replaced run fires nothing more and does not log the end.
  const unsigned serial = runSerial_;
  for (size_t i = 0; i < events.size(); ++i) {
    co_await eng::waitSeconds(events[i].delay);
    if (i >= events.size()) break;  // the event list was edited meanwhile
    events[i].onTrigger.invoke();
    if (serial != runSerial_) co_return;
  }
  eng::log::info("Cutscene finalizada!");
}

}  // namespace game
