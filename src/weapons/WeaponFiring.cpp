// Firing: Fire with its gates and firing clock, the FireOneShot routine
// (one shot or swing: pellets, hitscan with the cast through water, melee
// sphere casts, pooled projectiles), the hit dispatch, the pull and release
// of bows and thrown weapons, the camera kick and the alternating fire
// sound sources.
//
// Shots are cast from the camera, never from the muzzle: what the player
// sees under the crosshair is what is hit.
//
// Sections: [fire] [shot] [casts] [hits] [pull] [kick]
#include <algorithm>
#include <cmath>

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/LocationDamage.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

namespace {

// The nearest hit of a shot. Shots pass through trigger volumes (use zones,
// ladders, sound areas) except water surfaces, which they strike.
bool castShot(PhysicsWorld& world, Vec3 origin, Vec3 dir, float range, uint32_t mask, RaycastHit& out) {
  // The direction may come in at any length, since callers pass sums such as camFwd + direction.
  // It is made unit here so that range and distance are plain world lengths. The negated tests
  // also turn away a NaN length or range.
  float len = dir.magnitude();
  if (!(len > 1e-6f) || !(range > 0)) return false;
  Vec3 d = dir / len;
  thread_local std::vector<RaycastHit> hits;
  world.raycastAll(origin, d, hits, range, mask, QueryTriggers::Collide);
  bool found = false;
  // The hits are not taken to be in order of distance, so the nearest accepted one is kept by
  // comparison. When nothing is accepted, out keeps whatever the caller had in it.
  for (const RaycastHit& h : hits) {
    if (!h.collider) continue;
    if (h.collider->isTrigger && !h.collider->object().compareTag("Water")) continue;
    if (!found || h.distance < out.distance) {
      out = h;
      found = true;
    }
  }
  return found;
}

// Vectors of length 1e-5 or less give zero instead of a division by almost nothing. Zero means "no
// direction" to the users: castShot refuses it and meleeCast tests for it.
Vec3 safeNormalized(Vec3 v) {
  float m = v.magnitude();
  return m > 1e-5f ? v / m : Vec3::zero();
}

}  // namespace

// ---- [fire] -----------------------------------------------------------------------

