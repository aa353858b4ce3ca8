/*
 * Answers what NPC code asks about the player and passes NPC actions on to the components that
 * carry them out. The calls that need the player's roles run link() first, which fills empty links
 * through the main camera, or by a scene search for the effects, and then use what was found. A
 * missing role leaves its part of the snapshot at the defaults or turns the action into nothing.
 * Damage and pickup calls need no links: they act on the object they are handed.
 */
#include "player/PlayerViewPublisher.h"

#include <memory>

#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/ObjectPool.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/Pickups.h"
#include "player/Projectiles.h"
#include "player/Props.h"
#include "player/WeaponEffects.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

PlayerViewPublisher& PlayerViewPublisher::install(Runtime& runtime) {
  // The cast also fails for a PlayerViewService of another kind, which is then replaced by a new
  // publisher. The local shared pointer ends with this function, so the returned reference relies
  // on the runtime keeping its own.
  if (auto* existing = dynamic_cast<PlayerViewPublisher*>(runtime.service<PlayerViewService>())) return *existing;
  auto p = std::make_shared<PlayerViewPublisher>(runtime);
  runtime.setService<PlayerViewService>(p);
  return *p;
}

void PlayerViewPublisher::link() {
  const bool complete = playerObj && motor && weapons && fpsPlayer && effects;
  if (complete || linkedFrame_ == runtime_.frame()) return;
  linkedFrame_ = runtime_.frame();
  // A level without some role (no weapons, say) would search every frame:
  // search again only when components were made or the camera changed.
  Camera* cam = Camera::main(runtime_);
  const uint64_t made = runtime_.componentsMade();
  // A link that died since the last search also starts a new one. With only the weapons missing,
  // this count and linkedMissing_ are both 1 and the search is skipped; if the motor dies too, the
  // count becomes 2 and it runs.
  const uint64_t lost = uint64_t(!playerObj) + !motor + !weapons + !fpsPlayer + !effects;
  if (made == linkedComponents_ && cam == linkedCamera_ && lost == linkedMissing_) return;
  linkedComponents_ = made;
  linkedCamera_ = cam;
  CameraControl* cc = nullptr;
  if (cam) cc = cam->object().getComponent<CameraControl>();
  // The player comes first because the motor and FPSPlayer are looked up on it. Links that are
  // already set, given or found, are kept.
  if (!playerObj && cc) playerObj = cc->playerObj;
  if (SceneObject* p = playerObj.get()) {
    if (!motor) motor = p->getComponent<PlayerMotor>();
    if (!fpsPlayer) fpsPlayer = p->getComponent<FPSPlayer>();
  }
  if (!weapons && cc && cc->weaponObj) weapons = cc->weaponObj->getComponentInChildren<PlayerWeapons>(true);
  if (!effects) effects = runtime_.findObjectOfType<WeaponEffects>(true);
  // Counted again after the search, so the next call compares with what this search left: five
  // missing and all but the weapons found stores 1.
  linkedMissing_ = uint64_t(!playerObj) + !motor + !weapons + !fpsPlayer + !effects;
}

PlayerView PlayerViewPublisher::view() {
  link();
  PlayerView v;
  v.body = playerObj.get();
  if (!v.body) return v;
  if (PlayerMotor* m = motor.get()) {
    v.lean = m->leanObj.get();
    v.leanCol = m->leanCol.get();
    v.leanAmount = m->leanAmt;
    v.capsule = m->capsule.get();
    v.crouched = m->crouched;
    v.prone = m->prone;
    v.dropTime = m->dropTime;
  }
  if (CharacterController* c = v.capsule) {
    const Vec3 feet = c->feetPosition();
    v.capsuleHeight = c->height;
    // Half the capsule's height, so the point sinks with the stance: 0.9 m above the feet for a
    // 1.8 m capsule, 0.5 m for a 1.0 m one.
    v.aimPoint = feet + Vec3::up() * (c->height * 0.5f);
    v.topPoint = feet + Vec3::up() * c->height;
  } else {
    // Without a capsule both points fall back to the body's position, and capsuleHeight keeps its
    // default.
    v.aimPoint = v.topPoint = v.body->position();
  }
  if (PlayerWeapons* w = weapons.get()) {
    if (WeaponBehavior* cur = w->CurrentWeaponBehaviorComponent.get()) {
      v.shotTime = cur->shootStartTime;
      v.shotSilent = cur->silentShots;
      v.meleeSwing = cur->meleeSwingDelay > 0 || cur->meleeActive;
    }
  }
  return v;
}

void PlayerViewPublisher::damage(float amount, SceneObject* attacker, bool isMeleeAttack, Collider* struck) {
  if (!struck) return;
  // The components are looked for on the struck collider's own object, not on its parents. The
  // relay is given the amount alone; attacker and melee flag stop here.
  if (auto* fps = struck->object().getComponent<FPSPlayer>()) fps->ApplyDamage(amount, attacker, isMeleeAttack);
  if (auto* relay = struck->object().getComponent<LeanColliderDamage>()) relay->ApplyDamage(amount);
}

void PlayerViewPublisher::damageProp(SceneObject* prop, float amount) {
  // The checks are independent: a prop with two of these components passes the full amount to
  // both.
  if (!prop) return;
  if (auto* p = prop->getComponent<AppleFall>()) p->ApplyDamage(amount);
  if (auto* p = prop->getComponent<BreakableObject>()) p->ApplyDamage(amount);
  if (auto* p = prop->getComponent<ExplosiveObject>()) p->ApplyDamage(amount);
  if (auto* p = prop->getComponent<MineExplosion>()) p->ApplyDamage(amount);
}

// The game:: qualifier selects the free function. The bare name would find this member and call
// itself without end.
void PlayerViewPublisher::freeStuckObjects(SceneObject& body) { game::freeStuckObjects(body); }

void PlayerViewPublisher::pickupSelfDestruct(SceneObject& pickup, float seconds) {
  if (auto* p = pickup.getComponent<WeaponPickup>()) p->StartSelfDestruct(seconds);
}

void PlayerViewPublisher::bulletTime(float seconds) {
  link();
  if (FPSPlayer* fps = fpsPlayer.get()) fps->StartBulletTime(seconds);
}

void PlayerViewPublisher::impactEffects(Collider* hit, Vec3 point, bool fromNpc, bool isMeleeAttack, Vec3 normal) {
  link();
  if (WeaponEffects* e = effects.get()) e->ImpactEffects(hit, point, fromNpc, isMeleeAttack, normal);
}

bool PlayerViewPublisher::hasImpactEffects() {
  link();
  return effects.get() != nullptr;
}

bool PlayerViewPublisher::repairPool(int objRegIndex) {
  ObjectPool* pool = ObjectPool::instance();
  if (!pool) return false;
  pool->RepairPool(objRegIndex);
  // True means that a pool exists and was asked, not that the index was found in it.
  return true;
}

void PlayerViewPublisher::bulletTracer(Vec3 direction, Vec3 origin, float tracerDist, float tracerDistSwim,
                                       bool isPlayer) {
  link();
  if (WeaponEffects* e = effects.get()) e->BulletTracers(direction, origin, tracerDist, tracerDistSwim, isPlayer);
}

}  // namespace game
