#pragma once
// A body-part relay on an NPC's collider (layer 13, tag "Flesh"), usually
// with the limb's rigid body: hits on the part reach the NPC's
// CharacterDamage through it, the player's scaled by damageMultiplier; a
// part with a head-shot clip is a head.
#include <string>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

class AI;

class LocationDamage : public eng::SceneComponent {
 public:
  // ---- settings ------------------------------------------------------------
  eng::Ref<AI> AIComponent;        // the NPC this part belongs to
  float damageMultiplier = 1;      // factor on the player's damage on this part
  float damageForce = 2.75f;       // push factor passed on with each hit
  std::string headShot;            // head-shot clip; its presence makes this part a head
  float sloMoKillChance = 0;       // chance of bullet time at a head-shot kill [0..1]
  float sloMoTime = 0.9f;          // [s]

  // ---- working state -----------------------------------------------------------
  bool headShotState = false;      // the head-shot effects have played
  eng::Ref<eng::SceneObject> myTransform;
  eng::Ref<eng::RigidBody> thisPhysicsBody;  // passed on as the hit body

  void ApplyDamage(float damage, eng::Vec3 attackDir, eng::Vec3 attackerPos, eng::Ref<eng::SceneObject> attacker,
                   bool isPlayer, bool isExplosion);
  // Set-up aid: a box collider and a rigid body on the part's object.
  void CreateColRid();

  void onEnable() override;
  void onCollisionEnter(const eng::Collision& collision) override;
};

}  // namespace game