void WeaponBehavior::Fire() {
  // The context must be present when Fire is called. The gates run from cheapest state to clock;
  // passing them all spends a slot of the firing clock and hands the shot to the FireOneShot
  // routine.
  WeaponContext& c = *ctx();
  Time& t = time();
  const float now = t.time();
  auto repairAndGiveUp = [&] {
    if (RestorePool) c.repairPool(objRegIndex);
  };
  if (!meleeActive) {
    // Weapons that reload are judged by bulletsLeft, the others by ammo. A semi-automatic weapon
    // is also refused while semiState is set. An off-hand strike spends nothing and skips the
    // gate.
    if ((doReload && bulletsLeft <= 0) || (!doReload && ammo <= 0) || (semiAuto && semiState)) return;
  }
  WeaponCameraView cam = c.camera();
  if (cam.rotating || (disableFiring && cam.thirdPerson)) return;
  WeaponMotorView m = c.motor();
  if (!meleeActive && m.holdingBreath && (!fireableUnderwater || m.lowerGunForSwim)) {
    // cantFireState makes the refusal click sound once: it is cleared here, so further calls under
    // water stay silent until it is set again.
    if (cantFireState) {
      playOther(noammoSnd);
      cantFireState = false;
      waterFireState = true;
    }
    return;
  }
  const bool reloading = c.reloading();
  if (!meleeActive) {
    bool whole = !roundByRound();
    // The last case lets a round-by-round reload be broken off by a shot: at least twice
    // bulletsToReload must be loaded and reloadTime must have passed since reloadEndTime. With
    // bulletsToReload 1, reloadEndTime 10 and reloadTime 0.5, that takes two rounds and a time
    // past 10.5.
    bool allowed = (whole && !reloading) || (!doReload && ammo > 0) || (!whole && !reloading && bulletsLeft > 0) ||
                   (!whole && reloading && bulletsLeft >= 2 * bulletsToReload && reloadEndTime + reloadTime < now);
    if (!allowed) return repairAndGiveUp();
  }
  WeaponInventoryView inv = c.inventory();
  // A pending release shot and an off-hand strike pass this gate and the next, so neither a weapon
  // switch nor the recovery time swallows an attack already under way.
  if (!((canShoot && !inv.switching) || doReleaseFire || meleeActive)) return repairAndGiveUp();
  if (!(recoveryTime + recoveryTimeAmt < now || cam.thirdPerson || doReleaseFire || meleeActive))
    return repairAndGiveUp();
  if (!(now > startTime + readyTimeAmt)) return repairAndGiveUp();

  // Firing clock: the audio clock keeps automatic fire exactly spaced at
  // any frame rate; game time serves when the audio clock stands still and
  // for slow weapons. The two clocks do not share a zero, so a change of
  // clock restarts the stamps.
  const double audioNow = t.audioTime();
  const bool onAudio = audioNow != oldTime && fireRate < 0.3f;
  // audioDisabled holds the opposite of onAudio, so finding the two equal means the clock has
  // changed since the last call.
  if (onAudio == audioDisabled) {
    lastFireTime = nextFireTime = 0;
    audioDisabled = !onAudio;
  }
  time_ = onAudio ? audioNow : double(now);
  // A call may come a little early: with lastFireTime 5.0 and fireRate 0.1, calls before 5.08 are
  // dropped. One at 5.09 can go on, and its sound is then scheduled 0.01 ahead, at 5.10.
  if (time_ < lastFireTime + double(fireRate) * 0.8) return;
  // After a pause the next slot is moved up to now. Otherwise nextFireTime would lie far in the
  // past and the missed slots would be fired off in a burst.
  if (time_ > lastFireTime + firingPauseMinimumTime) nextFireTime = time_;
  // Slowed time adds a second wait measured in game time, because the audio clock may have been
  // the one that timed the shot.
  if (t.timeScale() < 1 && now < shootStartTime + fireRate) return;
  if (time_ <= nextFireTime - schedulingTime) return repairAndGiveUp();

  // An off-hand strike goes on below even for a weapon that does not own its shots.
  if (!ownShots && !meleeActive) {
    // The trigger is held and heard; what it spends and throws is the
    // weapon's own logic's business.
    lastFireTime = nextFireTime;
    nextFireTime += fireRate;
    silentShots = initialSilentShots;
    if (!m.holdingObject) {
      shootStartTime = now;
      shooting = true;
    }
    doReleaseFire = false;
    return;
  }
  // The pitch drawn here reaches the sources through audioPitch, which multiplies it by the time
  // scale.
  firePitch = random().range(0.96f, 1.0f);
  if (meleeActive) {
    if (auto* f = firefx.get(); f && f->isActiveAndEnabled() && !meleeSnd.empty()) f->PlayOneShot(clips::get(meleeSnd), fireVol);
    silentShots = true;
  } else {
    if (t.timeScale() == 1) {
      // Scheduled on the audio clock whichever clock timed the shot.
      PlayerAltAutoFireSources(audioNow + (nextFireTime - time_));
    } else if (auto* f = firefx.get(); f && f->isActiveAndEnabled() && !fireSnd.empty()) {
      f->PlayOneShot(clips::get(fireSnd), fireVol);
    }
    silentShots = initialSilentShots;
  }
  // The stamps advance by whole steps of fireRate from the planned time, not from the time of the
  // call. With nextFireTime 5.10 and fireRate 0.1, a call at 5.12 plans the following shot for
  // 5.20, not 5.22, so late frames do not slow the weapon.
  lastFireTime = nextFireTime;
  nextFireTime += fireRate;
  if (roundByRound()) {
    // The shot ends a round-by-round reload, so its count starts again and its stamps go back
    // before time zero, where they do not hold up the next shot.
    bulletsReloaded = 0;
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
  }
  // Stopping first keeps one FireOneShot alive at a time; a swing still waiting for its hit is
  // replaced. A stopped Reload does not reach its own end, so its running flag and the context's
  // reloading state are cleared by hand.
  stopRoutine("FireOneShot");
  startRoutine("FireOneShot", FireOneShot());
  stopRoutine("Reload");
  reloadRunning_ = false;
  c.setReloading(false);
  if (auto* o = otherfx.get()) o->clip = nullptr;
  // Swung weapons and off-hand strikes make no flash or shell and do not count in
  // bulletsJustFired, which drives the growth of spread and kick and the start of barrel smoke.
  if (meleeSwingDelay == 0 && !meleeActive) {
    ++bulletsJustFired;
    startRoutine("MuzzFlash", MuzzFlash());
    if (spawnShell) startRoutine("SpawnShell", SpawnShell());
  }
  if (!m.holdingObject) {
    shootStartTime = now;
    shooting = true;
  }
  // A release shot is spent whoever fired it.
  doReleaseFire = false;
  if (RestorePool) c.repairPool(objRegIndex);
}

