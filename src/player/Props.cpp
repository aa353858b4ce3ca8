/*
 * Turns damage into breaking, exploding and falling, and spreads a blast over the objects inside
 * its radius. ExplosiveObject and MineExplosion both end in Explode, which calls explodeAt; that
 * calls back into the damage methods of the props it reaches, so one blast can set off the next.
 * The flags broken, exploded and fallen are raised before the effects run, so a prop reacts once
 * however often it is hit.
 */
#include "player/Props.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "ai/CharacterDamage.h"
#include "player/FPSPlayer.h"
#include "player/PlayAudioAtPos.h"

namespace game {

using namespace eng;

ENG_COMPONENT(BreakableObject) {
  t.field("hitPoints", &BreakableObject::hitPoints)
      .field("brokenObject", &BreakableObject::brokenObject, "left in its place; none = just gone")
      .field("breakSound", &BreakableObject::breakSound)
      .op("ApplyDamage", &BreakableObject::ApplyDamage);
}
ENG_COMPONENT(ExplosiveObject) {
  t.field("hitPoints", &ExplosiveObject::hitPoints)
      .field("radius", &ExplosiveObject::radius, "[m]")
      .field("damage", &ExplosiveObject::damage, "at the centre")
      .field("chainDelay", &ExplosiveObject::chainDelay, "[s]")
      .field("explosionSound", &ExplosiveObject::explosionSound)
      .op("ApplyDamage", &ExplosiveObject::ApplyDamage)
      .op("Explode", &ExplosiveObject::Explode);
}
ENG_COMPONENT(MineExplosion) {
  t.field("radius", &MineExplosion::radius, "[m]")
      .field("damage", &MineExplosion::damage)
      .field("explosionSound", &MineExplosion::explosionSound)
      .op("ApplyDamage", &MineExplosion::ApplyDamage)
      .op("Explode", &MineExplosion::Explode);
}
ENG_COMPONENT(AppleFall) { t.op("ApplyDamage", &AppleFall::ApplyDamage); }
ENG_COMPONENT(LeanColliderDamage) {
  t.field("FPSPlayerComponent", &LeanColliderDamage::FPSPlayerComponent).op("ApplyDamage", &LeanColliderDamage::ApplyDamage);
}

void explodeAt(Runtime& rt, Vec3 centre, float radius, float damage, SceneObject* source, bool fromPlayer) {
  // Written as a negated test so that a NaN radius is refused along with zero and negative ones;
  // the falloff below divides by it.
  if (!(radius > 0)) return;
  std::vector<Ref<SceneObject>> hitObjects;
  for (Collider* c : physics(rt).overlapSphere(centre, radius)) {
    SceneObject* o = &c->object();
    // Keeps a blast from damaging the object that made it, child colliders included. A null source
    // leaves nothing out.
    if (source && (o == source || o->isChildOf(source))) continue;
    // Once per object, however many colliders it has.
    SceneObject* owner = o;
    // The player and NPCs may carry colliders on child objects, so these are traced up to the
    // object that holds the component. For other objects the collider's own object is taken, and
    // prop components are looked up on that object alone.
    if (auto* fps = o->getComponentInParent<FPSPlayer>()) owner = &fps->object();
    else if (auto* npc = o->getComponentInParent<CharacterDamage>()) owner = &npc->object();
    bool seen = false;
    for (auto& r : hitObjects) seen = seen || r.get() == owner;
    if (seen) continue;
    hitObjects.emplace_back(owner);
  }
  // Damage is dealt in a second pass because it can destroy objects or start a nested explodeAt.
  // The handle is tested again for each entry, as an earlier one may have removed its object.
  for (auto& r : hitObjects) {
    SceneObject* o = r.get();
    if (!o) continue;
    float d = Vec3::distance(o->position(), centre);
    // Linear falloff: damage 200 and radius 7 give 100 at 3.5 m and nothing from 7 m on. The
    // distance runs to the object's position, not to its nearest surface, so a large object can
    // touch the sphere and still take no damage.
    float amount = damage * std::fmax(0.0f, 1 - d / radius);
    if (amount <= 0) continue;
    if (auto* fps = o->getComponent<FPSPlayer>()) {
      fps->ApplyDamage(amount, nullptr, false);
      continue;
    }
    if (auto* npc = o->getComponent<CharacterDamage>()) {
      Vec3 dir = (o->position() - centre).normalized();
      npc->ApplyDamage(amount, dir, centre, Ref<SceneObject>(source), fromPlayer, true);
      continue;
    }
    // These tests are not exclusive: an object with several of these components gets the damage in
    // each. Explosives take it through ChainDamage, so that they can go off after a delay.
    if (auto* b = o->getComponent<BreakableObject>()) b->ApplyDamage(amount);
    if (auto* e = o->getComponent<ExplosiveObject>()) e->ChainDamage(amount);
    if (auto* m = o->getComponent<MineExplosion>()) m->ApplyDamage(amount);
    if (auto* a = o->getComponent<AppleFall>()) a->ApplyDamage(amount);
    // AppleFall has just cleared isKinematic on its body, so an apple is released and pushed by
    // the same blast. An amount of 100 gives an impulse of 10.
    if (auto* body = o->getComponent<RigidBody>(); body && !body->isKinematic)
      body->AddForce((o->position() - centre).normalized() * amount * 0.1f, ForceMode::Impulse);
  }
}

void BreakableObject::ApplyDamage(float damage) {
  // A NaN would make hitPoints NaN, which fails the "> 0" test below and would break the object at
  // once.
  if (broken || !std::isfinite(damage)) return;
  hitPoints -= damage;
  if (hitPoints > 0) return;
  broken = true;
  PlayAudioAtPos::PlayClipAt(runtime(), breakSound, object().position(), 1, 1, 1, 1, 100);
  if (brokenObject) runtime().instantiate(brokenObject, object().position(), object().rotation());
  runtime().destroy(&object());
}

void ExplosiveObject::ApplyDamage(float damage) {
  // A NaN in hitPoints would never compare as <= 0, and the object could no longer be set off by
  // damage. A pending chain does not block this path: a direct hit during the wait still explodes
  // it at once.
  if (exploded || !std::isfinite(damage)) return;
  hitPoints -= damage;
  if (hitPoints <= 0) Explode();
}

void ExplosiveObject::ChainDamage(float damage) {
  if (exploded || chainPending || !std::isfinite(damage)) return;
  hitPoints -= damage;
  if (hitPoints > 0) return;
  // With a zero, negative or NaN delay the explosion runs right here, nested inside the
  // neighbour's explodeAt loop.
  if (!(chainDelay > 0)) {
    Explode();
    return;
  }
  chainPending = true;
  startRoutine("ChainExplode", ChainExplode());
}

// A direct hit may have set the object off during the wait; Explode then returns at its first
// test.
Routine ExplosiveObject::ChainExplode() {
  co_await waitSeconds(chainDelay);
  chainPending = false;
  Explode();
}

void ExplosiveObject::Explode() {
  if (exploded) return;
  // Must be set before explodeAt: two explosives in reach of each other with no chain delay would
  // otherwise call each other without end.
  exploded = true;
  PlayAudioAtPos::PlayClipAt(runtime(), explosionSound, object().position(), 1, 1, 1, 5, 500);
  explodeAt(runtime(), object().position(), radius, damage, &object());
  runtime().destroy(&object());
}

void MineExplosion::ApplyDamage(float damage) {
  // There are no hit points to wear down, so the smallest positive damage is enough. Another blast
  // sets the mine off inside its own loop, without a delay.
  if (damage > 0) Explode();
}

void MineExplosion::Explode() {
  if (exploded) return;
  exploded = true;
  PlayAudioAtPos::PlayClipAt(runtime(), explosionSound, object().position(), 1, 1, 1, 5, 500);
  explodeAt(runtime(), object().position(), radius, damage, &object());
  runtime().destroy(&object());
}

void MineExplosion::onTriggerEnter(Collider& other) {
  // The component search also accepts colliders on untagged child objects of the player.
  if (other.object().compareTag("Player") || other.object().getComponentInParent<FPSPlayer>()) Explode();
}

void AppleFall::ApplyDamage(float /*damage*/) {
  // The amount plays no part; even a hit of zero damage releases the apple.
  if (fallen) return;
  fallen = true;
  if (auto* b = object().getComponent<RigidBody>()) {
    b->isKinematic = false;
    b->useGravity = true;
    b->wakeUp();
  }
}

void LeanColliderDamage::ApplyDamage(float damage) {
  // Looked up at the first hit if the scene set none, then kept for later hits.
  if (!FPSPlayerComponent) FPSPlayerComponent = object().getComponentInParent<FPSPlayer>();
  if (auto* p = FPSPlayerComponent.get()) p->ApplyDamage(damage, nullptr, false);
  else log::warning("{}: lean collider hit, but no FPSPlayer above it; the damage is lost", object().name());
}

}  // namespace game
