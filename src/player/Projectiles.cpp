/*
 * Runs the life of things that leave the player's hands or lie in the world: arrows, grenades,
 * ejected shells and weapon pickups. The first three may be reused through ObjectPool, so each
 * resets its state when it is handed out again and offers itself to the pool when done, with
 * destroying or deactivating as the fallback. A pickup is used once: it gives its weapon and
 * rounds to the inventory, or times out, and is destroyed.
 */
#include "player/Projectiles.h"

#include <algorithm>

#include "ai/LocationDamage.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/FPSPlayer.h"
#include "player/ObjectPool.h"
#include "player/PlayAudioAtPos.h"
#include "player/PlayerWeapons.h"
#include "player/Props.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(ArrowObject) {
  t.field("damageAdd", &ArrowObject::damageAdd, "bonus damage at a full pull")
      .field("baseDamage", &ArrowObject::baseDamage)
      .field("lifeTime", &ArrowObject::lifeTime, "[s]")
      .field("body", &ArrowObject::body)
      .field("boxCollider", &ArrowObject::boxCollider)
      .op("InitializeProjectile", &ArrowObject::InitializeProjectile);
}

ENG_COMPONENT(GrenadeObject) {
  t.field("fuseTimeAmt", &GrenadeObject::fuseTimeAmt, "[s] to detonation")
      .field("radius", &GrenadeObject::radius, "[m]")
      .field("damage", &GrenadeObject::damage, "at the centre")
      .field("explosionSound", &GrenadeObject::explosionSound)
      .op("Explode", &GrenadeObject::Explode);
}

ENG_COMPONENT(ShellEjection) {
  t.field("duration", &ShellEjection::duration, "[s] before the shell goes back")
      .op("InitializeShell", &ShellEjection::InitializeShell);
}

ENG_COMPONENT(WeaponPickup) {
  t.field("weaponNumber", &WeaponPickup::weaponNumber, "weaponOrder slot it gives")
      .field("ammoToAdd", &WeaponPickup::ammoToAdd)
      .field("pickupSound", &WeaponPickup::pickupSound)
      .op("StartSelfDestruct", &WeaponPickup::StartSelfDestruct)
      .op("PickUpItem", &WeaponPickup::PickUpItem);
}

// ---- ArrowObject ----------------------------------------------------------

void ArrowObject::awake() {
  // Fills only references left unset. InitializeProjectile calls this too, so a launch does not
  // depend on awake having run first.
  if (!body) body = object().getComponent<RigidBody>();
  if (!boxCollider) boxCollider = object().getComponent<BoxCollider>();
}

// Undoes what sticking did to the body and the collider, so a reused arrow flies and collides
// again. The tag is reset as well, because an arrow tagged "Usable" never expires in update().
void ArrowObject::InitializeProjectile() {
  awake();
  stuck = falling = false;
  launchTime = time().time();
  if (auto* b = body.get()) b->isKinematic = false;
  if (auto* c = boxCollider.get()) c->isTrigger = false;
  object().setTag("Untagged");
}

void ArrowObject::update() {
  // A launchTime of -16 means no flight is being timed. It is put back before the arrow is handed
  // over, so expiry happens once per launch. Launched at 12 s with a lifeTime of 30, the arrow
  // goes after 42 s.
  if (launchTime > -16 && time().time() > launchTime + lifeTime && !object().compareTag("Usable")) {
    launchTime = -16;
    if (auto* pool = ObjectPool::instance(); pool && pool->ReturnToPool(&object())) return;
    runtime().destroy(&object());
    return;
  }
  // In flight the arrow points along its path.
  if (!stuck && !falling)
    if (auto* b = body.get(); b && !b->isKinematic && b->velocity().sqrMagnitude() > 1)
      object().setRotation(Quat::lookRotation(b->velocity()));
}

void ArrowObject::onCollisionEnter(const Collision& c) {
  // Only the first hit of a flight counts; a stuck or falling arrow deals no damage.
  if (stuck || falling || !c.object) return;
  float dmg = baseDamage + damageAddAmt;
  // A part of an NPC passes the wound on to its character, as a shot does.
  if (auto* part = c.object->getComponent<LocationDamage>()) {
    Vec3 dir = body ? body->velocity() : object().forward();
    // An arrow stopped by the impact has almost no velocity to normalize, so its facing stands in
    // for the direction of the hit.
    if (dir.sqrMagnitude() < 1e-6f) dir = object().forward();
    // Without a known shooter the arrow itself is named as the source of the wound.
    SceneObject* from = shooter ? shooter.get() : &object();
    part->ApplyDamage(dmg, dir.normalized(), from->position(), Ref<SceneObject>(from), true, false);
  }
  // Props and the player take it through their damage operation.
  for (auto& comp : c.object->components()) {
    // Goes through all components, so an object carrying several of these types takes the damage
    // in each of them.
    if (auto* br = dynamic_cast<BreakableObject*>(comp.get())) br->ApplyDamage(dmg);
    else if (auto* ex = dynamic_cast<ExplosiveObject*>(comp.get())) ex->ApplyDamage(dmg);
    else if (auto* mine = dynamic_cast<MineExplosion*>(comp.get())) mine->ApplyDamage(dmg);
    else if (auto* apple = dynamic_cast<AppleFall*>(comp.get())) apple->ApplyDamage(dmg);
  }
  // Stick where it hit; it moves with what it hit.
  stuck = true;
  if (auto* b = body.get()) {
    b->setVelocity(Vec3::zero());
    b->isKinematic = true;
  }
  // As a trigger the stuck arrow no longer pushes against other bodies.
  if (auto* col = boxCollider.get()) col->isTrigger = true;
  object().setParent(c.object, true);
}

