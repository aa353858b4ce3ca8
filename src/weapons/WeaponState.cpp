// The weapon's state and its frame: registration of the designer fields,
// the when-enabled and first-frame set-up, InitializeWeapon, the suppressor,
// the frame in order (third-person model, empty thrown weapons, readouts,
// reload supervision, firing permission, the empty click, fire modes, the
// sprint pose, then the actions of the frame), the fire input and bursts.
//
// Sections: [registration] [set-up] [frame] [permission] [modes] [helpers]
#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/WorldLimits.h"
#include "weapons/CamAndWeapAnims.h"
#include "platform/particles/ParticleSystem.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

// ---- [registration] ----------------------------------------------------------------

namespace {
// The counts of rounds the first frame clamps (start()): a value the file
// set outside them is said where it was set, with what it becomes.
void checkRounds(const WeaponBehavior& w, FieldChecks& out) {
  // start() clamps none of these counts for bare hands, so there is nothing to warn about.
  if (w.unarmed) return;
  // Speaks up only for a value the file itself set. With bulletsPerClip 30, a bulletsLeft of 45 is
  // reported as becoming 30 and one of -3 as becoming 0; a negative bound counts as 0, as it does
  // in start().
  auto clamped = [&](const char* field, int value, int hi, const char* bound) {
    if (!out.inFile(field) || (value >= 0 && value <= std::max(0, hi))) return;
    int c = std::clamp(value, 0, std::max(0, hi));
    out.warning(field, std::to_string(value) + " is outside 0.." + bound + " (" + std::to_string(hi) +
                           "); the weapon clamps it to " + std::to_string(c) + " on its first frame");
  };
  // A melee weapon's bulletsLeft is overwritten with bulletsPerClip in start(), so its file value
  // is never clamped and needs no warning. The bounds here must stay in step with the clamps
  // there.
  if (w.meleeSwingDelay == 0) clamped("bulletsLeft", w.bulletsLeft, w.bulletsPerClip, "bulletsPerClip");
  clamped("ammo", w.ammo, w.maxAmmo, "maxAmmo");
  clamped("bulletsToReload", w.bulletsToReload, w.bulletsPerClip, "bulletsPerClip");
}
}  // namespace

