// Reloading and the off-hand attack: the reload routine (whole magazine in
// one timed step, or round by round, each round a fresh routine), the
// motor's and the button's ways to start it, its supervision and
// cancelling each frame, and the quick off-hand melee attack.
//
// Sections: [start] [routine] [supervision] [melee]
#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Runtime.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

// ---- [start] ---------------------------------------------------------------------------

bool WeaponBehavior::reloadEntryAllowed() const {
  // CheckForReload() asks this before it starts anything and Reload() asks again on its first
  // step, so a refused start from the button or the supervision ends without changing any state.
  WeaponContext* c = ctx();
  if (!c || meleeActive || ammo < 1) return false;
  WeaponMotorView m = c->motor();
  if (m.hideWeapon || !(time().timeSinceLevelLoad() > 2)) return false;
  // Input of 0.5 on both axes still lets a sprinting player reload; 0.8 on either one does not,
  // unless cancelSprint or sprintReload is set.
  bool strongSprint = m.sprintActive && (std::fabs(horizontal) > 0.75f || std::fabs(vertical) > 0.75f) &&
                      !m.cancelSprint && !m.sprintReload;
  return !strongSprint;
}

void WeaponBehavior::startReload() { startRoutine("Reload", Reload()); }

bool WeaponBehavior::CheckForReload() {
  WeaponContext* c = ctx();
  if (!c) return false;
  if (c->reloading() || !(ammo > 0) || !doReload || !(bulletsLeft < bulletsPerClip) ||
      !(time().time() - shootStartTime > fireRate) || c->input().fireHold)
    return false;
  // The routine would end at once: no reload starts, so none is reported.
  if (!reloadEntryAllowed()) return false;
  // While this flag is up, cancelReload() grants no rounds for a half-done magazine;
  // firingPermission() clears it on a frame it finds exempt from the sprint rule.
  sprintReloadState = true;
  startReload();
  return true;
}

// Has no entry test of its own, since a refused start ends inside Reload(). The context is used
// unchecked because update() returns early without one.
void WeaponBehavior::reloadButton(const WeaponInputView& in) {
  if (!in.reloadPress) return;
  WeaponContext& c = *ctx();
  if (c.reloading() || !(ammo > 0) || !doReload || !(bulletsLeft < bulletsPerClip) ||
      !(time().time() - shootStartTime > fireRate) || in.fireHold)
    return;
  sprintReloadState = true;
  startReload();
}

void WeaponBehavior::writeSharedReserve() {
  if (!SharedAmmo) return;
  WeaponContext* c = ctx();
  WeaponBehavior* partner = c ? c->weaponAt(WeaponIndexIfShared) : nullptr;
  if (!partner) {
    log::warning("{}: WeaponBehavior WeaponIndexIfShared {} names no weapon; the shared reserve is not written",
                 object().name(), WeaponIndexIfShared);
    return;
  }
  if (partner != this) partner->ammo = ammo;
}

void WeaponBehavior::completeMagazine() {
  // With 10 of 30 rounds loaded, 20 are needed: a reserve of 50 falls to 30 and fills the
  // magazine, a reserve of 15 falls to 0 and leaves 25 loaded.
  bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (ammo < bulletsNeeded) {
    bulletsLeft += ammo;
    ammo = 0;
  } else {
    ammo -= bulletsNeeded;
    bulletsLeft = bulletsPerClip;
  }
  writeSharedReserve();
  if (RestorePool)
    if (WeaponContext* c = ctx()) c->repairPool(objRegIndex);
}

// ---- [routine] -----------------------------------------------------------------------------

Routine WeaponBehavior::Reload() {
  if (!reloadEntryAllowed()) co_return;
  WeaponContext* c = ctx();
  c->setZoomed(false);
  const bool whole = !roundByRound();
  if (whole) {
    if (auto* o = otherfx.get(); o && o->isActiveAndEnabled() && !reloadSnd.empty()) {
      o->volume = 1;
      o->clip = clips::get(reloadSnd);
      o->Play();
    }
    if (auto* a = CameraAnim.get()) a->speed = 1;
    trigger(CameraAnim, PistolSprintAnim                                       ? "CamReloadPistol"
                        : (weaponNumber == 5 || weaponNumber == 6 || weaponNumber == 7) ? "CamReloadAK47"
                                                                                         : "CamReloadMP5");
    // Zooming may have put AimController on the model, so the saved controller goes back before
    // the Reload trigger is sent to it.
    if (UseAimController)
      if (auto* a = WeaponMeshAnim.get(); a && !backupController.empty()) a->setController(backupController);
    trigger(WeaponMeshAnim, "Reload");
  }
  // Raised before the wait so that the frames in between see a reload. The context's flag belongs
  // to the whole rig; reloadRunning_ records that this weapon raised it, which onDisable() relies
  // on.
  c->setReloading(true);
  reloadRunning_ = true;
  reloadStartTime = time().time();
  burstState = false;
  burstShotsFired = 0;
  // Round by round, the first step loads at once because bulletsReloaded is still 0; the later
  // steps wait reloadTime first.
  if (whole || bulletsReloaded != 0) co_await waitSeconds(reloadTime);
  // The wait spans frames, so the context is fetched again and may be gone.
  c = ctx();
  if (!c) co_return;

  const int n = bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (whole) {
    reloadRunning_ = false;
    c->setReloading(false);
    completeMagazine();
    co_return;
  }
  // At least one round a step, or the next step would start forever.
  const int k = std::clamp(bulletsToReload, 1, std::max(1, bulletsPerClip));
  // With k = 2 and one free place, n = 1 and only one round leaves the reserve. A reserve smaller
  // than the step is used up.
  if (n >= k) {
    if (ammo >= k) {
      ammo -= k;
      bulletsLeft += k;
      bulletsReloaded += k;
    } else {
      bulletsLeft += ammo;
      ammo = 0;
    }
  } else {
    if (ammo >= n) {
      ammo -= n;
      bulletsLeft = bulletsPerClip;
      bulletsReloaded += k;
    } else {
      bulletsLeft += ammo;
      ammo = 0;
    }
  }
  writeSharedReserve();
  if (n < 1) {
    reloadRunning_ = false;
    c->setReloading(false);
    bulletsReloaded = 0;
    co_return;
  }
  startReload();  // the next round, already waiting
  trigger(WeaponMeshAnim, "Reload");
  trigger(CameraAnim, "CamReloadSingle");
  const bool prone = c->motor().prone;
  std::string clip;
  // n was measured before this step loaded, so n > k means room remains: 4 of 6 loaded with k = 1
  // gives n = 2 and another round follows, while 5 of 6 gives the last-round branch.
  if (n > k && ammo > 0) {
    clip = reloadSnd;
    if (!prone) trigger(PlayerModelAnim, "ReloadSingle");
  } else {
    clip = reloadLastSnd;
    trigger(WeaponMeshAnim, "Neutral");
    if (!prone) {
      trigger(PlayerModelAnim, "ReloadLast");
      if (tpUseShotgunAnims) trigger(tpShotgunAnim, "Pump");
    }
    reloadLastStartTime = time().time();
    // Lowered after startReload() above, which raises both flags before it waits. That waiting
    // step later finds n = 0 in a full magazine and resets bulletsReloaded.
    reloadRunning_ = false;
    c->setReloading(false);
  }
  if (auto* o = otherfx.get(); o && o->isActiveAndEnabled()) {
    o->clip = clips::get(clip);
    o->volume = 1;
    float ts = time().timeScale();
    o->pitch = random().range(0.95f * ts, ts);
    if (o->clip) o->PlayOneShot(o->clip, 1);
  }
  reloadEndTime = time().time();
}

