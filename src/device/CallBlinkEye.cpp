/*
 * Finds the object named "camera" afresh on each call and plays its blink, keeping no pointer
 * between calls; without that object the call ends silently, while a camera lacking the component
 * logs a warning.
 */
#include "device/CallBlinkEye.h"

#include "platform/core/Log.h"
#include "platform/render/EyelidBlink.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(CallBlinkEye) { t.op("Blink", &CallBlinkEye::Blink); }

void CallBlinkEye::Blink() {
  eng::SceneObject* camera = runtime().find("camera");
  if (!camera) return;
  auto* blink = camera->getComponent<eng::EyelidBlink>();
  if (!blink) {
    eng::log::warning("CallBlinkEye on \"{}\": the camera has no EyelidBlink; no blink", object().name());
    return;
  }
  blink->Blink();
}

}  // namespace game