// The names given here are the ones checkRounds() passes to inFile(), so renaming bulletsLeft,
// ammo or bulletsToReload has to be done in both places. Those counts carry no fixed range because
// their upper bound is another field of the same weapon; the check at the end of the chain covers
// them.
ENG_COMPONENT(WeaponBehavior) {
  t.field("displayName", &WeaponBehavior::displayName, "HUD name (string-table key)")
      .field("weaponDropObj", &WeaponBehavior::weaponDropObj, "left in the world when dropped")
      .field("weaponMesh", &WeaponBehavior::weaponMesh, "the visible model")
      .field("haveWeapon", &WeaponBehavior::haveWeapon, "the player carries it")
      .field("cycleSelect", &WeaponBehavior::cycleSelect)
      .field("droppable", &WeaponBehavior::droppable)
      .field("addsToTotalWeaps", &WeaponBehavior::addsToTotalWeaps)
      .field("weaponNumber", &WeaponBehavior::weaponNumber, "slot in weaponOrder")
      .field("dropWillDupe", &WeaponBehavior::dropWillDupe)
      .field("unarmed", &WeaponBehavior::unarmed, "bare hands")
      .field("UsePickUpAnim", &WeaponBehavior::UsePickUpAnim)
      .field("UseAimController", &WeaponBehavior::UseAimController)
      .field("AimController", &WeaponBehavior::AimController, "model controller while zoomed")
      .field("ammo", &WeaponBehavior::ammo, "reserve rounds")
      .field("bulletsLeft", &WeaponBehavior::bulletsLeft, "in the magazine")
      .field("bulletsPerClip", &WeaponBehavior::bulletsPerClip).range(0, 1000000)
      .field("bulletsToReload", &WeaponBehavior::bulletsToReload, "per reload step; = bulletsPerClip: whole magazine")
      .field("maxAmmo", &WeaponBehavior::maxAmmo).range(0, 1000000000)
      .field("doReload", &WeaponBehavior::doReload)
      .field("nonReloadWeapon", &WeaponBehavior::nonReloadWeapon)
      .field("SharedAmmo", &WeaponBehavior::SharedAmmo)
      .field("WeaponIndexIfShared", &WeaponBehavior::WeaponIndexIfShared)
      .field("RestorePool", &WeaponBehavior::RestorePool)
      .field("objRegIndex", &WeaponBehavior::objRegIndex)
      .field("IsRevolver", &WeaponBehavior::IsRevolver)
      .field("RevolverBullets", &WeaponBehavior::RevolverBullets)
      .field("IsSuppressed", &WeaponBehavior::IsSuppressed)
      .field("SuppressedActive", &WeaponBehavior::SuppressedActive)
      .field("SupressedSound", &WeaponBehavior::SupressedSound)
      .field("FireSndBackup", &WeaponBehavior::FireSndBackup)
      .field("SuppressedObject", &WeaponBehavior::SuppressedObject)
      .field("silentShots", &WeaponBehavior::silentShots, "NPCs do not hear its shots")
      .field("fireRate", &WeaponBehavior::fireRate, "[s] between shots").range(0, eng::kMaxDuration)
      .field("fireModeSelectable", &WeaponBehavior::fireModeSelectable)
      .field("semiAuto", &WeaponBehavior::semiAuto)
      .field("burstFire", &WeaponBehavior::burstFire)
      .field("burstAndAuto", &WeaponBehavior::burstAndAuto)
      .field("burstShots", &WeaponBehavior::burstShots).range(0, 10000)
      .field("readyTime", &WeaponBehavior::readyTime, "[s]").range(0, eng::kMaxDuration)
      .field("offhandThrowReadyMod", &WeaponBehavior::offhandThrowReadyMod)
      .field("fireableUnderwater", &WeaponBehavior::fireableUnderwater)
      .field("PistolSprintAnim", &WeaponBehavior::PistolSprintAnim)
      .field("damage", &WeaponBehavior::damage)
      .field("force", &WeaponBehavior::force, "push on physics objects hit")
      .field("range", &WeaponBehavior::range, "[m]").range(0, eng::kMaxWorldSize)
      .field("projectileCount", &WeaponBehavior::projectileCount, "pellets per shot").range(0, 1000)
      .field("ownShots", &WeaponBehavior::ownShots, "false: another component spends the rounds (a flame's fuel)")
      .field("projectilePoolIndex", &WeaponBehavior::projectilePoolIndex, "0 = hitscan")
      .field("projSpawnForward", &WeaponBehavior::projSpawnForward, "[m]")
      .field("projectileForce", &WeaponBehavior::projectileForce)
      .field("pullProjectileForce", &WeaponBehavior::pullProjectileForce)
      .field("minimumProjForce", &WeaponBehavior::minimumProjForce)
      .field("projRotUp", &WeaponBehavior::projRotUp)
      .field("projRotSide", &WeaponBehavior::projRotSide)
      .field("fuseTime", &WeaponBehavior::fuseTime, "[s]").range(0, eng::kMaxDuration)
      .field("bulletMask", &WeaponBehavior::bulletMask, "layers shots and swings hit")
      .field("shotSpread", &WeaponBehavior::shotSpread, "tan of the spread half-angle")
      .field("useRecoilIncrease", &WeaponBehavior::useRecoilIncrease)
      .field("shotsBeforeRecoil", &WeaponBehavior::shotsBeforeRecoil)
      .field("aimDirRecoilIncrease", &WeaponBehavior::aimDirRecoilIncrease)
      .field("fireVol", &WeaponBehavior::fireVol)
      .field("shotOrigin", &WeaponBehavior::shotOrigin)
      .field("shotOriginDist", &WeaponBehavior::shotOriginDist, "[m]")
      .field("fireOnRelease", &WeaponBehavior::fireOnRelease)
      .field("doCamPullAnim1", &WeaponBehavior::doCamPullAnim1)
      .field("doCamPullAnim2", &WeaponBehavior::doCamPullAnim2)
      .field("doCamReleaseAnim1", &WeaponBehavior::doCamReleaseAnim1)
      .field("doCamReleaseAnim2", &WeaponBehavior::doCamReleaseAnim2)
      .field("CamPullAnim1speed", &WeaponBehavior::CamPullAnim1speed)
      .field("CamPullAnim2speed", &WeaponBehavior::CamPullAnim2speed)
      .field("CamReleaseAnim1speed", &WeaponBehavior::CamReleaseAnim1speed)
      .field("CamReleaseAnim2speed", &WeaponBehavior::CamReleaseAnim2speed)
      .field("pullTime", &WeaponBehavior::pullTime, "[s]").range(0, eng::kMaxDuration)
      .field("releaseTime", &WeaponBehavior::releaseTime, "[s]").range(0, eng::kMaxDuration)
      .field("maxHoldTime", &WeaponBehavior::maxHoldTime, "[s]").range(0, eng::kMaxDuration)
      .field("tpWeaponAnimType", &WeaponBehavior::tpWeaponAnimType)
      .field("reloadTime", &WeaponBehavior::reloadTime, "[s]").range(0, eng::kMaxDuration)
      .field("reloadLastTime", &WeaponBehavior::reloadLastTime, "[s]").range(0, eng::kMaxDuration)
      .field("meleeSwingDelay", &WeaponBehavior::meleeSwingDelay, "not 0: a melee weapon [s]").range(0, eng::kMaxDuration)
      .field("tpMeleeSwingDelay", &WeaponBehavior::tpMeleeSwingDelay, "[s]").range(0, eng::kMaxDuration)
      .field("offhandMeleeAttack", &WeaponBehavior::offhandMeleeAttack)
      .field("meleeAttackTime", &WeaponBehavior::meleeAttackTime, "[s]").range(0, eng::kMaxDuration)
      .field("offhandMeleeDelay", &WeaponBehavior::offhandMeleeDelay, "[s]").range(0, eng::kMaxDuration)
      .field("offhandMeleeRange", &WeaponBehavior::offhandMeleeRange, "[m]").range(0, eng::kMaxWorldSize)
      .field("offhandMeleeDamage", &WeaponBehavior::offhandMeleeDamage)
      .field("allowDownwardMelee", &WeaponBehavior::allowDownwardMelee)
      .field("meleeIfNoAmmo", &WeaponBehavior::meleeIfNoAmmo)
      .field("zoomIsBlock", &WeaponBehavior::zoomIsBlock, "zoom raises a block")
      .field("blockDefenseAmt", &WeaponBehavior::blockDefenseAmt, "share of a blocked hit ignored [0..1]").range(0, 1)
      .field("blockCoverage", &WeaponBehavior::blockCoverage, "dot to the attacker must exceed this")
      .field("onlyBlockMelee", &WeaponBehavior::onlyBlockMelee)
      .field("hitCancelsBlock", &WeaponBehavior::hitCancelsBlock)
      .field("shootFromBlock", &WeaponBehavior::shootFromBlock)
      .field("blockSound", &WeaponBehavior::blockSound)
      .field("slomoBackstab", &WeaponBehavior::slomoBackstab)
      .field("canJumpZoom", &WeaponBehavior::canJumpZoom)
      .field("useWeaponKick", &WeaponBehavior::useWeaponKick)
      .field("kickUp", &WeaponBehavior::kickUp, "[deg]")
      .field("kickSide", &WeaponBehavior::kickSide, "[deg]")
      .field("kickRoll", &WeaponBehavior::kickRoll, "[deg]")
      .field("kickBackAmtUnzoom", &WeaponBehavior::kickBackAmtUnzoom, "[m]")
      .field("kickBackAmtZoom", &WeaponBehavior::kickBackAmtZoom, "[m]")
      .field("useViewClimb", &WeaponBehavior::useViewClimb)
      .field("viewClimbUp", &WeaponBehavior::viewClimbUp)
      .field("viewClimbSide", &WeaponBehavior::viewClimbSide)
      .field("viewClimbRight", &WeaponBehavior::viewClimbRight)
      .field("viewKickIncrease", &WeaponBehavior::viewKickIncrease)
      .field("weapRollAmt", &WeaponBehavior::weapRollAmt, "[deg]")
      .field("blockRoll", &WeaponBehavior::blockRoll, "[deg]")
      .field("backstabRoll", &WeaponBehavior::backstabRoll, "[deg]")
      .field("rollSwayAmt", &WeaponBehavior::rollSwayAmt, "[deg] per unit of sway")
      .field("strafeRoll", &WeaponBehavior::strafeRoll, "[deg] per unit of strafe")
      .field("muzzleFlash", &WeaponBehavior::muzzleFlash, "first-person flash")
      .field("FPmuzzleRenderer", &WeaponBehavior::FPmuzzleRenderer, "found on muzzleFlash when unset")
      .field("TPmuzzleRenderer", &WeaponBehavior::TPmuzzleRenderer, "from the player body when unset")
      .field("muzzleFlashReduction", &WeaponBehavior::muzzleFlashReduction, "flash alpha fade [1/s]")
      .field("muzzleLightObj", &WeaponBehavior::muzzleLightObj)
      .field("muzzleLightIntensity", &WeaponBehavior::muzzleLightIntensity)
      .field("muzzleLightDelay", &WeaponBehavior::muzzleLightDelay, "[s]")
      .field("muzzleLightReduction", &WeaponBehavior::muzzleLightReduction, "intensity fade [1/s]")
      .field("useMuzzleSmoke", &WeaponBehavior::useMuzzleSmoke)
      .field("muzzleSmokeParticles", &WeaponBehavior::muzzleSmokeParticles)
      .field("muzzleSmokeOffset", &WeaponBehavior::muzzleSmokeOffset, "camera right, up, look [m]")
      .field("muzzleSmokeColor", &WeaponBehavior::muzzleSmokeColor)
      .field("muzzleSmokeAlpha", &WeaponBehavior::muzzleSmokeAlpha, "[0..1]")
      .field("smokeForward", &WeaponBehavior::smokeForward, "[m]")
      .field("thirdPersonSmokePos", &WeaponBehavior::thirdPersonSmokePos, "from the player body when unset")
      .field("useBarrelSmoke", &WeaponBehavior::useBarrelSmoke)
      .field("barrelSmokeParticles", &WeaponBehavior::barrelSmokeParticles)
      .field("barrelSmokeShots", &WeaponBehavior::barrelSmokeShots, "shots in a string before barrel smoke")
      .field("barrelSmokeOffset", &WeaponBehavior::barrelSmokeOffset, "[m]")
      .field("barrelSmokeDuration", &WeaponBehavior::barrelSmokeDuration, "[s] 0.45 s delay included")
      .field("useTracers", &WeaponBehavior::useTracers)
      .field("tracerOffset", &WeaponBehavior::tracerOffset, "[m]")
      .field("tracerDist", &WeaponBehavior::tracerDist, "[m]")
      .field("tracerSwimDist", &WeaponBehavior::tracerSwimDist, "[m] under water")
      .field("tracerDistTp", &WeaponBehavior::tracerDistTp, "[m] third person")
      .field("spawnShell", &WeaponBehavior::spawnShell)
      .field("shellRBPoolIndex", &WeaponBehavior::shellRBPoolIndex, "ObjectPool index of the shell")
      .field("shellEjectPosition", &WeaponBehavior::shellEjectPosition)
      .field("shellEjectPositionZoom", &WeaponBehavior::shellEjectPositionZoom)
      .field("shellEjectPositionTP", &WeaponBehavior::shellEjectPositionTP, "from the player body when unset")
      .field("shellScale", &WeaponBehavior::shellScale)
      .field("shellEjectDelay", &WeaponBehavior::shellEjectDelay, "[s]")
      .field("shellForce", &WeaponBehavior::shellForce, "ejection impulse")
      .field("shellUp", &WeaponBehavior::shellUp)
      .field("shellSide", &WeaponBehavior::shellSide)
      .field("shellForward", &WeaponBehavior::shellForward)
      .field("shellRotateUp", &WeaponBehavior::shellRotateUp)
      .field("shellRotateSide", &WeaponBehavior::shellRotateSide)
      .field("shellDuration", &WeaponBehavior::shellDuration, "[s]")
      .field("shadeWeapon", &WeaponBehavior::shadeWeapon, "darken the model in the sun's shadow")
      .field("manualShadingMode", &WeaponBehavior::manualShadingMode)
      .field("ignoreMeshShading", &WeaponBehavior::ignoreMeshShading)
      .field("updateInterval", &WeaponBehavior::updateInterval, "[s] between shadow tests")
      .field("tpUseShotgunAnims", &WeaponBehavior::tpUseShotgunAnims)
      .field("tp10Variant", &WeaponBehavior::tp10Variant)
      .field("tpOffhandMeleeIsBash", &WeaponBehavior::tpOffhandMeleeIsBash)
      .field("tpSwingTimeL", &WeaponBehavior::tpSwingTimeL, "share of fireUpTime after a left swing")
      .field("tpSwingTimeR", &WeaponBehavior::tpSwingTimeR, "share of fireUpTime after a right swing")
      .field("tpReloadTime", &WeaponBehavior::tpReloadTime, "[s]")
      .field("fireUpTime", &WeaponBehavior::fireUpTime, "aiming pose after a shot [s]")
      .field("fireShotTime", &WeaponBehavior::fireShotTime, "[s]")
      .field("UseLookAng", &WeaponBehavior::UseLookAng)
      .field("mLookAng", &WeaponBehavior::mLookAng, "spine bend per degree of pitch")
      .field("mLookAng2", &WeaponBehavior::mLookAng2, "chest bend per degree of pitch")
      .field("UseSpineBones", &WeaponBehavior::UseSpineBones)
      .field("weaponAimTransform", &WeaponBehavior::weaponAimTransform)
      .field("TargetAimIk", &WeaponBehavior::TargetAimIk)
      .field("PoleTarget", &WeaponBehavior::PoleTarget)
      .field("aimWeight", &WeaponBehavior::aimWeight, "[0..1]")
      .field("aimAxis", &WeaponBehavior::aimAxis)
      .field("poleAxis", &WeaponBehavior::poleAxis)
      .field("tolerance", &WeaponBehavior::tolerance, "[deg]")
      .field("maxIterations", &WeaponBehavior::maxIterations)
      .field("clampWeight", &WeaponBehavior::clampWeight, "[0..1]")
      .field("clampSmoothing", &WeaponBehavior::clampSmoothing, "[0..2]")
      .field("spine1Weight", &WeaponBehavior::spine1Weight)
      .field("spine2Weight", &WeaponBehavior::spine2Weight)
      .field("spine3Weight", &WeaponBehavior::spine3Weight)
      .field("UseLeftLimbIK", &WeaponBehavior::UseLeftLimbIK)
      .field("LeftHandNormal", &WeaponBehavior::LeftHandNormal)
      .field("LeftHandAim", &WeaponBehavior::LeftHandAim)
      .field("useLight", &WeaponBehavior::useLight)
      .field("lightOn", &WeaponBehavior::lightOn)
      .field("lightBaseObj", &WeaponBehavior::lightBaseObj)
      .field("flipLightFacing", &WeaponBehavior::flipLightFacing)
      .field("useZoomSwitch", &WeaponBehavior::useZoomSwitch, "the zoom button also toggles the light")
      .field("lightConeMesh", &WeaponBehavior::lightConeMesh)
      .field("spot", &WeaponBehavior::spot)
      .field("point", &WeaponBehavior::point)
      .field("pointRange2Cam", &WeaponBehavior::pointRange2Cam, "[m]")
      .field("pointRange1Cam", &WeaponBehavior::pointRange1Cam, "[m]")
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
      .field("zoomFOV", &WeaponBehavior::zoomFOV, "[deg]").range(1, 179)
      .field("zoomFOVTp", &WeaponBehavior::zoomFOVTp, "[deg]; 0 keeps zoomFOV").range(0, 179)
      .field("zoomSensitivity", &WeaponBehavior::zoomSensitivity)
      .field("fpZoomForTp", &WeaponBehavior::fpZoomForTp)
      .field("showAimingCrosshair", &WeaponBehavior::showAimingCrosshair)
      .field("showZoomedCrosshair", &WeaponBehavior::showZoomedCrosshair)
      .field("fireSnd", &WeaponBehavior::fireSnd)
      .field("meleeSnd", &WeaponBehavior::meleeSnd)
      .field("readySnd", &WeaponBehavior::readySnd)
      .field("noammoSnd", &WeaponBehavior::noammoSnd)
      .field("reloadSnd", &WeaponBehavior::reloadSnd)
      .field("reloadLastSnd", &WeaponBehavior::reloadLastSnd)
      .field("pullSnd", &WeaponBehavior::pullSnd)
      .op("InitializeWeapon", &WeaponBehavior::InitializeWeapon)
      .op("CancelWeaponPull", &WeaponBehavior::CancelWeaponPull)
      .op("CheckForReload", &WeaponBehavior::CheckForReload)
      .op("UpdateSuppressedState", &WeaponBehavior::UpdateSuppressedState)
      .op("ChangeGunsState", &WeaponBehavior::ChangeGunsState)
      .op("CallPickUpAnim", &WeaponBehavior::CallPickUpAnim)
      .op("PlayerAltAutoFireSources", &WeaponBehavior::PlayerAltAutoFireSources)
      .check(checkRounds);
}