// ---- GrenadeObject ----------------------------------------------------------

void GrenadeObject::onEnable() {
  exploded = false;
  armedTime = time().time();
  // A fuse left from an earlier activation must not burn on beside the new one, or it would set
  // the grenade off by its own wait.
  stopRoutine("Fuse");
  startRoutine("Fuse", Fuse());
}

// Armed at 10 s with a fuse of 3, it goes off at 13 s; if the thrower then writes 2, that moves to
// 12 s.
Routine GrenadeObject::Fuse() {
  // The thrower writes fuseTimeAmt just after the pool activates the
  // grenade, so the fuse is read as it burns, not when it is lit.
  co_await waitUntil([this] { return time().time() >= armedTime + fuseTimeAmt; });
  Explode();
}

void GrenadeObject::Explode() {
  // Fuse and direct calls can both arrive here. The flag is set before the blast, so one
  // activation gives one explosion; onEnable clears it for the next throw.
  if (exploded) return;
  exploded = true;
  PlayAudioAtPos::PlayClipAt(runtime(), explosionSound, object().position(), 1, 1, 1, 5, 500);
  explodeAt(runtime(), object().position(), radius, damage, &object(), true);
  // A pooled grenade goes back for the next throw.
  if (auto* pool = ObjectPool::instance(); pool && pool->ReturnToPool(&object())) return;
  runtime().destroy(&object());
}

// ---- ShellEjection ----------------------------------------------------------

void ShellEjection::InitializeShell() {
  // An expiry still waiting from the shell's last use would send it back too early.
  stopAllRoutines();
  // The weapon's values replace the shell's own, which serve only when no weapon is set.
  if (auto* w = WeaponBehaviorComponent.get()) {
    rotateUp = w->shellRotateUp;
    rotateSide = w->shellRotateSide;
    duration = w->shellDuration;
    poolIndex = w->shellRBPoolIndex;
  }
  if (!rigidBody) rigidBody = object().getComponent<RigidBody>();
  // A rotateUp and rotateSide of 0.25 give an angular velocity of 10 about both x and y.
  if (auto* b = rigidBody.get()) b->setAngularVelocity(Vec3{rotateUp, rotateSide, 0} * 40.0f);
  startRoutine("Expire", Expire());
}

Routine ShellEjection::Expire() {
  co_await waitSeconds(float(duration));
  if (auto* pool = ObjectPool::instance(); pool && pool->ReturnToPool(&object())) co_return;
  // A shell the pool does not take is hidden, not destroyed.
  object().setActive(false);
}

// ---- WeaponPickup ------------------------------------------------------------

void WeaponPickup::StartSelfDestruct(float seconds) {
  // A second call restarts the countdown, so the latest time given is the one that holds.
  stopRoutine("SelfDestruct");
  startRoutine("SelfDestruct", SelfDestruct(seconds));
}

Routine WeaponPickup::SelfDestruct(float seconds) {
  co_await waitSeconds(seconds);
  runtime().destroy(&object());
}

void WeaponPickup::PickUpItem(SceneObject* user) {
  (void)user;
  // With no inventory, or no weapon in that slot, the pickup stays where it is.
  PlayerWeapons* inv = runtime().findObjectOfType<PlayerWeapons>(true);
  if (!inv) return;
  WeaponBehavior* w = inv->weaponAt(weaponNumber);
  if (!w) return;
  bool had = w->haveWeapon;
  w->haveWeapon = true;
  // Rounds above maxAmmo are lost: 80 carried plus 30 with a maximum of 90 gives 90. A negative
  // ammoToAdd counts as 0.
  w->ammo = std::min(w->maxAmmo, w->ammo + std::max(0, ammoToAdd));
  PlayAudioAtPos::PlayClipAt(runtime(), pickupSound, object().position(), 0.75f, 1, 1, 1, 500);
  // Only a weapon that is new to the player is drawn; a repeat just adds rounds. haveWeapon has to
  // be set by now, since SelectWeapon turns down a weapon that is not carried.
  if (!had) inv->StartSelect(weaponNumber);
  runtime().destroy(&object());
}

}  // namespace game
