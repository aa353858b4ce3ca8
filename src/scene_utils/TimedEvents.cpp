#include "scene_utils/TimedEvents.h"

#include "platform/core/Time.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(DestroyObjectWithTime) {
  t.field("ObjectDestroy", &DestroyObjectWithTime::ObjectDestroy, "shown, then destroyed with this object")
      .field("waitTime", &DestroyObjectWithTime::waitTime, "[s, >= 0]")
      .routine("WaitForSec", &DestroyObjectWithTime::WaitForSec);
}

ENG_COMPONENT(SceneEventWithTime) {
  t.field("TimedEvent", &SceneEventWithTime::TimedEvent)
      .field("waitTime", &SceneEventWithTime::waitTime, "[s, >= 0]")
      .op("Enable", &SceneEventWithTime::Enable)
      .routine("WaitForSec", &SceneEventWithTime::WaitForSec);
}

ENG_COMPONENT(SceneEventWithTimeDelay) {
  t.field("TimedEvent", &SceneEventWithTimeDelay::TimedEvent)
      .field("waitTime", &SceneEventWithTimeDelay::waitTime, "repeat period [s, >= 0]")
      .op("Enable", &SceneEventWithTimeDelay::Enable)
      .routine("WaitForSec", &SceneEventWithTimeDelay::WaitForSec);
}

void DestroyObjectWithTime::start() {
  if (auto* o = ObjectDestroy.get()) o->setActive(true);
  startRoutine("WaitForSec", WaitForSec());
}

eng::Routine DestroyObjectWithTime::WaitForSec() {
  co_await eng::waitSeconds(waitTime);
  if (auto* o = ObjectDestroy.get()) runtime().destroy(o);
  runtime().destroy(&object());
}

void SceneEventWithTime::Enable() { startRoutine("WaitForSec", WaitForSec()); }

eng::Routine SceneEventWithTime::WaitForSec() {
  co_await eng::waitSeconds(waitTime);
  TimedEvent.invoke();
}

void SceneEventWithTimeDelay::Enable() { startRoutine("WaitForSec", WaitForSec()); }

eng::Routine SceneEventWithTimeDelay::WaitForSec() {
  // One chain: the same as the wait starting the next wait when it fires,
  // without a new routine per round. Rounds are counted from when they were
  // due, so frame lengths do not add up into drift.
  double due = time().now();
  for (;;) {
    due += waitTime;
    co_await eng::waitSeconds(due - time().now());
    TimedEvent.invoke();
  }
}

}  // namespace game
