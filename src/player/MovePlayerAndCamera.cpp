/*
 * Teleports the player and switches the main camera between the player's rig and a cinematic view.
 * The player, weapon and body are reached through the CameraControl on the main camera, which is
 * looked up again for each call. StartCinematicView and EndCinematicView flip cinematicActive and
 * turn the rig off and on; while the flag is set, lateUpdate writes the cinematic object's pose to
 * the main camera. MovePlayer and EndCinematicView both run CancelPlayerActions, so weapon state
 * is reset after a move and before control goes on.
 */
#include "player/MovePlayerAndCamera.h"

#include "platform/core/Log.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SkipButtonService.h"
#include "weapons/TouchWeaponButtons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(MovePlayerAndCamera) {
  t.field("playerDestination", &MovePlayerAndCamera::playerDestination, "where MovePlayer puts the player")
      .field("cinematicCamera", &MovePlayerAndCamera::cinematicCamera, "the view the main camera is lent to")
      .field("disablePlayerInput", &MovePlayerAndCamera::disablePlayerInput)
      .op("MovePlayer", &MovePlayerAndCamera::MovePlayer)
      .op("StartCinematicView", &MovePlayerAndCamera::StartCinematicView)
      .op("EndCinematicView", &MovePlayerAndCamera::EndCinematicView)
      .op("CancelPlayerActions", &MovePlayerAndCamera::CancelPlayerActions)
      .executionOrder(60);  // after the CameraControl placed the camera
}

namespace {
// Null when there is no main camera or it carries no CameraControl, so callers test the result.
CameraControl* mainRig(Runtime& rt) {
  if (auto* cam = Camera::main(rt)) return cam->object().getComponent<CameraControl>();
  return nullptr;
}
}  // namespace

// Resets in order: inventory routines, weapon flags and timers, body state, then a new model
// selection. Each part may be missing, and the others are still reset.
void MovePlayerAndCamera::CancelPlayerActions() {
  CameraControl* cc = mainRig(runtime());
  PlayerWeapons* inv = nullptr;
  if (cc && cc->weaponObj) inv = cc->weaponObj->getComponentInChildren<PlayerWeapons>(true);
  WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  if (inv) {
    inv->stopAllRoutines();
    // A routine stopped midway can no longer clear its own flag, so it is cleared by hand.
    inv->switching = false;
  }
  if (w) {
    w->stopAllRoutines();
    // The reload routine is gone, so is the reload: a flag left set would
    // keep the weapon from firing or reloading again.
    if (auto* fps = cc && cc->playerObj ? cc->playerObj->getComponent<FPSPlayer>() : nullptr)
      if (auto* iron = fps->IronsightsComponent.get()) iron->reloading = false;
    w->gunAnglesTarget = Vec3::zero();
    w->fireOnReleaseState = w->doReleaseFire = w->pullAnimState = w->releaseAnimState = false;
    w->fireHoldTimer = w->fireHoldMult = 0;
  }
  PlayerCharacter* body = cc ? cc->PlayerCharacterComponent.get() : nullptr;
  if (body) {
    // With -1 here, SelectCurrentWeapon below does not return early for an unchanged weapon
    // number, so the models are set up again even for the same weapon. The reset must therefore
    // come before that call.
    body->lastWeapon = -1;
    body->fireTime = -16;
    body->reloadStartTime = -16;
  }
  if (w) w->CancelWeaponPull(false);
  if (body) body->SelectCurrentWeapon();
}

void MovePlayerAndCamera::MovePlayer() {
  CameraControl* cc = mainRig(runtime());
  SceneObject* dest = playerDestination.get();
  if (!cc || !cc->playerObj || !dest) {
    log::warning("{}: MovePlayerAndCamera cannot move the player (no player or no destination)", object().name());
    return;
  }
  // Only the yaw is taken over, so the player stays upright: a destination turned by (20, 90, 5)
  // gives 90 in both branches. The transform is written directly only when the player has no
  // PlayerMotor.
  if (auto* m = cc->playerObj->getComponent<PlayerMotor>()) m->Teleport(dest->position(), dest->eulerAngles().y);
  else cc->playerObj->setPositionAndRotation(dest->position(), Quat::euler(0, dest->eulerAngles().y, 0));
  CancelPlayerActions();
}

void MovePlayerAndCamera::switchedView() {
  // A cut never carries slow motion or a pause across.
  time().setTimeScale(1);
  if (auto* skip = SkipButtonService::of(runtime())) skip->check();
  if (auto* silencer = SilencerButtonInstance::SilencerButtonInstanceComponent().get()) silencer->ChangeGunsState();
}

void MovePlayerAndCamera::StartCinematicView() {
  // A second start during a view changes nothing, so each view is set up once.
  if (cinematicActive) return;
  if (!cinematicCamera) {
    log::warning("{}: MovePlayerAndCamera has no cinematicCamera to lend the view to", object().name());
    return;
  }
  cinematicActive = true;
  CameraControl* cc = mainRig(runtime());
  // The rig stops placing the camera while lateUpdate drives it.
  if (cc) cc->setEnabled(false);
  if (disablePlayerInput && cc && cc->playerObj)
    if (auto* in = cc->playerObj->getComponent<InputControl>()) in->inputEnabled = false;
  switchedView();
}

void MovePlayerAndCamera::EndCinematicView() {
  // An end without a start must not switch input on or cancel the player's weapon work.
  if (!cinematicActive) return;
  cinematicActive = false;
  CameraControl* cc = mainRig(runtime());
  if (cc) cc->setEnabled(true);
  // Input comes back whatever disablePlayerInput says now, so changing that field during a view
  // cannot leave the controls off.
  if (cc && cc->playerObj)
    if (auto* in = cc->playerObj->getComponent<InputControl>()) in->inputEnabled = true;
  CancelPlayerActions();
  switchedView();
}

void MovePlayerAndCamera::lateUpdate() {
  if (!cinematicActive) return;
  // Copied each frame, so a moving view is followed. If the view object is gone, the camera is not
  // moved here.
  if (auto* view = cinematicCamera.get())
    if (auto* cam = Camera::main(runtime())) cam->object().setPositionAndRotation(view->position(), view->rotation());
}

}  // namespace game
