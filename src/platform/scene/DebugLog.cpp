/*
 * Exposes the component's fields and operations by name and logs the message from a routine that
 * start() launches.
 */
#include "platform/scene/DebugLog.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(DebugLog) {
  t.field("message", &DebugLog::message, "line logged on the first frame after delay")
      .field("delay", &DebugLog::delay, "wait before the line [s, 0..86400]").range(0, 86400)
      .field("onLogged", &DebugLog::onLogged)
      .op("Log", &DebugLog::Log)
      .routine("Announce", &DebugLog::Announce);
}

void DebugLog::start() {
  // With an empty message no routine starts here, so onLogged does not fire either.
  if (!message.empty()) startRoutine("Announce", Announce());
}

Routine DebugLog::Announce() {
  co_await waitSeconds(delay);
  log::info(message);
  // Runs last, so listeners find the line already logged.
  onLogged.invoke();
}

void DebugLog::Log(const std::string& text) { log::info(text); }

}  // namespace eng
