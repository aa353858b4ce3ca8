#pragma once
// Impact effects, bullet marks and tracers for the player's and the NPCs'
// shots. Each spawns its pooled effect object (when a pool is set) and
// plays the surface's sound; counts are kept for tests and the debug view.
#include <cstdint>
#include <string>

#include "platform/math/Vec3.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class Collider;
struct RaycastHit;
}

namespace game {

class WeaponEffects : public eng::SceneComponent {
 public:
  int impactPoolIndex = 0;       // ObjectPool index of the impact puff; 0 = none
  int fleshImpactPoolIndex = 0;  // for "Flesh" surfaces
  int waterImpactPoolIndex = 0;  // for "Water" surfaces; 0 = none (no sparks off water)
  int markPoolIndex = 0;         // bullet mark decals
  int tracerPoolIndex = 0;
  std::string impactSound, fleshImpactSound, meleeImpactSound, waterImpactSound;  // clip names
  float impactVolume = 0.8f;

  // Counts since the level started.
  int impacts = 0, marks = 0, tracers = 0;
  eng::Vec3 lastImpactPoint, lastTracerEnd;

  void ImpactEffects(eng::Collider* hitcol, eng::Vec3 hitPoint, bool fromNpc, bool meleeAttack, eng::Vec3 rayNormal);
  void BulletMarks(const eng::RaycastHit& hit, bool meleeAttack);
  void BulletTracers(eng::Vec3 direction, eng::Vec3 position, float tracerDist, float tracerDistSwim, bool isPlayer);
};

// A pooled impact effect's spray (sparks, blood): each time its object is
// spawned, every particle system in it throws `count` particles at once
// from where it now stands; what flew from the last spawn is cleared.
class ImpactBurst : public eng::SceneComponent {
 public:
  int count = 12;  // particles per emitter and spawn [0..1000]

  void onEnable() override;
};

// A bullet mark or scorch left on a surface: it fades and goes back to its
// pool after its life time. Pickups free the marks stuck on them.
class ImpactMark : public eng::SceneComponent {
 public:
  float lifeTime = 20;    // [s]
  float fadeTime = 2;     // last part of the life spent fading [s]
  float alpha = 1;        // drawn opacity
  float spawnTime = 0;

  void onEnable() override;
  void update() override;
};

}  // namespace game