void WeaponBehavior::PlayerAltAutoFireSources(double playTime) {
  ClipRef clip = clips::get(fireSnd);
  if (auto* f = firefx.get()) f->clip = clip;
  if (auto* a = autoFireAsource2.get()) a->clip = clip;
  // Two sources take turns so that a shot can be scheduled while the previous one still sounds on
  // the other. The turn passes even if this source is missing or disabled, so the next shot tries
  // the other one.
  AudioSource* src = curAutofireAsource ? autoFireAsource1.get() : autoFireAsource2.get();
  curAutofireAsource = !curAutofireAsource;
  if (!src || !clip || !src->isActiveAndEnabled()) return;
  src->volume = fireVol;
  src->PlayScheduled(playTime);
}

// ---- [shot] ------------------------------------------------------------------------

Routine WeaponBehavior::FireOneShot() {
  // Whether this is an off-hand attack is decided now: the attack's flag
  // may run out during the swing's wait, and the hit must stay a punch.
  const bool melee = meleeActive;
  // The member copy serves meleeCast and HitObject, which choose the off-hand range and damage by
  // it.
  meleeAtStart_ = melee;
  if (!ctx()) co_return;
  // The context may go away while the routine is suspended, hence the fresh test after each wait.
  if (melee && ctx()->motor().sprintActive) co_await waitSeconds(0.15f);
  if (!ctx()) co_return;
  // Counted per shot, not per pellet: it limits the flesh effects of a whole shotgun blast in
  // HitObject.
  hitCount = 0;
  const bool swing = meleeSwingDelay != 0 || melee;
  if (swing) {
    bool thirdPerson = ctx()->camera().thirdPerson;
    // swingSide remembers a left swing, so an ordinary weapon alternates: false swings left and
    // sets it, true swings right and clears it. With canBackstab the swing is a right one, and an
    // off-hand strike goes left without touching the flag.
    bool left = melee || (!swingSide && !ctx()->player().canBackstab);
    if (left) {
      if (auto* a = CameraAnim.get()) a->speed = 1.6f;
      trigger(CameraAnim, "CamMeleeSwingLeft");
      if (melee) {
        trigger(WeaponMeshAnim, "Melee");
        trigger(PlayerModelAnim, "OffhandMelee");
      } else {
        trigger(WeaponMeshAnim, "MeleeSwingLeft");
        trigger(PlayerModelAnim, "SwingLeft");
        swingSide = true;
      }
    } else {
      if (auto* a = CameraAnim.get()) a->speed = 1.7f;
      trigger(CameraAnim, "CamMeleeSwingRight");
      trigger(WeaponMeshAnim, "MeleeSwingRight");
      trigger(PlayerModelAnim, "SwingRight");
      swingSide = false;
    }
    // The camera, the spray and the casts are read after this wait, so a swing lands where the
    // player looks when the blow arrives, not where it began.
    co_await waitSeconds(melee ? offhandMeleeDelay : (thirdPerson ? tpMeleeSwingDelay : meleeSwingDelay));
    if (!ctx()) co_return;
  } else {
    if (useWeaponKick) {
      WeaponKick();
      trigger(WeaponMeshAnim, "Fire");
    }
    // One round goes per shot, before the pellet loop, however large projectileCount is. The clamp
    // keeps the counts from going below zero.
    if (doReload) bulletsLeft = std::max(0, bulletsLeft - 1);
    else ammo = std::max(0, ammo - 1);
    if (burstFire) ++burstShotsFired;
    trigger(PlayerModelAnim, "Fire");
    if (tpUseShotgunAnims) trigger(tpShotgunAnim, "Pump");
    trigger(tpPistolAnim, "Fire");
  }

  // The cast methods below use the main camera without testing it; this check is what allows them
  // to.
  Camera* cam = Camera::main(runtime());
  if (!cam) {
    log::warning("{}: WeaponBehavior fired with no main camera; the shot hits nothing", object().name());
    co_return;
  }
  const bool thirdPerson = ctx()->camera().thirdPerson;
  for (int i = 0; i < projectileCount; ++i) {
    // Each pellet draws its own direction, and the aim point and lookDirection are worked out
    // again from it.
    direction = SprayDirection();
    // Where the crosshair rests, seen from the chest (third-person shots
    // and the player body's aim use it).
    SceneObject& camObj = cam->object();
    Vec3 camPos = camObj.position(), camFwd = camObj.forward();
    SceneObject* player = playerObj.get();
    Vec3 playerPos = player ? player->position() : camPos;
    Vec3 chest = player ? playerPos + player->up() * 0.8f : camPos;
    // The aiming cast starts this far ahead of the camera, level with the chest, so that things
    // between the camera and the player are not aimed at. A camera 3 units from the chest starts
    // its cast 3 units forward. A miss aims at a point about 20 units out.
    float d = Vec3::distance(camPos, chest);
    RaycastHit aim;
    Vec3 aimPoint = castShot(physics(*this), camPos + camFwd * d, camFwd + direction, range, bulletMask, aim)
                        ? aim.point
                        : camPos + (camFwd + direction) * 20.0f;
    lookDirection = safeNormalized(aimPoint - chest);
    // Used by the third-person casts and projectiles to start just short of the player: a camera 4
    // units away gives 3.6.
    tpOffset_ = Vec3::distance(playerPos, camPos) * 0.9f;
    chest_ = chest;

    // Index 0 means the weapon has no pooled projectile. An off-hand strike with a bow or launcher
    // goes on to the melee cast instead.
    if (projectilePoolIndex != 0 && !melee) {
      launchProjectile(thirdPerson);
      continue;
    }
    if (swing) {
      meleeCast(thirdPerson);
      // An off-hand strike lands once, even when the weapon in hand fires several pellets.
      if (melee) break;
      continue;
    }
    hitscan(thirdPerson);
    if (useTracers) startRoutine("EmitTracers", EmitTracers(direction));
  }
}