// ---- [set-up] ------------------------------------------------------------------------

void WeaponBehavior::linkRoles() {
  // Runs from start() and again each time InitializeWeapon() makes the weapon current, so the
  // references follow a changed player or camera. CamAndWeapAnimsComponent is searched for only
  // while it is unset, and the note about a missing weaponMesh is logged once however often this
  // runs.
  WeaponContext* c = ctx();
  if (c) {
    playerObj = c->playerObject();
    weaponObj = c->weaponRoot();
  }
  if (auto* cam = Camera::main(runtime())) {
    CameraAnim = cam->object().getComponent<AnimParams>();
    if (!CamAndWeapAnimsComponent) CamAndWeapAnimsComponent = cam->object().getComponentInChildren<CamAndWeapAnims>(true);
  }
  WeaponObjectAnim = object().getComponent<AnimParams>();
  if (auto* mesh = weaponMesh.get()) WeaponMeshAnim = mesh->getComponent<AnimParams>();
  else if (!unarmed && !loggedNoMesh_) {
    loggedNoMesh_ = true;
    log::info("{}: WeaponBehavior has no weaponMesh; the model animations and the third-person hiding are skipped",
              object().name());
  }
}

void WeaponBehavior::linkAudio() {
  // Sources are taken by position on the container: 0 fires, 1 plays the other sounds, 2 is the
  // second automatic-fire source. autoFireAsource1 is the same source as firefx, so a change to
  // one shows on the other.
  WeaponContext* c = ctx();
  int n = c ? c->audioSourceCount() : 0;
  if (n < 3) {
    // It is all or nothing: with two sources found, all four references are cleared, and the code
    // that plays sounds finds null and skips them. Without a context the count is 0 too, but then
    // no warning is given here.
    firefx = otherfx = autoFireAsource1 = autoFireAsource2 = nullptr;
    if (!loggedAudio_ && c) {
      loggedAudio_ = true;
      log::warning("{}: WeaponBehavior needs three audio sources on the weapon container and found {}; its sounds are skipped",
                   object().name(), n);
    }
    return;
  }
  otherfx = c->audioSource(1);
  firefx = c->audioSource(0);
  autoFireAsource1 = firefx;
  autoFireAsource2 = c->audioSource(2);
  if (auto* f = firefx.get()) {
    f->clip = clips::get(fireSnd);
    f->spatialBlend = 0;
  }
  if (auto* a = autoFireAsource2.get()) {
    a->clip = clips::get(fireSnd);
    a->spatialBlend = 0;
  }
}

