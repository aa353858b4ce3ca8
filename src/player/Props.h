#pragma once
// Props that take damage from shots (ApplyDamage(damage)):
//   BreakableObject  breaks at zero hit points (swapped for its broken form)
//   ExplosiveObject  explodes at zero: damage in a radius, props too
//   MineExplosion    explodes when stepped on or shot
//   AppleFall        drops from its branch when hit
// and the player's lean collider relay, which passes hits on the leaning
// head to the FPSPlayer.
#include <string>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace eng {
class Collider;
}

namespace game {

class FPSPlayer;

// Damage in a sphere, falling off with distance: the player, NPCs (as an
// explosion; `fromPlayer` when the player set it off) and damageable props,
// which are pushed too; the source object itself is left out.
void explodeAt(eng::Runtime& runtime, eng::Vec3 centre, float radius, float damage, eng::SceneObject* source,
               bool fromPlayer = false);

class BreakableObject : public eng::SceneComponent {
 public:
  float hitPoints = 20;
  eng::PrefabRef brokenObject;   // left in its place; none = just gone
  std::string breakSound;
  bool broken = false;

  void ApplyDamage(float damage);
};

class ExplosiveObject : public eng::SceneComponent {
 public:
  float hitPoints = 10;
  float radius = 7;
  float damage = 200;
  float chainDelay = 0.15f;      // before a neighbour hit by this blast goes off [s]
  std::string explosionSound;
  bool exploded = false;
  bool chainPending = false;     // set off by a neighbour's blast, going off after chainDelay

  void ApplyDamage(float damage);
  // Damage from another explosion: the blast that sets this one off
  // reaches it chainDelay later.
  void ChainDamage(float damage);
  void Explode();

 private:
  eng::Routine ChainExplode();
};

class MineExplosion : public eng::SceneComponent {
 public:
  float radius = 5;
  float damage = 150;
  std::string explosionSound;
  bool exploded = false;

  void ApplyDamage(float damage);
  void Explode();
  void onTriggerEnter(eng::Collider& other) override;
};

class AppleFall : public eng::SceneComponent {
 public:
  bool fallen = false;
  void ApplyDamage(float damage);
};

class LeanColliderDamage : public eng::SceneComponent {
 public:
  eng::Ref<FPSPlayer> FPSPlayerComponent;  // found up the hierarchy when unset
  void ApplyDamage(float damage);
};

}  // namespace game