float WeaponBehavior::spreadInForce() {
  WeaponContext* c = ctx();
  bool selectableSemi = fireModeSelectable && semiAuto;
  bool zoomed = c && c->player().zoomed;
  float base;
  // Aiming narrows the spread unless the weapon is swung. A shotSpread of 0.06 gives 0.02 zoomed,
  // or 0.012 zoomed with a selectable weapon set to semi-automatic; crouching turns that into
  // 0.009.
  if (zoomed && meleeSwingDelay == 0) base = selectableSemi ? shotSpread / 5 : shotSpread / 3;
  else base = selectableSemi ? shotSpread * 0.5f : shotSpread;
  shotSpreadAmt = base * (c && c->motor().crouched ? 0.75f : 1.0f);
  float g = 1;
  if (useRecoilIncrease) {
    // Spread widens once the string is longer than shotsBeforeRecoil; up to there the factor is a
    // flat 1.2. With 6 shots fired, a threshold of 4 and aimDirRecoilIncrease 2, it is 3 to the
    // power 0.6, about 1.93. A larger aimDirRecoilIncrease makes the growth gentler, and it must
    // not be zero.
    g = bulletsJustFired > shotsBeforeRecoil
            ? std::pow(float(bulletsJustFired - shotsBeforeRecoil + 1), 1.2f / aimDirRecoilIncrease)
            : 1.2f;
  }
  return g * shotSpreadAmt;
}

Vec3 WeaponBehavior::SprayDirection() {
  WeaponContext& c = *ctx();
  float spread = spreadInForce();
  float r1 = random().value(), r2 = random().value();
  // With z fixed at 1, x and y are sideways offsets at unit distance, spread evenly over a square.
  // A spread of 0.1 with r1 0.25 gives x 0.05. The result is slightly longer than a unit vector;
  // the casts normalise it.
  Vec3 local{spread * (1 - 2 * r1), spread * (1 - 2 * r2), 1};
  Quat rot = object().rotation();
  if (c.camera().thirdPerson)
    if (auto* cam = Camera::main(runtime())) rot = cam->object().rotation();
  return rot * local;
}

// ---- [casts] ------------------------------------------------------------------------

void WeaponBehavior::hitscan(bool thirdPerson) {
  Camera* cam = Camera::main(runtime());
  SceneObject& camObj = cam->object();
  Vec3 camPos = camObj.position(), camFwd = camObj.forward();
  PhysicsWorld& world = physics(*this);
  RaycastHit hit;
  if (!thirdPerson) {
    // direction is already a full aiming direction in world space. In dzAiming the weapon's look
    // is added to it, which draws the shot towards the parent's forward.
    Vec3 dir = ctx()->camera().dzAiming ? weaponLookDirection + direction : direction;
    if (castShot(world, camPos, dir, range, bulletMask, hit)) {
      HitObject(hit, weaponLookDirection + direction, false);
      waterFollowUp(hit, direction, weaponLookDirection + direction);
    }
    return;
  }
  // Third person casts twice. The chest cast finds what stands right before the player, such as a
  // wall the camera sees past, and takes the hit if it is nearer than 1.5. Otherwise the shot is
  // cast again from the camera, so that it lands under the crosshair. If the chest cast finds
  // nothing, the shot ends there.
  if (!castShot(world, chest_, lookDirection, range, bulletMask, hit)) return;
  if (hit.distance < 1.5f) {
    HitObject(hit, lookDirection, false);
    waterFollowUp(hit, direction, lookDirection);
    return;
  }
  if (castShot(world, camPos + camFwd * tpOffset_, camFwd + direction, range, bulletMask, hit)) {
    HitObject(hit, camFwd + direction, false);
    waterFollowUp(hit, direction, camFwd + direction);
  }
}