void WeaponBehavior::onEnable() {
  // A smoke routine ended by a weapon change never cleared its flag.
  barrelSmokeActive = false;
  // Looks the model's animator up itself, because linkRoles() runs from start() and
  // InitializeWeapon() and not from here.
  if (auto* mesh = weaponMesh.get())
    if (auto* anim = mesh->getComponent<AnimParams>()) {
      WeaponMeshAnim = anim;
      anim->speed = 1;
    }
  trigger(WeaponMeshAnim, "Idle");
  // A weapon put away while zoomed may still carry AimController, so enabling it puts the saved
  // controller back. Nothing happens while no controller has been saved.
  if (UseAimController)
    if (auto* anim = WeaponMeshAnim.get(); anim && !backupController.empty()) anim->setController(backupController);
}

void WeaponBehavior::start() {
  linkRoles();
  // The model's rest pose is read here, before update() can shrink the model for third person;
  // read later, the tiny scale could be taken for the normal one and restored as such.
  if (auto* mesh = weaponMesh.get()) {
    weaponMeshInitalPos = mesh->localPosition();
    initialWeaponMeshScale = mesh->localScale();
    initialRollAngle = mesh->localEulerAngles().z;
  }
  linkAudio();
  presentationSetUp();
  if (!unarmed) {
    // A melee weapon starts with a full count whatever its file says. A firearm keeps its count
    // within the magazine: 45 in a magazine of 30 becomes 30.
    if (meleeSwingDelay != 0) bulletsLeft = bulletsPerClip;
    else bulletsLeft = std::clamp(bulletsLeft, 0, std::max(0, bulletsPerClip));
    liquidMask = bulletMask & ~(1u << 18);
    // A last shot at -1 lets the test now - shootStartTime > fireRate pass at time 0 for any
    // fireRate below one second.
    shootStartTime = -1;
    shotSpreadAmt = shotSpread;
    gunAngles = gunAnglesTarget;
    initialSilentShots = silentShots;
    // The reserve is clamped before the shared reserve is read below, so for a weapon with a valid
    // partner the partner's count is the one that stays.
    ammo = std::clamp(ammo, 0, std::max(0, maxAmmo));
    bulletsToReload = std::clamp(bulletsToReload, 0, std::max(0, bulletsPerClip));
    recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
  }
  if (WeaponContext* c = ctx()) {
    UpdateSuppressedState();
    // This copy goes from the partner to this weapon. Later changes made by a reload travel the
    // other way, through writeSharedReserve().
    if (SharedAmmo) {
      if (auto* shared = c->weaponAt(WeaponIndexIfShared)) ammo = shared->ammo;
      else
        log::warning("{}: WeaponBehavior WeaponIndexIfShared {} names no weapon of the inventory ({} slots); the reserve is not shared",
                     object().name(), WeaponIndexIfShared, c->weaponCount());
    }
  } else {
    UpdateSuppressedState();
  }
  linkedOnce_ = true;
}

