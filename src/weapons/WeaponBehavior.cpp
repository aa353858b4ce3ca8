// The weapon's state and set-up: registration of its designer fields, the
// first-frame clamps, InitializeWeapon, the suppressor, the pull reset and
// the per-frame bookkeeping the framework relies on (hiding an empty
// thrown weapon, the ammunition readouts, the "shooting" window).
#include "weapons/WeaponBehavior.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/AmmoText.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "player/WeaponEffects.h"
#include "player/WeaponPivot.h"
#include "weapons/CamAndWeapAnims.h"

namespace game {

using namespace eng;

ENG_COMPONENT(WeaponBehavior) {
  t.field("weaponDropObj", &WeaponBehavior::weaponDropObj, "left in the world when dropped")
      .field("weaponMesh", &WeaponBehavior::weaponMesh, "the visible model")
      .field("haveWeapon", &WeaponBehavior::haveWeapon, "the player carries it")
      .field("cycleSelect", &WeaponBehavior::cycleSelect)
      .field("droppable", &WeaponBehavior::droppable)
      .field("addsToTotalWeaps", &WeaponBehavior::addsToTotalWeaps)
      .field("weaponNumber", &WeaponBehavior::weaponNumber, "slot in weaponOrder")
      .field("dropWillDupe", &WeaponBehavior::dropWillDupe)
      .field("unarmed", &WeaponBehavior::unarmed, "bare hands")
      .field("UsePickUpAnim", &WeaponBehavior::UsePickUpAnim)
      .field("ammo", &WeaponBehavior::ammo, "reserve rounds")
      .field("bulletsLeft", &WeaponBehavior::bulletsLeft, "in the magazine")
      .field("bulletsPerClip", &WeaponBehavior::bulletsPerClip)
      .field("bulletsToReload", &WeaponBehavior::bulletsToReload)
      .field("maxAmmo", &WeaponBehavior::maxAmmo)
      .field("doReload", &WeaponBehavior::doReload)
      .field("nonReloadWeapon", &WeaponBehavior::nonReloadWeapon)
      .field("SharedAmmo", &WeaponBehavior::SharedAmmo)
      .field("WeaponIndexIfShared", &WeaponBehavior::WeaponIndexIfShared)
      .field("RestorePool", &WeaponBehavior::RestorePool)
      .field("objRegIndex", &WeaponBehavior::objRegIndex)
      .field("IsSuppressed", &WeaponBehavior::IsSuppressed)
      .field("SuppressedActive", &WeaponBehavior::SuppressedActive)
      .field("SupressedSound", &WeaponBehavior::SupressedSound)
      .field("FireSndBackup", &WeaponBehavior::FireSndBackup)
      .field("SuppressedObject", &WeaponBehavior::SuppressedObject)
      .field("silentShots", &WeaponBehavior::silentShots, "NPCs do not hear its shots")
      .field("fireRate", &WeaponBehavior::fireRate, "[s] between shots")
      .field("semiAuto", &WeaponBehavior::semiAuto)
      .field("burstFire", &WeaponBehavior::burstFire)
      .field("readyTime", &WeaponBehavior::readyTime, "[s]")
      .field("offhandThrowReadyMod", &WeaponBehavior::offhandThrowReadyMod)
      .field("PistolSprintAnim", &WeaponBehavior::PistolSprintAnim)
      .field("damage", &WeaponBehavior::damage)
      .field("range", &WeaponBehavior::range, "[m]")
      .field("projectilePoolIndex", &WeaponBehavior::projectilePoolIndex, "0 = hitscan")
      .field("fireOnRelease", &WeaponBehavior::fireOnRelease)
      .field("pullTime", &WeaponBehavior::pullTime, "[s]")
      .field("releaseTime", &WeaponBehavior::releaseTime, "[s]")
      .field("maxHoldTime", &WeaponBehavior::maxHoldTime, "[s]")
      .field("meleeSwingDelay", &WeaponBehavior::meleeSwingDelay, "not 0: a melee weapon [s]")
      .field("tpMeleeSwingDelay", &WeaponBehavior::tpMeleeSwingDelay, "[s]")
      .field("zoomIsBlock", &WeaponBehavior::zoomIsBlock, "zoom raises a block")
      .field("blockDefenseAmt", &WeaponBehavior::blockDefenseAmt, "share of a blocked hit ignored [0..1]")
      .field("blockCoverage", &WeaponBehavior::blockCoverage, "dot to the attacker must exceed this")
      .field("onlyBlockMelee", &WeaponBehavior::onlyBlockMelee)
      .field("hitCancelsBlock", &WeaponBehavior::hitCancelsBlock)
      .field("blockSound", &WeaponBehavior::blockSound)
      .field("canJumpZoom", &WeaponBehavior::canJumpZoom)
      .field("kickUp", &WeaponBehavior::kickUp)
      .field("kickSide", &WeaponBehavior::kickSide)
      .field("kickRoll", &WeaponBehavior::kickRoll)
      .field("blockRoll", &WeaponBehavior::blockRoll)
      .field("backstabRoll", &WeaponBehavior::backstabRoll)
      .field("muzzleFlash", &WeaponBehavior::muzzleFlash)
      .field("shellRotateUp", &WeaponBehavior::shellRotateUp)
      .field("shellRotateSide", &WeaponBehavior::shellRotateSide)
      .field("shellDuration", &WeaponBehavior::shellDuration, "[s]")
      .field("shellRBPoolIndex", &WeaponBehavior::shellRBPoolIndex)
      .field("unzoomXPosition", &WeaponBehavior::unzoomXPosition)
      .field("unzoomYPosition", &WeaponBehavior::unzoomYPosition)
      .field("unzoomZPosition", &WeaponBehavior::unzoomZPosition)
      .field("zoomXPosition", &WeaponBehavior::zoomXPosition)
      .field("zoomYPosition", &WeaponBehavior::zoomYPosition)
      .field("zoomZPosition", &WeaponBehavior::zoomZPosition)
      .field("sprintXPosition", &WeaponBehavior::sprintXPosition)
      .field("sprintYPosition", &WeaponBehavior::sprintYPosition)
      .field("sprintZPosition", &WeaponBehavior::sprintZPosition)
      .field("swayAmountUnzoomed", &WeaponBehavior::swayAmountUnzoomed)
      .field("swayAmountZoomed", &WeaponBehavior::swayAmountZoomed)
      .field("idleSwayAmt", &WeaponBehavior::idleSwayAmt)
      .field("canZoom", &WeaponBehavior::canZoom)
      .field("zoomFOV", &WeaponBehavior::zoomFOV, "[deg]")
      .field("zoomFOVTp", &WeaponBehavior::zoomFOVTp, "[deg]; 0 keeps zoomFOV")
      .field("zoomSensitivity", &WeaponBehavior::zoomSensitivity)
      .field("fpZoomForTp", &WeaponBehavior::fpZoomForTp)
      .field("showAimingCrosshair", &WeaponBehavior::showAimingCrosshair)
      .field("showZoomedCrosshair", &WeaponBehavior::showZoomedCrosshair)
      .field("fireSnd", &WeaponBehavior::fireSnd)
      .field("readySnd", &WeaponBehavior::readySnd)
      .field("noammoSnd", &WeaponBehavior::noammoSnd)
      .field("reloadSnd", &WeaponBehavior::reloadSnd)
      .field("pullSnd", &WeaponBehavior::pullSnd)
      .op("InitializeWeapon", &WeaponBehavior::InitializeWeapon)
      .op("CancelWeaponPull", &WeaponBehavior::CancelWeaponPull)
      .op("UpdateSuppressedState", &WeaponBehavior::UpdateSuppressedState)
      .op("ChangeGunsState", &WeaponBehavior::ChangeGunsState)
      .op("CallPickUpAnim", &WeaponBehavior::CallPickUpAnim);
}

// Follows a chain whose order matters: the main camera gives its `CameraControl`, that gives the
// player and weapon objects, the player gives its components, and `FPSPlayer` gives the effects,
// the pivot and the readouts. A missing step skips the links that hang on it, which keep their
// former values. Every link may therefore be null, and users check before use.
void WeaponBehavior::linkRoles() {
  Camera* cam = Camera::main(runtime());
  CameraControl* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  CameraControlComponent = cc;
  if (cc) {
    playerObj = cc->playerObj;
    weaponObj = cc->weaponObj;
    PlayerCharacterComponent = cc->PlayerCharacterComponent;
    MouseLookComponent = cc->object().getComponent<SmoothMouseLook>();
    IronsightsComponent = cc->object().getComponent<Ironsights>();
  }
  if (auto* p = playerObj.get()) {
    FPSPlayerComponent = p->getComponent<FPSPlayer>();
    PlayerMotorComponent = p->getComponent<PlayerMotor>();
    InputComponent = p->getComponent<InputControl>();
    capsule = Ref<Collider>(p->getComponent<CharacterController>());
  }
  if (auto* f = FPSPlayerComponent.get()) {
    WeaponEffectsComponent = f->WeaponEffectsComponent;
    WeaponPivotComponent = f->WeaponPivotComponent;
    // Looks the text up only when the readout object exists; the shadow is a second text object
    // that shows the same numbers.
    AmmoText1 = f->ammoUiObj ? f->ammoUiObj->getComponent<AmmoText>() : nullptr;
    AmmoText2 = f->ammoUiObjShadow ? f->ammoUiObjShadow->getComponent<AmmoText>() : nullptr;
  }
  // The search under the weapon object comes first; when it finds nothing, the weapon's own
  // parents are tried, which needs no camera or player.
  if (auto* w = weaponObj.get()) PlayerWeaponsComponent = w->getComponentInChildren<PlayerWeapons>(true);
  if (!PlayerWeaponsComponent) PlayerWeaponsComponent = object().getComponentInParent<PlayerWeapons>();
  // Has to follow the camera block, which links the `Ironsights` this reads from.
  if (auto* i = IronsightsComponent.get()) CamAndWeapAnimsComponent = i->CamAndWeapAnimsComponent;
}

// Links first, since the button and the shared reserve both come through the inventory. The clamps
// then bring scene values into range before play: a magazine set to 40 with a clip of 30 starts at
// 30. Bare hands skip them, as they carry no rounds.
void WeaponBehavior::start() {
  linkRoles();
  if (!unarmed) {
    // A melee weapon starts with a full magazine whatever the scene says.
    if (meleeSwingDelay != 0) bulletsLeft = bulletsPerClip;
    else bulletsLeft = std::clamp(bulletsLeft, 0, std::max(0, bulletsPerClip));
    // Lies more than 0.2 s before time 0, so the shooting window in `update` counts as over from
    // the start.
    shootStartTime = -1;
    // Keeps the scene's setting, so it can be restored after `silentShots` has been changed.
    initialSilentShots = silentShots;
    // The inner max keeps the upper bound from falling below 0; `std::clamp` is undefined when its
    // bounds are reversed.
    ammo = std::clamp(ammo, 0, std::max(0, maxAmmo));
    bulletsToReload = std::clamp(bulletsToReload, 0, std::max(0, bulletsPerClip));
  }
  // Must come before `UpdateSuppressedState`, which shows or hides this button.
  if (auto* inv = PlayerWeaponsComponent.get()) ButtonSupressed = inv->ButtonSupressed;
  UpdateSuppressedState();
  // Takes the other weapon's reserve as it stands at this moment and replaces the value clamped
  // above. It is a copy: later changes to either count do not reach the other through this line.
  if (SharedAmmo)
    if (auto* inv = PlayerWeaponsComponent.get())
      if (auto* shared = inv->weaponAt(WeaponIndexIfShared)) ammo = shared->ammo;
}

// Prepares the weapon for use in three stages: links and readouts are refreshed, a spent weapon is
// hidden, and then the readying timer starts if this is a real switch. Everything after the early
// return belongs to readying alone, so work needed on each call has to go above it.
void WeaponBehavior::InitializeWeapon() {
  // Repeated here because the camera, player or readouts may not have existed when `start` ran.
  linkRoles();
  // Clears a half-finished pull, so a throw broken off earlier does not carry on when the weapon
  // comes back.
  CancelWeaponPull(false);
  refreshAmmoTexts();
  if (auto* f = FPSPlayerComponent.get()) {
    if (auto* canvas = f->canvasObj.get()) canvas->setActive(true);
    // Bare hands and melee weapons have no rounds to show, so both texts are switched off for them
    // even when the player has readouts turned on.
    bool show = f->showAmmo && !unarmed && meleeSwingDelay == 0;
    for (auto* t : {AmmoText1.get(), AmmoText2.get()})
      if (t) t->textEnabled = show;
  }
  // Concerns weapons that use up their reserve directly, such as thrown ones: with none left there
  // is nothing to show in the hand.
  if (!unarmed && !doReload && !nonReloadWeapon && ammo <= 0)
    if (auto* m = PlayerMotorComponent.get()) m->hideWeapon = true;

  // Readying: only for a real change of weapon after the level's first two
  // seconds, so the weapon a level starts with is ready at once.
  PlayerWeapons* inv = PlayerWeaponsComponent.get();
  bool switching = inv && inv->switching;
  // The ammunition part leaves out a weapon with nothing to ready: no reserve, no reloading and no
  // melee swing. A gun that reloads passes even with an empty reserve. Without an inventory
  // `switching` is false, so the method also ends here.
  if (unarmed || !(ammo > 0 || doReload || meleeSwingDelay > 0) || !(time().timeSinceLevelLoad() > 2) || !switching)
    return;
  // The stopped routine runs no further, so the reloading flag is cleared here and cannot be left
  // set by a reload that was cut short.
  stopRoutine("Reload");
  if (auto* iron = IronsightsComponent.get()) iron->reloading = false;
  // The start time and `readyTimeAmt` belong together: the readying lasts from the one for the
  // length of the other, in seconds.
  startTime = time().time();
  // Jumps to the target angles, so no leftover rotation is still being eased out while the weapon
  // comes up.
  gunAngles = gunAnglesTarget;
  // The flag serves for one readying and is cleared as it is read. With a ready time of 0.6 s and
  // a modifier of 0.5, that one takes 0.3 s and the next the full 0.6 s.
  if (isOffhandThrow) {
    isOffhandThrow = false;
    readyTimeAmt = readyTime * offhandThrowReadyMod;
  } else {
    readyTimeAmt = readyTime;
  }
}

// Resets all three pull and release flags together with the hold timers, so no mix of old and new
// state remains. The argument has no effect.
void WeaponBehavior::CancelWeaponPull(bool /*neutralAnim*/) {
  fireOnReleaseState = pullAnimState = releaseAnimState = false;
  fireHoldTimer = fireHoldMult = 0;
}

bool WeaponBehavior::CheckForReload() {
  // Reloading itself comes with the weapon's reload work; until then no
  // reload starts from here.
  return false;
}

// Brings sound, model and button into line with two flags: `IsSuppressed` says the weapon has a
// suppressor, `SuppressedActive` that it is switched on. Without a suppressor the sound and model
// are left alone and only the button is hidden. `FireSndBackup` must already hold the normal shot,
// because `fireSnd` is overwritten and not saved here.
void WeaponBehavior::UpdateSuppressedState() {
  if (IsSuppressed && SuppressedActive) {
    fireSnd = SupressedSound;
    if (auto* o = SuppressedObject.get()) o->setActive(true);
  } else if (IsSuppressed) {
    fireSnd = FireSndBackup;
    if (auto* o = SuppressedObject.get()) o->setActive(false);
  }
  if (auto* b = ButtonSupressed.get()) b->setActive(IsSuppressed);
}

// The flag flips even on a weapon without a suppressor, where it changes neither sound nor model.
void WeaponBehavior::ChangeGunsState() {
  SuppressedActive = !SuppressedActive;
  UpdateSuppressedState();
}

// The count rises whether or not a player body is linked; the body only plays the animation.
void WeaponBehavior::CallPickUpAnim() {
  if (!UsePickUpAnim) return;
  ++pickUpAnimCount;
  if (auto* body = PlayerCharacterComponent.get()) body->CallPickUp();
}

// Pushes the counts to the main text and its shadow together so the two cannot differ. The reserve
// is shown just for weapons that reload; bare hands and melee weapons leave that setting as it
// was.
void WeaponBehavior::refreshAmmoTexts() {
  for (auto* t : {AmmoText1.get(), AmmoText2.get()}) {
    if (!t) continue;
    t->magazineCount = bulletsLeft;
    t->reserveCount = ammo;
    if (!unarmed && meleeSwingDelay == 0) t->showReserve = doReload;
  }
}

// Does nothing while the game is paused or no time has passed, so the readouts keep their last
// values until time moves again.
void WeaponBehavior::update() {
  if (!(time().timeScale() > 0) || !(time().deltaTime() > 0)) return;
  // Repeats the test from `InitializeWeapon`, because the last round can be used while the weapon
  // is in hand. It only ever hides; showing the weapon again is not done here.
  if (!doReload && !nonReloadWeapon && ammo < 1 && !unarmed)
    if (auto* m = PlayerMotorComponent.get()) m->hideWeapon = true;
  refreshAmmoTexts();
  // Keeps the flag up for a short while after the shot: fired at 10.0 s, it drops on the first
  // frame later than 10.2 s.
  if (shooting && time().time() - shootStartTime > 0.2f) shooting = false;
}

}  // namespace game
