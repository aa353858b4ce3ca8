#pragma once
// A cutscene: a timed list of scene events walked by one routine. Each
// entry waits its delay (scaled game time, counted from the entry before)
// and then fires its event; what the entries do (cameras, actors, lines,
// switching the player off and on) is wired in the scene. The controller
// plays once on its first frame; PlayCutscene replays it from the top.
//
// Staged skipping (SkipEvents) and the skip button (SkipButtonInstance)
// live beside it in the scene.
#include <vector>

#include "platform/scene/Reflection.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace game {

struct CutsceneEvent {
  float delay = 0;         // wait before firing, from the entry before [s]; <= 0 fires next frame
  eng::SceneEvent onTrigger;  // none: the entry only waits
  static void describe(eng::RecordBuilder<CutsceneEvent>& r) {
    r.name("CutsceneEvent").field("delay", &CutsceneEvent::delay).field("onTrigger", &CutsceneEvent::onTrigger);
  }
};

class CutsceneController : public eng::SceneComponent {
 public:
  std::vector<CutsceneEvent> events;  // the cutscene, in order

  // Stops a run under way and starts over from the first entry. Entries
  // that already fired stay in effect.
  void PlayCutscene();
  // Stops the run; nothing after this fires and nothing is logged.
  void StopCutscene();

  bool running() const { return cutsceneRoutine_.running(); }

  void start() override;

 private:
  eng::Routine RunCutscene();
  eng::RoutineHandle cutsceneRoutine_;
  unsigned runSerial_ = 0;  // bumped by every stop and restart
};

}  // namespace game