void WeaponBehavior::InitializeWeapon() {
  linkRoles();
  // Needs linkRoles() first, which finds the animator. This is the controller that onEnable(),
  // Reload() and the end of a zoom put back; without an animator the earlier one is kept.
  backupController = WeaponMeshAnim ? WeaponMeshAnim->controller : backupController;
  linkAudio();
  firingPauseMinimumTime = fireRate;
  CancelWeaponPull(false);
  muzzActive = true;
  WeaponContext* c = ctx();
  if (!c) {
    // update() tests the same flag, so a weapon without a player is reported once in all and not
    // once from each place.
    if (!loggedNoContext_) {
      loggedNoContext_ = true;
      log::warning("{}: WeaponBehavior was made current without a player context; it stays idle", object().name());
    }
    return;
  }
  refreshAmmoTexts();
  c->showHudCanvas();
  c->showAmmoReadout(c->player().showAmmo && !unarmed && meleeSwingDelay == 0);
  // An emptied throwing weapon is hidden as soon as it becomes current. update() repeats the test
  // each running frame, which catches the moment the last one is thrown.
  if (!unarmed && !doReload && !nonReloadWeapon && ammo <= 0) c->setHideWeapon(true);
  if (useLight) applyLight();

  // Readying: only for a real change of weapon after the level's first two
  // seconds, so the weapon a level starts with is ready at once.
  bool switching = c->inventory().switching;
  // A weapon with no reserve, no reload and no swing has nothing to get ready. Returning here
  // leaves startTime and readyTimeAmt as they were, so no new delay before firing begins.
  if (unarmed || !(ammo > 0 || doReload || meleeSwingDelay > 0) || !(time().timeSinceLevelLoad() > 2) || !switching)
    return;
  // A reload still under way would otherwise load rounds during the readying, and the rig's flag
  // would keep firing blocked.
  stopRoutine("Reload");
  c->setReloading(false);
  // Bursts, the off-hand swing and the automatic reload wait until startTime + readyTimeAmt has
  // passed. The same moment goes into poseChangeTime_, so the mode switch and the empty click wait
  // for the ready pose as well.
  startTime = time().time();
  poseChangeTime_ = startTime;
  // The angles jump to their target here, so the smoothing in update() does not start from
  // wherever the weapon was left when it was put away.
  gunAngles = gunAnglesTarget;
  object().setLocalEulerAngles(gunAngles);
  // Coming back from an off-hand throw uses a scaled delay with no sound or animation: readyTime
  // 0.6 with a modifier of 0.5 gives 0.3 s. The flag is used up here, so the next change of weapon
  // gets the full readying.
  if (isOffhandThrow) {
    isOffhandThrow = false;
    readyTimeAmt = readyTime * offhandThrowReadyMod;
  } else {
    readyTimeAmt = readyTime;
    playOther(readySnd);
    if (!c->inventory().offhandThrowActive) {
      trigger(WeaponMeshAnim, "Idle");
      trigger(WeaponMeshAnim, "Ready");
    }
  }
}