// ---- [supervision] ---------------------------------------------------------------------------

void WeaponBehavior::cancelReload() {
  WeaponContext& c = *ctx();
  if (!c.reloading()) return;
  c.setReloading(false);
  // A routine left waiting would wake later and load rounds for a reload that was cancelled.
  stopRoutine("Reload");
  reloadRunning_ = false;
  trigger(WeaponMeshAnim, "Idle");
  const bool whole = !roundByRound();
  if (!whole) {
    bulletsReloaded = 0;
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
  }
  if (auto* a = CameraAnim.get()) a->speed = 1;
  trigger(CameraAnim, "CamIdle");
  // With reloadTime 2, a whole-magazine reload cancelled after 1.5 s still fills the magazine,
  // while one cancelled after 0.8 s gives nothing.
  if (whole && time().time() > reloadStartTime + reloadTime * 0.5f && !sprintReloadState) {
    completeMagazine();
    sprintReloadState = true;
  } else {
    if (auto* o = otherfx.get()) o->clip = nullptr;
    if (whole) trigger(WeaponMeshAnim, "Reload");
  }
}

void WeaponBehavior::reloadSupervision(const WeaponInputView& in) {
  WeaponContext& c = *ctx();
  WeaponMotorView m = c.motor();
  const float now = time().time();
  // A sprint or a hidden weapon cancels at once. Held fire breaks only a round-by-round reload,
  // once two steps are counted and reloadTime has passed since the last one.
  bool cancel = (m.sprintActive && m.moving && !m.sprintReload && !m.cancelSprint && !in.fireHold) ||
                (in.fireHold && roundByRound() && bulletsReloaded >= 2 * bulletsToReload && reloadEndTime + reloadTime < now) ||
                m.hideWeapon;
  if (cancel) {
    cancelReload();
    return;
  }
  if (bulletsLeft <= 0 && now - shootStartTime > fireRate && (canShoot || m.sprintReload) && ammo > 0 && !c.reloading() &&
      !c.inventory().switching && !m.hideWeapon && now > startTime + readyTimeAmt)
    startReload();
}

// ---- [melee] ------------------------------------------------------------------------------------

void WeaponBehavior::offhandMelee(const WeaponInputView& in) {
  WeaponContext& c = *ctx();
  const float now = time().time();
  if (offhandMeleeAttack) {
    WeaponMotorView m = c.motor();
    WeaponCameraView cam = c.camera();
    if (!m.holdingObject && !m.hideWeapon && !cam.rotating && (cam.pitch > -70 || allowDownwardMelee)) {
      // With meleeIfNoAmmo, the fire button also swings once magazine and reserve are both empty.
      bool pressed = in.meleePress ||
                     (meleeIfNoAmmo && meleeSwingDelay == 0 && ammo == 0 && bulletsLeft == 0 && in.firePress);
      if (pressed && !meleeActive && now - shootStartTime > fireRate && now > lastMeleeTime + meleeAttackTime &&
          !c.inventory().offhandThrowActive && fireHoldMult == 0 && now > startTime + readyTimeAmt &&
          !(m.prone && m.moving) && !burstState) {
        meleeActive = true;
        lastMeleeTime = now;
        lastFireTime = nextFireTime = 0;
        // Stops the reload directly instead of through cancelReload(), so a magazine more than
        // half done is not completed by a swing.
        stopRoutine("Reload");
        reloadRunning_ = false;
        c.setReloading(false);
        if (auto* o = otherfx.get()) o->clip = nullptr;
        Fire();
      }
    }
  }
  if (now > lastMeleeTime + meleeAttackTime) meleeActive = false;
}

}  // namespace game