void WeaponBehavior::waterFollowUp(const RaycastHit& hit, Vec3 followDir, Vec3 directionArg) {
  // A shot that struck water is carried on once below the surface, with its full range again and
  // against liquidMask. A second water hit is dropped, so the follow-up cannot repeat itself.
  if (!hit.collider || !hit.collider->object().compareTag("Water")) return;
  RaycastHit below;
  // Start just past the surface so the cast does not stop on it again.
  Vec3 d = safeNormalized(followDir);
  if (castShot(physics(*this), hit.point + d * 1e-3f, followDir, range, liquidMask, below) &&
      !below.collider->object().compareTag("Water"))
    HitObject(below, directionArg, true);
}

void WeaponBehavior::meleeCast(bool thirdPerson) {
  WeaponContext& c = *ctx();
  Camera* cam = Camera::main(runtime());
  SceneObject& camObj = cam->object();
  Vec3 camPos = camObj.position(), camFwd = camObj.forward();
  rangeAmt = meleeAtStart_ ? offhandMeleeRange : range;
  // The sphere is 0.3 of the capsule's radius: 0.5 gives 0.15.
  float radius = c.capsuleRadius() * 0.3f;
  float heightMod = c.motor().playerHeightMod;
  PhysicsWorld& world = physics(*this);
  RaycastHit hit;
  if (thirdPerson) {
    float zoom = c.camera().zoomDistance;
    // The thin ray is tried when the sphere finds nothing. The zoom distance is added because the
    // cast starts at the camera, behind the player. Triggers are ignored here, water included, so
    // a blow has no follow-up under water.
    if (world.sphereCast(camPos, radius, camFwd, hit, rangeAmt + zoom + rangeAmt * heightMod * 0.5f, bulletMask,
                         QueryTriggers::Ignore) ||
        world.raycast(camPos, camFwd, hit, rangeAmt + zoom, bulletMask, QueryTriggers::Ignore))
      HitObject(hit, camFwd, false);
    return;
  }
  Vec3 dir = safeNormalized(weaponLookDirection + direction);
  if (dir == Vec3::zero()) return;
  // playerHeightMod lengthens the sphere's reach by half its share of the range: range 2 with a
  // modifier of 0.2 reaches 2.2. The fallback ray keeps the plain range.
  if (world.sphereCast(camPos, radius, dir, hit, rangeAmt + rangeAmt * heightMod * 0.5f, bulletMask,
                       QueryTriggers::Ignore) ||
      world.raycast(camPos, dir, hit, rangeAmt, bulletMask, QueryTriggers::Ignore))
    HitObject(hit, direction, false);
}