void WeaponBehavior::onDisable() {
  // Put away mid-reload: the routine ends with the object, the rig's flag
  // must not outlive it (the next weapon could neither fire nor reload).
  if (reloadRunning_)
    if (WeaponContext* c = ctx()) c->setReloading(false);
  reloadRunning_ = false;
}

// Switches the fire sound and the visible part together so they cannot disagree. A weapon with
// IsSuppressed off keeps its fireSnd untouched and only has the button hidden; this also works
// without a context, in which case the button is left alone.
void WeaponBehavior::UpdateSuppressedState() {
  if (IsSuppressed && SuppressedActive) {
    fireSnd = SupressedSound;
    if (auto* o = SuppressedObject.get()) o->setActive(true);
  } else if (IsSuppressed) {
    fireSnd = FireSndBackup;
    if (auto* o = SuppressedObject.get()) o->setActive(false);
  }
  if (WeaponContext* c = ctx())
    if (auto* b = c->suppressorButton()) b->setActive(IsSuppressed);
}

// The switch flips even for a weapon with IsSuppressed off, but then neither the sound nor the
// model changes.
void WeaponBehavior::ChangeGunsState() {
  SuppressedActive = !SuppressedActive;
  UpdateSuppressedState();
}

void WeaponBehavior::CallPickUpAnim() {
  if (!UsePickUpAnim) return;
  ++pickUpAnimCount;
  trigger(WeaponMeshAnim, "PickUp");
  if (WeaponContext* c = ctx()) c->callPickUp();
}

// ---- [frame] ------------------------------------------------------------------------

void WeaponBehavior::refreshAmmoTexts() {
  // Called every running frame, hence the flag that keeps the note about missing readouts to a
  // single line in the log.
  WeaponContext* c = ctx();
  if (!c) return;
  if (!c->hasAmmoReadout()) {
    if (!loggedAmmoText_ && !unarmed) {
      loggedAmmoText_ = true;
      log::info("{}: WeaponBehavior found no AmmoText readouts on the player; the ammunition is not shown", object().name());
    }
    return;
  }
  // A weapon without a magazine (a bow, grenades) shows what it carries.
  bool firearm = !unarmed && meleeSwingDelay == 0;
  // With doReload off both numbers are the reserve, so a bow with 12 arrows shows 12. The pointer
  // to doReload is passed for firearms only; bare hands and melee weapons pass null.
  c->setAmmoReadout(doReload ? bulletsLeft : ammo, ammo, firearm ? &doReload : nullptr);
}

