#pragma once
// Takes a dead body away some time after death: on an NPC with a ragdoll,
// and on each dead-replacement template. It waits disabled while the NPC
// lives; the death enables it (with CharacterDamage's removeBody) and hands
// it the stay time. Before the body goes, a dropped weapon is detached and
// whatever the player's weapons left stuck in it falls off.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AnimParams;
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

class RemoveBody : public eng::SceneComponent {
 public:
  // ---- settings ------------------------------------------------------------
  float bodyStayTime = 15;            // how long the body stays [s]; the death overwrites it
  eng::Ref<eng::SceneObject> GunPickup;  // a dropped weapon detached before the body goes
  bool HaveMultipleDeathAnim = false;    // choose one of several death animations
  int MinInclusive = 0, maxExclusive = 1;  // range of that choice ("AnimState")
  bool IgnoreCollisonAi = false;      // dead NPC bodies stop colliding with NPC bodies (layer 13)
  bool IfDieOnNavLink = false;        // the NPC died on a navigation link
  // The player passes through the body's damage-zone parts. No damage-zone
  // component exists yet, so nothing is switched.
  bool PlayerCollision = false;
  bool KinematicFalseOnlyOnNavLink = false;  // release the own body only after a death on a link

  // ---- working state -----------------------------------------------------------
  float startTime = 0;                // start of the stay [s]
  eng::Ref<eng::AnimParams> AnimStateMachine;
  eng::Ref<eng::RigidBody> ownBody;

  void start() override;
  void fixedUpdate() override;
};

}  // namespace game