void WeaponBehavior::launchProjectile(bool thirdPerson) {
  WeaponContext& c = *ctx();
  Camera* cam = Camera::main(runtime());
  SceneObject& camObj = cam->object();
  Vec3 camPos = camObj.position(), camFwd = camObj.forward();
  bool dz = c.camera().dzAiming;
  float spawnDist = dz ? 0.5f : projSpawnForward;
  Vec3 at = thirdPerson ? camPos + camFwd * tpOffset_ : camPos + camFwd * spawnDist;
  SceneObject* p = c.spawnPooled(projectilePoolIndex, at, camObj.rotation());
  projectile = p;
  if (!p) return;  // the pool logged why
  // Done before the launch impulse, so the projectile does not collide with the player it starts
  // from.
  if (Collider* capsule = c.capsule())
    for (Collider* col : p->getComponentsInChildren<Collider>(true)) physics(*this).ignoreCollision(col, capsule);
  ProjectileLaunch launch;
  launch.pullShare = fireHoldMult;
  launch.poolIndex = projectilePoolIndex;
  launch.visibleDelay = ((cam->nearClipPlane < 0.1f || thirdPerson) && !dz) ? 0.2f : 0.0f;
  // A longer pull shortens the fuse: fuseTime 4 at three quarters of a pull leaves 4 * 0.25 + 0.2
  // = 1.2, and a full pull leaves 0.2.
  launch.fuseTime = fuseTime * (1 - fireHoldMult) + 0.2f;
  c.prepareProjectile(*p, launch);
  RigidBody* body = p->getComponent<RigidBody>();
  projBody = body;
  if (body) {
    // A pooled body may still carry the motion of its last flight, which would add to the impulse.
    body->setVelocity(Vec3::zero());
    body->setAngularVelocity(Vec3::zero());
    // With projectileForce 20 and minimumProjForce 5, half a pull gives 15 and a full one 25, so
    // the weakest pull still throws.
    projectileForceAmt = pullProjectileForce ? projectileForce * fireHoldMult + minimumProjForce : projectileForce;
    body->AddForce((thirdPerson ? camFwd : direction) * projectileForceAmt, ForceMode::Impulse);
    if (projRotUp > 0 || projRotSide > 0) {
      body->maxAngularVelocity = 10;
      body->AddRelativeTorque(Vec3::up() * random().range(projRotSide, 1.5f * projRotSide));
      body->AddRelativeTorque(Vec3::right() * random().range(projRotUp, 1.5f * projRotUp));
    }
  }
  // The pull is spent here, after the fuse, the launch data and the force have been taken from it.
  fireHoldTimer = fireHoldMult = 0;
}

// ---- [hits] -------------------------------------------------------------------------------

void WeaponBehavior::HitObject(const RaycastHit& hit, Vec3 directionArg, bool isSecondCast) {
  WeaponContext& c = *ctx();
  if (!hit.collider) return;
  // Held as refs because damage may destroy what was hit; the tests of target and col further down
  // rely on that.
  Ref<Collider> col = hit.collider;
  Ref<SceneObject> target = &hit.collider->object();
  // A shorter physics step gives a larger force: force 10 becomes 5 at a step of 0.02 and 10 at
  // 0.01. directionArg is not normalised, so its length scales the push as well.
  if (RigidBody* b = hit.rigidBody; b && b->useGravity && !b->isKinematic)
    b->AddForceAtPosition(directionArg * (float(force) / (time().fixedDeltaTime() * 100)), hit.point);
  damageAmt = meleeAtStart_ ? offhandMeleeDamage : float(damage);
  Camera* cam = Camera::main(runtime());
  Vec3 camPos = cam ? cam->object().position() : object().position();
  Vec3 camFwd = cam ? cam->object().forward() : object().forward();
  SceneObject* o = target.get();
  // Layer 13 takes damage through its damage components, and just while the AI concerned is
  // enabled. Layers 0 and 1 go through damageProps. Other layers take no damage here but still get
  // impact effects and marks below.
  switch (o->layer()) {
    case 13: {
      if (auto* cd = o->getComponent<CharacterDamage>())
        if (auto* ai = o->getComponent<AI>(); ai && ai->enabled()) {
          cd->ApplyDamage(damageAmt, directionArg, camPos, Ref<SceneObject>(&object()), true, false);
          c.updateHitTime();
        }
      if (auto* ld = target ? target->getComponent<LocationDamage>() : nullptr)
        if (auto* ai = ld->AIComponent.get(); ai && ai->enabled()) {
          ld->ApplyDamage(damageAmt, directionArg, camPos, Ref<SceneObject>(&object()), true, false);
          c.updateHitTime();
        }
      break;
    }
    case 0:
    case 1:
      if (c.damageProps(*o, damageAmt)) c.updateHitTime();
      break;
    default:
      break;
  }
  // The hit below water does damage without effects, as the surface has already shown its own.
  if (isSecondCast || !col) return;
  bool melee = meleeSwingDelay != 0 || meleeAtStart_;
  // At most three flesh effects appear per shot, so eight pellets in one body show three. They are
  // moved 0.2 back along the camera's view. Flesh gets no bullet marks, and neither do triggers
  // such as water.
  if (target && target->compareTag("Flesh")) {
    ++hitCount;
    if (hitCount <= 3) c.impactEffects(col.get(), hit.point - camFwd * 0.2f, melee, hit.normal);
  } else {
    c.impactEffects(col.get(), hit.point, melee, hit.normal);
    if (col && !col->isTrigger) c.bulletMarks(hit, melee);
  }
}

// ---- [pull] ---------------------------------------------------------------------------------