void WeaponBehavior::update() {
  WeaponContext* c = ctx();
  if (!c) {
    if (!loggedNoContext_) {
      loggedNoContext_ = true;
      log::warning("{}: WeaponBehavior has no player context (it is not in an inventory); it stays idle", object().name());
    }
    return;
  }
  Time& t = time();
  const float now = t.time();
  // This first half needs a real time step as well as a running clock. The second half further
  // down asks only for a time scale above 0, so it still runs on a frame whose step is zero.
  if (t.timeScale() > 0 && t.deltaTime() > 0) {
    WeaponMotorView m = c->motor();
    // Copied before the rest of the frame because reloadEntryAllowed() and firingPermission() read
    // these members and not the motor's input.
    horizontal = m.inputX;
    vertical = m.inputY;
    updateLookDirection();

    WeaponCameraView cam = c->camera();
    if (auto* mesh = weaponMesh.get()) {
      // The model is scaled down to a thousandth and stays active, so its animator can still be
      // found and triggered. thirdpersonState makes each scale be written once per change of view
      // and not every frame.
      if (cam.thirdPerson) {
        if (!thirdpersonState) {
          mesh->setLocalScale(Vec3{0.001f, 0.001f, 0.001f});
          thirdpersonState = true;
        }
      } else if (thirdpersonState) {
        mesh->setLocalScale(initialWeaponMeshScale);
        thirdpersonState = false;
      }
    }
    // Overrides on each such frame what InitializeWeapon() chose: a readyTime of 1 s becomes 0.2 s
    // in third person.
    if (cam.thirdPerson) readyTimeAmt = readyTime * 0.2f;

    if (!doReload && !nonReloadWeapon && ammo < 1) c->setHideWeapon(true);
    shading();
    updateShotOrigin();
    refreshAmmoTexts();

    if (!unarmed) {
      WeaponInputView in = c->input();
      if (c->player().hitPoints >= 1) {
        // True for reloadLastTime seconds after a round-by-round reload loaded its last round;
        // Reload() stamps the start of that window.
        lastReload = now < reloadLastStartTime + reloadLastTime;
        // Comes before firingPermission(), because a reload cancelled or started here changes the
        // reloading flag that the permission reads in the same frame.
        if (doReload && !meleeActive) reloadSupervision(in);
        // The motor is read afresh, since the steps above, such as hiding an empty weapon, come
        // after the copy taken at the top of the frame.
        bool blocked = firingPermission(c->motor(), in);
        // Letting go of the trigger arms the empty click again. While it is held, the click clears
        // cantFireState, so one press gives one click however long it lasts.
        if (!in.fireHold) {
          waterFireState = false;
          cantFireState = true;
          if (now - oldTimeChecked > 2) {
            oldTime = t.audioTime();
            oldTimeChecked = now;
          }
        } else if (!blocked && cantFireState && bulletsLeft <= 0 && doReload && ammo <= 0 && !meleeIfNoAmmo &&
                   layerProgress() > 0.65f) {
          playOther(noammoSnd);
          shooting = false;
          cantFireState = false;
        }
        fireModeSwitch(in);
        // A string of shots ends after a pause longer than fireRate + 0.2 s. At a fireRate of 0.1,
        // a shot 0.25 s after the last one still belongs to the string and one after 0.35 s starts
        // a new count.
        if (now - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;
      }
      // Runs for the dead as well, using the canShoot that firingPermission() left on the last
      // living frame.
      sprintPose(c->motor());
    }
  }
  // Stands outside both time tests, so the pitch is also updated while the time scale is 0.
  audioPitch();

  if (t.timeScale() > 0) {
    muzzleRendererChoice();
    if (!unarmed) {
      WeaponInputView in = c->input();
      // Only the living fire: hit points between 0 and 1 are dead already.
      if (c->player().hitPoints >= 1) {
        fadeFlashAndLight();
        reloadButton(in);
        pullAndRelease(in);
        // Comes before fireInput() so that a swing started this frame has already set meleeActive,
        // which keeps the same press from firing an ordinary shot too.
        offhandMelee(in);
        fireInput(in);
        if (now - shootStartTime > 0.2f) shooting = false;
      } else if (doReleaseFire) {
        c->setOffhandThrowActive(false);
      }
      // Gun angles follow their target (lowered while switching).
      float sdt = t.smoothDeltaTime();
      // A zero step would give the smoothing no time to work with, so the angles are left alone on
      // such a frame. Each axis keeps its own velocity between frames.
      if (sdt > 0) {
        for (int i = 0; i < 3; ++i)
          gunAngles[i] = mathf::smoothDampAngle(gunAngles[i], gunAnglesTarget[i], gunAngleVelocity_[i], 0.14f, sdt);
        object().setLocalEulerAngles(gunAngles);
      }
    }
    // Outside the unarmed test, so the light is also handled with bare hands.
    flashlight(c->input());
    if (UseAimController && !AimController.empty()) {
      WeaponInputView in = c->input();
      // The controller is chosen again only on a zoom press or while sprinting, the moments when
      // the zoom state can be expected to change. Which one is set depends on the player's zoomed
      // flag at that moment and not on the button.
      if (in.zoomPress || c->motor().sprintActive)
        if (auto* anim = WeaponMeshAnim.get())
          anim->setController(c->player().zoomed ? AimController : backupController);
    }
  }

  // The rounds are switched only when the count has changed since the last look. With 3 left of 6,
  // entries 0 to 2 are shown and 3 to 5 hidden; a count of zero or less hides them all.
  if (IsRevolver && bulletsLeft != lastBulletsLeft) {
    lastBulletsLeft = bulletsLeft;
    for (size_t i = 0; i < RevolverBullets.size(); ++i)
      if (auto* b = RevolverBullets[i].get()) b->setActive(int(i) < bulletsLeft);
  }
}

// ---- [permission] ------------------------------------------------------------------

void WeaponBehavior::markRecovery() {
  // Stamps the moment firing became possible again, not every frame it stays possible. The paths
  // of firingPermission() that block firing clear sprintState, which lets the next permitted frame
  // take a new time.
  if (!sprintState) {
    recoveryTime = time().time();
    sprintState = true;
  }
}

// Returns true when firing is blocked, the opposite of the canShoot it sets on every path;
// update() uses the result for the empty click. The tests go from strongest to weakest: hidden
// weapon, states exempt from the sprint and prone rule, standing still, and what is left is
// blocked.
bool WeaponBehavior::firingPermission(const WeaponMotorView& m, const WeaponInputView& in) {
  WeaponContext& c = *ctx();
  bool melee = meleeSwingDelay != 0;
  if (m.hideWeapon) {
    CancelWeaponPull(false);
    hideAnimState = true;
    c.setPullGrenadeState(false);
    c.setGrenadeThrownState(false);
    c.setOffhandThrowActive(false);
    // Only a weapon lowered for a climb blocks firing here. One hidden for other reasons keeps
    // canShoot true, but its pull and throw states have been cleared above in both cases.
    if (m.lowerGunForClimb) {
      c.setClimbMove(melee ? -1.4f : -0.4f);
      canShoot = false;
      sprintState = false;
      return true;
    }
    markRecovery();
    canShoot = true;
    return false;
  }
  hideAnimState = false;
  c.setClimbMove(0);
  // Any one of these is enough. Holding fire while sprinting upright therefore permits the shot,
  // while crawling with fire held does not qualify through that term and has to pass one of the
  // others.
  bool exempt = (!m.sprintActive && !m.prone) || (c.reloading() && !m.sprintReload) || m.crouched ||
                (c.player().zoomed && !melee) || m.cancelSprint || (!m.grounded && m.jumping) ||
                m.fallingDistance > 0.75f || (in.fireHold && !m.prone);
  if (exempt) {
    markRecovery();
    // From here on a cancelled whole-magazine reload may be credited past its half-way point. A
    // reload that does not allow sprinting makes its own frames exempt, so the flag normally falls
    // soon after the start.
    sprintReloadState = false;
    canShoot = true;
    return false;
  }
  // With forwardSprintOnly, pure strafing passes: vertical 0 and horizontal 1 counts as still
  // unless prone, while vertical 1 does not. Without it the player must not be moving at all, so
  // pushing against a wall still counts as still.
  bool still = (vertical == 0 ? (m.forwardSprintOnly || !m.moving) : (!m.forwardSprintOnly && !m.moving)) &&
               (horizontal == 0 || !m.prone);
  if (still) {
    markRecovery();
    canShoot = true;
    return false;
  }
  sprintState = false;
  canShoot = false;
  return true;
}

void WeaponBehavior::sprintPose(const WeaponMotorView& m) {
  WeaponContext& c = *ctx();
  float now = time().time();
  // Reads canShoot, so it has to follow firingPermission() in the frame. A player who is barred
  // from firing but reloading, crouched or not moving keeps the normal pose.
  bool relaxed = canShoot || m.hideWeapon || m.crouched || (m.midPos < m.standingCamHeight && m.proneRisen) ||
                 c.reloading() || m.cancelSprint || !m.moving;
  if (relaxed) {
    // The trigger is sent only when the pose changes; repeated every frame it would restart the
    // clip and keep poseChangeTime_ moving, and layerProgress() would never reach its threshold.
    if (sprintAnimState) {
      c.setSprintSwitchTime(now);
      trigger(WeaponObjectAnim, "SprintingReverse");
      poseChangeTime_ = now;
      sprintAnimState = false;
    }
  } else if (!sprintAnimState) {
    c.setSprintSwitchTime(now);
    trigger(WeaponObjectAnim, "Sprinting");
    poseChangeTime_ = now;
    sprintAnimState = true;
  }
}

// ---- [modes] -------------------------------------------------------------------------

void WeaponBehavior::fireModeSwitch(const WeaponInputView& in) {
  // The switch is armed by releasing both buttons, so a held button changes the mode once and not
  // every frame.
  if (!in.fireModePress && !in.xboxDpadUpPress) {
    fireModeState = true;
    return;
  }
  // Refusing leaves the switch armed: a button held through a reload changes the mode as soon as
  // the reload is over.
  if (!fireModeState || !canShoot || ctx()->reloading() || !(layerProgress() > 0.65f)) return;
  // Cleared ahead of the fireModeSelectable test, so the press ends a running burst even on a
  // weapon whose mode cannot be changed.
  burstState = false;
  burstShotsFired = 0;
  doReleaseFire = false;
  if (!fireModeSelectable) return;
  // With burstAndAuto the order is semi, burst, automatic and back to semi. Without it the press
  // only toggles semiAuto, and burstFire decides whether the other mode is burst or automatic.
  if (semiAuto) {
    semiAuto = false;
    fireModeState = false;
    muzzleFlashReduction = projectileCount > 1 ? 2 : 6.5f;
    playOther(noammoSnd);
    if (burstAndAuto && !burstFire) burstFire = true;
  } else {
    if (burstAndAuto && burstFire) burstFire = false;
    else semiAuto = true;
    fireModeState = false;
    muzzleFlashReduction = projectileCount > 1 ? 2 : 3.5f;
    playOther(noammoSnd);
  }
}

const char* WeaponBehavior::fireModeKey() const {
  if (unarmed || meleeSwingDelay != 0 || fireOnRelease || !fireModeSelectable) return "";
  // Asked before burstFire because both can be set: a burst weapon without burstAndAuto keeps
  // burstFire on while it is switched to semi.
  if (semiAuto) return "hud.firemode.semi";
  if (burstFire) return "hud.firemode.burst";
  return "hud.firemode.auto";
}

void WeaponBehavior::fireInput(const WeaponInputView& in) {
  WeaponContext& c = *ctx();
  float now = time().time();
  // A weapon that fires on release comes in here whether or not the button is held, and waits in
  // the first branch until doReleaseFire is set.
  if (in.fireHold || fireOnRelease) {
    if (fireOnRelease && !doReleaseFire) {
      semiState = false;
      burstHold = false;
    } else if (fireOnRelease ? waterFireState : meleeActive) {
      // Clearing both latches means a button still held when the swing or the water block ends
      // counts as a new press.
      semiState = false;
      burstHold = false;
    } else if (!semiAuto) {
      if (!burstFire) {
        // Automatic fire asks for a shot on every frame the button is held.
        Fire();
      } else if (!burstState && !burstHold) {
        // burstHold keeps the held button from starting a second burst when this one is done; it
        // falls when the button is released.
        burstState = true;
        if (burstShotsFired < burstShots) burstHold = true;
      }
    } else if (!semiState) {
      Fire();
      // One shot per press: the latch stays up until the button is released or one of the blocking
      // branches above clears it.
      semiState = true;
    }
  } else {
    semiState = false;
    burstHold = false;
  }
  // Stands outside the button test, so a burst of 3 carries on after a short tap until
  // burstShotsFired reaches 3. Fire() is asked every frame; this method only compares and resets
  // the count.
  if (burstState && burstFire) {
    if (!canShoot || c.reloading() || c.inventory().switching || now < startTime + readyTimeAmt) {
      burstState = false;
      burstShotsFired = 0;
    }
    if (burstShotsFired < burstShots) {
      Fire();
    } else {
      burstState = false;
      burstShotsFired = 0;
    }
  }
}

// ---- [helpers] -------------------------------------------------------------------------

void WeaponBehavior::playOther(const std::string& clip) {
  // An unset sound name or a disabled source means silence and not an error, so callers need no
  // tests. PlayOneShot also leaves the source's own clip alone, unlike the reload sound, which is
  // assigned to it.
  if (clip.empty()) return;
  if (auto* o = otherfx.get(); o && o->isActiveAndEnabled()) {
    o->volume = 1;
    o->PlayOneShot(clips::get(clip), 1);
  }
}

void WeaponBehavior::trigger(const Ref<AnimParams>& anim, const char* name) {
  // Accepts an unset animator, which is why the callers pass optional ones such as the player
  // model's without a check.
  if (auto* a = anim.get()) a->SetTrigger(name);
}

// The weapon object's pose clips (sprint in and out, readying) last
// kPoseClipTime; until one has played 65 % of the way the mode switch and
// the empty click wait, so neither lands in the middle of a pose change.
float WeaponBehavior::layerProgress() const {
  float since = time().time() - poseChangeTime_;
  // Clamped to 1 once the clip time is over, so a pose change long past never holds anything up.
  return mathf::clamp01(since / kPoseClipTime);
}

bool WeaponBehavior::reloadInProgress() const {
  // Both are needed: the rig's flag alone could have been raised by another weapon, and
  // reloadRunning_ alone says nothing about whether the rig still counts as reloading.
  return reloadRunning_ && ctx() && ctx()->reloading();
}

}  // namespace game
