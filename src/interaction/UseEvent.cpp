/*
 * Logs an optional line and fires an event when its object is used.
 */
#include "interaction/UseEvent.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(UseEvent) {
  t.field("message", &UseEvent::message, "line logged on each use")
      .field("once", &UseEvent::once, "only the first use counts")
      .field("onUsed", &UseEvent::onUsed)
      .op("PickUpItem", &UseEvent::PickUpItem);
}

void UseEvent::PickUpItem(eng::SceneObject* user) {
  if (once && uses > 0) return;
  // Counted before the event fires, so with once set a listener that uses this object again is
  // already refused.
  ++uses;
  if (!message.empty()) eng::log::info("{} (used by \"{}\")", message, user ? user->name() : std::string("nobody"));
  onUsed.invoke();
}

}  // namespace game