void WeaponBehavior::pullAndRelease(const WeaponInputView& in) {
  if (!fireOnRelease) return;
  WeaponContext& c = *ctx();
  WeaponMotorView m = c.motor();
  WeaponInventoryView inv = c.inventory();
  // Returning here leaves a pull as it stands, neither advanced nor cancelled; CancelWeaponPull is
  // what clears one.
  if (!(ammo > 0) || meleeActive || c.camera().rotating || inv.displayingGrenade || m.holdingObject || m.hideWeapon ||
      hideAnimState)
    return;
  const float now = time().time();
  const bool isGrenade = inv.grenadeWeapon != 0 && inv.grenadeWeapon == weaponNumber;
  // A pull runs in steps over many calls: holding draws, letting go plays the release, and
  // releaseTime later doReleaseFire is set, which opens the gates in Fire. A new pull waits out
  // both fireRate and the last release.
  bool pulling = ((in.fireHold && !inv.offhandThrowActive) || (isGrenade && inv.pullGrenadeState)) &&
                 now - shootStartTime > fireRate && now > releaseTimer + releaseTime;
  if (pulling) {
    // A full pull is the most: the last frame's step does not carry past it.
    if (fireHoldTimer < maxHoldTime) {
      fireHoldTimer = std::min(fireHoldTimer + time().deltaTime(), maxHoldTime);
      // The share of a full pull, 0.25 after half a second with maxHoldTime 2. It later sets the
      // projectile's force and fuse.
      fireHoldMult = maxHoldTime > 0 ? fireHoldTimer / maxHoldTime : 1;
    }
    // The flags set inside keep the animation and sound from restarting while the button stays
    // down. releaseAnimState stays set until the release has been dealt with, so a new pull cannot
    // start over an unfinished one.
    if (!pullAnimState && !releaseAnimState) {
      trigger(WeaponMeshAnim, "Pull");
      if (tpWeaponAnimType == 6) {
        trigger(PlayerModelAnim, "BowPull");
        if (!m.prone) trigger(tpBowAnim, "BowPull");
      }
      if (doCamPullAnim1) {
        if (auto* a = CameraAnim.get()) a->speed = CamPullAnim1speed;
        trigger(CameraAnim, "CamMeleeSwingRight");
      }
      if (doCamPullAnim2) {
        if (auto* a = CameraAnim.get()) a->speed = CamPullAnim2speed;
        trigger(CameraAnim, "CamSwitch");
      }
      playOther(pullSnd);
      pullTimer = now;
      pullAnimState = releaseAnimState = fireOnReleaseState = true;
      doReleaseFire = false;
    }
    if (isGrenade && inv.pullGrenadeState && !in.grenadeHold) c.setPullGrenadeState(false);
  } else if (fireOnReleaseState) {
    // Letting go early does not skip the draw: with pullTimer 10 and pullTime 0.6, a button
    // released at 10.2 looses after 10.6, because fireOnReleaseState stays set until then.
    if (now > pullTimer + pullTime && now > startTime + readyTimeAmt) {
      pullAnimState = false;
      releaseTimer = now;
      if (!(doReload && c.reloading())) {
        trigger(WeaponMeshAnim, "Fire");
        if (tpWeaponAnimType == 7) trigger(PlayerModelAnim, "Throw");
        trigger(tpBowAnim, "Release");
        if (doCamReleaseAnim1) {
          if (auto* a = CameraAnim.get()) a->speed = CamReleaseAnim1speed;
          trigger(CameraAnim, "CamMeleeSwingRight");
        }
        if (doCamReleaseAnim2) {
          if (auto* a = CameraAnim.get()) a->speed = CamReleaseAnim2speed;
          trigger(CameraAnim, "CamSwitch");
        }
      }
      fireOnReleaseState = false;
    }
  }
  // The shot falls due releaseTime after the release animation began. A reload under way drops it,
  // but the flag is cleared all the same so that the next pull can start.
  if (!fireOnReleaseState && now > releaseTimer + releaseTime) {
    if (releaseAnimState) {
      if (!(doReload && c.reloading())) {
        doReleaseFire = true;
        if (auto* o = otherfx.get()) o->Stop();
      }
      releaseAnimState = false;
    }
    if (inv.offhandThrowActive && isGrenade) c.setGrenadeThrownState(true);
  }
}

void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
  // Read before the flags are cleared, since afterwards nothing would tell whether a pull was
  // running.
  bool pullUnderWay = fireOnReleaseState || pullAnimState || releaseAnimState;
  fireOnReleaseState = pullAnimState = releaseAnimState = false;
  fireHoldTimer = fireHoldMult = 0;
  // A cancelled pull owes no shot.
  doReleaseFire = false;
  // Only a pull's own sound is cut; other sounds of the weapon play on.
  if (pullUnderWay)
    if (auto* o = otherfx.get()) o->Stop();
  if (neutralAnim && weaponNumber != 0) trigger(WeaponMeshAnim, "Neutral");
}

