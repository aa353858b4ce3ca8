/*
 * Answers shots and blows with pooled effect objects and sounds, chosen by the tag of the collider
 * that was hit. ImpactEffects, BulletMarks and BulletTracers work independently and share the
 * spawn helper. The spawned objects look after themselves: ImpactBurst fires its particles when
 * enabled, and ImpactMark ages until it goes back to the pool.
 */
#include "player/WeaponEffects.h"

#include <algorithm>

#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/ObjectPool.h"
#include "audio/AudioHooks.h"

namespace game {

using namespace eng;

ENG_COMPONENT(WeaponEffects) {
  t.field("impactPoolIndex", &WeaponEffects::impactPoolIndex, "pool of impact puffs; 0 = none")
      .field("fleshImpactPoolIndex", &WeaponEffects::fleshImpactPoolIndex, "pool for \"Flesh\"; 0 = none")
      .field("waterImpactPoolIndex", &WeaponEffects::waterImpactPoolIndex, "pool for \"Water\"; 0 = none")
      .field("markPoolIndex", &WeaponEffects::markPoolIndex, "pool of bullet marks; 0 = none")
      .field("tracerPoolIndex", &WeaponEffects::tracerPoolIndex, "pool of tracers; 0 = none")
      .field("impactSound", &WeaponEffects::impactSound)
      .field("fleshImpactSound", &WeaponEffects::fleshImpactSound)
      .field("meleeImpactSound", &WeaponEffects::meleeImpactSound)
      .field("waterImpactSound", &WeaponEffects::waterImpactSound)
      .field("impactVolume", &WeaponEffects::impactVolume);
}

namespace {
// Returns null for index 0, for negative indices and when there is no ObjectPool, so callers must
// cope with getting no object.
SceneObject* spawn(int pool, Vec3 at, Quat rot) {
  if (pool <= 0) return nullptr;
  if (auto* p = ObjectPool::instance()) return p->SpawnPooledObj(pool, at, rot);
  return nullptr;
}
}  // namespace

void WeaponEffects::ImpactEffects(Collider* hitcol, Vec3 hitPoint, bool fromNpc, bool meleeAttack, Vec3 rayNormal) {
  ++impacts;
  lastImpactPoint = hitPoint;
  // A null collider counts as a plain surface.
  bool flesh = hitcol && hitcol->object().compareTag("Flesh");
  bool water = hitcol && hitcol->object().compareTag("Water");
  // A zero normal gives no direction to look along, so the effect faces up instead.
  Quat facing = Quat::lookRotation(rayNormal.sqrMagnitude() > 0 ? rayNormal : Vec3::up());
  // Water is tested before flesh, and flesh before the default. A melee hit changes only the sound
  // below, not the puff.
  spawn(water ? waterImpactPoolIndex : (flesh ? fleshImpactPoolIndex : impactPoolIndex), hitPoint, facing);
  const std::string& clip = water ? waterImpactSound : (flesh ? fleshImpactSound : (meleeAttack ? meleeImpactSound : impactSound));
  // NPC shots far away are quieter for the player than his own.
  playSound(runtime(), {.clip = clip, .position = hitPoint, .volume = impactVolume * (fromNpc ? 0.7f : 1.0f),
                        .spatialBlend = 1, .source = "impact"});
}

void WeaponEffects::BulletMarks(const RaycastHit& hit, bool meleeAttack) {
  if (!hit.collider || meleeAttack) return;
  if (hit.collider->object().compareTag("Flesh") || hit.collider->object().compareTag("Water")) return;
  // Counts marks that were due, even if no pool is set and nothing is spawned.
  ++marks;
  // The small offset along the normal lifts the mark off the surface, where two coplanar faces
  // would flicker.
  if (auto* mark = spawn(markPoolIndex, hit.point + hit.normal * 0.005f, Quat::lookRotation(hit.normal)))
    mark->setParent(&hit.collider->object(), true);  // moves with what it is on
}

void WeaponEffects::BulletTracers(Vec3 direction, Vec3 position, float tracerDist, float tracerDistSwim, bool isPlayer) {
  (void)isPlayer;
  ++tracers;
  // The swim distance is used only when tracerDist is zero or negative.
  float len = tracerDist > 0 ? tracerDist : tracerDistSwim;
  lastTracerEnd = position + direction.normalized() * len;
  spawn(tracerPoolIndex, position, Quat::lookRotation(direction.sqrMagnitude() > 0 ? direction : Vec3::forward()));
}

ENG_COMPONENT(ImpactBurst) {
  t.field("count", &ImpactBurst::count, "particles per emitter and spawn").range(0, 1000);
}

// The count applies to each system: an effect with three emitters throws 36 particles at the
// default of 12.
void ImpactBurst::onEnable() {
  for (ParticleSystem* p : object().getComponentsInChildren<ParticleSystem>()) {
    p->Clear();
    p->emit(count);
  }
}

ENG_COMPONENT(ImpactMark) {
  t.field("lifeTime", &ImpactMark::lifeTime, "[s]").field("fadeTime", &ImpactMark::fadeTime, "[s]");
}

void ImpactMark::onEnable() {
  // Pooled marks are used again, so age and opacity start over on every enable; an old spawnTime
  // would expire the mark at once.
  spawnTime = time().time();
  alpha = 1;
}

void ImpactMark::update() {
  float age = time().time() - spawnTime;
  float fadeStart = lifeTime - fadeTime;
  // With a life of 20 s and a fade of 2 s, the fade starts at 18 and alpha is 0.5 at 19. The lower
  // bound on the divisor avoids dividing by zero when fadeTime is 0.
  alpha = age <= fadeStart ? 1.0f : std::max(0.0f, 1 - (age - fadeStart) / std::max(fadeTime, 1e-3f));
  if (age < lifeTime) return;
  // If there is no pool, or it does not take the object back, the mark is just switched off.
  if (auto* pool = ObjectPool::instance(); pool && pool->ReturnToPool(&object())) return;
  object().setActive(false);
}

}  // namespace game
