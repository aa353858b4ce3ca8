/*
 * Handles the use of ammunition and health pickups. Each PickUpItem checks that the taker has
 * room, adds the amount, plays a sound and, if removeOnUse is set, removes the pickup; a taker who
 * is full gets the other sound and the pickup stays. freeStuckObjects has to run before the
 * removal, because attached children would go with their parent. The used flag blocks a second
 * use, and for ammunition onEnable clears it.
 */
#include "player/Pickups.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/ObjectPool.h"
#include "player/PlayAudioAtPos.h"
#include "player/PlayerWeapons.h"
#include "player/Projectiles.h"
#include "player/UseFocus.h"
#include "player/WeaponEffects.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(AmmoPickup) {
  t.field("weaponNumber", &AmmoPickup::weaponNumber, "weaponOrder index it feeds")
      .field("ammoToAdd", &AmmoPickup::ammoToAdd, "rounds [>= 0]")
      .field("removeOnUse", &AmmoPickup::removeOnUse)
      .field("objectPoolIndex", &AmmoPickup::objectPoolIndex, "pool it returns to; 0 = destroyed")
      .field("pickupSound", &AmmoPickup::pickupSound)
      .field("fullSound", &AmmoPickup::fullSound)
      .op("PickUpItem", &AmmoPickup::PickUpItem);
}

ENG_COMPONENT(HealthPickup) {
  t.field("healthToAdd", &HealthPickup::healthToAdd, "hit points")
      .field("removeOnUse", &HealthPickup::removeOnUse)
      .field("pickupSound", &HealthPickup::pickupSound)
      .field("fullSound", &HealthPickup::fullSound)
      .op("PickUpItem", &HealthPickup::PickUpItem);
}

namespace {

// Prefers the inventory on the main camera's rig and searches the whole scene only when that rig
// or its weapon object is missing.
PlayerWeapons* inventory(Runtime& rt) {
  if (auto* cam = Camera::main(rt))
    if (auto* cc = cam->object().getComponent<CameraControl>(); cc && cc->weaponObj)
      return cc->weaponObj->getComponentInChildren<PlayerWeapons>(true);
  return rt.findObjectOfType<PlayerWeapons>(true);
}

void pickupSoundAt(SceneComponent& c, const std::string& clip) {
  // Volume 0.75, fully spatial, normal pitch, with minimum distance 1 and maximum distance 500.
  PlayAudioAtPos::PlayClipAt(c.runtime(), clip, c.object().position(), 0.75f, 1, 1, 1, 500);
}

}  // namespace

void freeStuckObjects(SceneObject& o) {
  for (auto* mark : o.getComponentsInChildren<ImpactMark>(true)) {
    // A mark on the root itself is not something stuck to it, so it is left alone.
    if (&mark->object() == &o) continue;
    mark->object().setParent(nullptr, true);
    mark->object().setActive(false);
  }
  for (auto* arrow : o.getComponentsInChildren<ArrowObject>(true)) {
    if (&arrow->object() == &o) continue;
    SceneObject& a = arrow->object();
    a.setParent(nullptr, true);
    // Turning off the kinematic flag lets physics move the arrow again, and a collider that is no
    // trigger lets it come to rest on surfaces.
    if (auto* b = arrow->body.get()) b->isKinematic = false;
    if (auto* c = arrow->boxCollider.get()) c->isTrigger = false;
    a.setTag("Usable");
    arrow->falling = true;
    arrow->stuck = false;
  }
}

// A pooled pickup comes back as a fresh one each time the pool hands it out.
void AmmoPickup::onEnable() { used = false; }

void AmmoPickup::PickUpItem(SceneObject* /*user*/) {
  if (used) return;
  PlayerWeapons* inv = inventory(runtime());
  if (!inv) {
    log::warning("{}: ammunition pickup found no PlayerWeapons; nothing taken", object().name());
    return;
  }
  WeaponBehavior* w = inv->weaponAt(weaponNumber);
  if (!w) return;  // logged by the inventory: the pickup stays for a fixed scene
  if (w->ammo < w->maxAmmo) {
    // What exceeds the maximum is lost: 25 rounds plus 10 with a maximum of 30 gives 30. A
    // negative ammoToAdd counts as 0.
    w->ammo = std::clamp(w->ammo + std::max(0, ammoToAdd), 0, w->maxAmmo);
    pickupSoundAt(*this, pickupSound);
    if (auto* focus = UseFocus::of(runtime())) focus->notePickedUp(object(), time().now());
    // Thrown weapons are carried as their ammunition.
    if (!w->doReload && !w->nonReloadWeapon && !w->haveWeapon) {
      w->haveWeapon = true;
      // A selection already running is stopped first, so two never compete over the drawn weapon.
      inv->stopRoutine("SelectWeapon");
      inv->startRoutine("SelectWeapon", inv->SelectWeapon(weaponNumber, false, false));
    }
    if (removeOnUse) {
      used = true;
      freeStuckObjects(object());
      ObjectPool* pool = ObjectPool::instance();
      // A pooled pickup goes back to its pool, or is only deactivated when no pool takes it. Index
      // 0 means it is destroyed.
      if (objectPoolIndex != 0 && pool && pool->ReturnToPool(&object())) {
        // back in its pool
      } else if (objectPoolIndex != 0) {
        object().setActive(false);
      } else {
        runtime().destroy(&object());
      }
    }
  } else {
    pickupSoundAt(*this, fullSound);
  }
  inv->CheckGrenadeButton();
  // A weapon that shares ammunition holds its own copy of the count, so the drawn one is brought
  // in line with the weapon it shares with.
  if (auto* cur = inv->CurrentWeaponBehaviorComponent.get(); cur && cur->SharedAmmo)
    if (auto* shared = inv->weaponAt(cur->WeaponIndexIfShared)) cur->ammo = shared->ammo;
}

// Only a user with an FPSPlayer on the same object can be healed.
void HealthPickup::PickUpItem(SceneObject* user) {
  if (used) return;
  FPSPlayer* p = user ? user->getComponent<FPSPlayer>() : nullptr;
  if (!p) {
    log::warning("{}: health pickup used by \"{}\", which has no FPSPlayer; nothing taken", object().name(),
                 user ? user->name() : std::string("nobody"));
    return;
  }
  // The dead cannot be healed, so the pickup stays for after a revive.
  if (p->dead()) return;
  // At full health nothing is taken and only the other sound plays.
  if (p->hitPoints < p->maximumHitPoints) {
    p->HealPlayer(healthToAdd, false);
    pickupSoundAt(*this, pickupSound);
    if (auto* focus = UseFocus::of(runtime())) focus->notePickedUp(object(), time().now());
    if (removeOnUse) {
      // Set before the removal, so a further call on this object does nothing.
      used = true;
      freeStuckObjects(object());
      runtime().destroy(&object());
    }
  } else {
    pickupSoundAt(*this, fullSound);
  }
}

}  // namespace game