// ---- [kick] ---------------------------------------------------------------------------------

void WeaponBehavior::WeaponKick() {
  WeaponContext& c = *ctx();
  WeaponCameraView cam = c.camera();
  if (cam.thirdPerson) return;
  WeaponMotorView m = c.motor();
  bool melee = meleeSwingDelay != 0;
  // Zoomed or prone, the kick is as set. Otherwise up and side grow by 1.75, or 2.75 when crouched
  // and moving, while the roll is halved.
  if ((c.player().zoomed || m.prone) && !melee) {
    kickUpAmt = kickUp;
    kickSideAmt = kickSide;
    kickRollAmt = kickRoll;
  } else {
    kickRollAmt = kickRoll * 0.5f;
    float f = (m.crouched && (horizontal != 0 || vertical != 0)) ? 2.75f : 1.75f;
    kickUpAmt = kickUp * f;
    kickSideAmt = kickSide * f;
  }
  // Sideways the kick may go either way, while upwards it has a floor: kickUpAmt 2 gives between 3
  // and 4.
  float side = random().range(-2 * kickSideAmt, 2 * kickSideAmt);
  float up = random().range(1.5f * kickUpAmt, 2 * kickUpAmt);
  if (!cam.dzAiming) {
    float r = random().value();
    // The roll goes either way but by at least half of kickRollAmt, so the middle values that
    // would hardly show are left out.
    float roll = r > 0.5f ? random().range(0.5f * kickRollAmt, kickRollAmt) : random().range(-kickRollAmt, -0.5f * kickRollAmt);
    randZkick = 1.5f * roll;
  }
  // The camera's rotation is rebuilt from the view each frame, so the
  // kick's tenth of the way towards (pitch - up, yaw - side) goes in as a
  // view offset that the view control eases back out.
  if (auto* camera = Camera::main(runtime())) {
    Vec3 a = camera->object().localEulerAngles();
    kickRotation = Quat::euler(a.x - up, a.y - side, a.z);
  }
  c.addViewRecoil(-side * 0.1f, up * 0.1f);
  if (useViewClimb && !cam.dzAiming) {
    // The climb adds to the kick and grows over a string like the spread, while prone holds its
    // factor at 0.5. With up 4 and viewClimbUp 1, climbY is 0.5 without useRecoilIncrease, and 0.1
    // with it at the starting factor of 1.2.
    float g = 1.2f;
    if (useRecoilIncrease) {
      if (m.prone) g = 0.5f;
      else if (bulletsJustFired > shotsBeforeRecoil)
        g = std::pow(float(bulletsJustFired - shotsBeforeRecoil + 1), 1.2f / viewKickIncrease);
    }
    float climbY = 0, climbX = 0;
    if (viewClimbUp > 0) climbY = up * 0.125f * viewClimbUp * (useRecoilIncrease ? g / 6 : 1.0f);
    // viewClimbSide scales the random side kick, while viewClimbRight is a steady drift to one
    // side.
    if (viewClimbSide > 0 || viewClimbRight > 0)
      climbX = (side * 0.25f * viewClimbSide + viewClimbRight) * (useRecoilIncrease ? g * 0.5f : 1.0f);
    c.addViewRecoil(climbX, climbY);
  }
}

// ---- look direction and shot origin (each frame) ----------------------------------------------

void WeaponBehavior::updateLookDirection() {
  // The parent's forward is preferred, so turns of the weapon object itself leave the look alone.
  // A degenerate forward gives zero, which meleeCast and the tracers add to the spray.
  SceneObject* parent = object().parent();
  Vec3 f = parent ? parent->forward() : object().forward();
  weaponLookDirection = f.magnitude() > 1e-5f ? f.normalized() : Vec3::zero();
  if (auto* cam = Camera::main(runtime())) weaponRayOrigin = cam->object().position();
}

void WeaponBehavior::updateShotOrigin() {
  // Without a shotOrigin the point lies shotOriginDist behind the muzzle flash; with neither
  // object, origin keeps its last value.
  if (auto* so = shotOrigin.get()) origin = so->position();
  else if (auto* mf = muzzleFlash.get()) origin = mf->position() - mf->forward() * shotOriginDist;
}

}  // namespace game
