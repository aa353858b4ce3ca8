/*
 * Turns the player's component, input and mouse look on or off together. Both operations go
 * through apply(), which finds the player anew on each call by way of the main camera's rig, so no
 * reference is kept between calls.
 */
#include "story/PlayerCutsceneSwitch.h"

#include "platform/core/Log.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/SmoothMouseLook.h"

namespace game {

ENG_COMPONENT(PlayerCutsceneSwitch) {
  t.op("SwitchOff", &PlayerCutsceneSwitch::SwitchOff).op("SwitchOn", &PlayerCutsceneSwitch::SwitchOn);
}

void PlayerCutsceneSwitch::apply(bool on) {
  eng::Camera* cam = eng::Camera::main(runtime());
  CameraControl* rig = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  eng::SceneObject* player = rig ? rig->playerObj.get() : nullptr;
  FPSPlayer* fps = player ? player->getComponent<FPSPlayer>() : nullptr;
  // Covers a break anywhere in the chain: no camera, no rig, no player or no FPSPlayer. Returning
  // here leaves everything as it was, not half switched.
  if (!fps) {
    eng::log::warning("PlayerCutsceneSwitch on \"{}\": no player found through the main camera's rig; {} skipped",
                      object().name(), on ? "SwitchOn" : "SwitchOff");
    return;
  }
  fps->setEnabled(on);
  // Input and mouse look are optional; a missing one is passed over.
  if (auto* in = player->getComponent<InputControl>()) in->inputEnabled = on;
  if (auto* look = cam->object().getComponent<SmoothMouseLook>()) look->setEnabled(on);
  eng::log::info(on ? "Cutscene: the player is back in control" : "Cutscene: the player is switched off");
}

}  // namespace game
