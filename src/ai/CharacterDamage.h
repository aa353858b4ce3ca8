#pragma once
// An NPC's hit points and death, on the NPC's root. Hits arrive here from the
// body-part relays (LocationDamage), other NPCs' emitters, explosions and
// scene damage sources. A hit may make the NPC retaliate against its
// attacker, play its hit reaction, and at zero hit points kill it: as a
// ragdoll when the NPC's hierarchy holds two or more rigid bodies (its limb
// bodies, kinematic while alive and following the model), otherwise by a
// dead replacement (Die).
#include <string>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"
#include "platform/scene/Value.h"

namespace eng {
class RigidBody;
class SceneObject;
}  // namespace eng

namespace game {

class AI;
class RemoveBody;

class CharacterDamage : public eng::SceneComponent {
 public:
  // ---- settings ------------------------------------------------------------
  eng::SceneEvent onDie;           // invoked when the NPC dies
  float hitPoints = 100;           // current hit points
  float attackForce = 2.75f;       // impulse factor of the death push on the struck limb
  eng::PrefabRef gunItem;          // pickup template dropped at death
  eng::Ref<eng::SceneObject> gunObj;   // the weapon model the NPC holds
  eng::Vec3 gunItemRotation{0, 180, 180};  // extra rotation of the dropped pickup [Euler deg]
  bool ragdollActive = false;      // the ragdoll is (to be) active
  eng::PrefabRef deadReplacement;  // dead-body template used when there is no ragdoll
  std::string dieSound;            // clip name; "" for none
  bool notParent = false;          // destroy the NPC's parent object instead of the NPC at death
  bool removeBody = false;         // let the RemoveBody remove the body after bodyStayTime
  float bodyStayTime = 15;         // [s]
  float gunStayTime = -1;          // lifetime of the dropped pickup [s]; <= 0 keeps it
  float sloMoDeathChance = 0;      // chance of bullet time at a kill by the player [0..1]
  bool sloMoBackstab = true;       // bullet time at a backstab
  float sloMoDeathTime = 0.9f;     // [s]
  float sloMoBackstabTime = 0.9f;  // [s]
  bool IncreaseListenRangeIfAttacked = true;  // raise the AI's listenRange when hurt
  float ListenRangeIfAttacked = 30;  // [m]
  bool EnableHit = false;          // a hit reaction may play (re-armed waitTime after each)
  float waitTime = 4;              // minimum time between hit reactions [s]
  bool IfDieOnNavLink = false;     // the NPC stands on a navigation link (written by its AI every move)

  // ---- working state (not in scene files) ----------------------------------------
  eng::Ref<AI> AIComponent;                 // own AI when not given
  eng::Ref<RemoveBody> RemoveBodyComponent; // the NPC's remover, later the dead replacement's
  float initialHitPoints = 100;             // hitPoints when enabled
  eng::Ref<eng::SceneObject> gunInst;       // the dropped pickup
  std::vector<eng::Ref<eng::RigidBody>> bodies;  // every rigid body of the hierarchy (the ragdoll)
  bool ragdollState = false;                // the bodies are kinematic (animated)
  eng::Ref<eng::SceneObject> dead;          // the instantiated dead body
  eng::Vec3 attackerPos2;                   // attacker position of the last hit
  eng::Vec3 attackDir2;                     // attack direction of the last hit
  eng::Ref<eng::SceneObject> myTransform;
  bool explosionCheck = false;              // the last hit was an explosion
  uint32_t raymask = 1u << 13;              // layers of the death sphere cast

  // damage: hit points to take; attackDir: unit direction of the hit;
  // attackerPos: where it came from; attacker: the weapon's or NPC's object
  // (may be none); hitBody: the struck limb's body (may be none); bodyForce:
  // the relay's push factor.
  void ApplyDamage(float damage, eng::Vec3 attackDir, eng::Vec3 attackerPos, eng::Ref<eng::SceneObject> attacker,
                   bool isPlayer, bool isExplosion, eng::Ref<eng::RigidBody> hitBody = {}, float bodyForce = 0);
  void Die();
  void RagDollDie(eng::Ref<eng::RigidBody> hitBody, float bodyForce);
  // Copies src's pose onto dst and, by child name, onto dst's descendants.
  static void CopyTransformsRecurse(eng::SceneObject* src, eng::SceneObject* dst);

  eng::Routine Damaged();
  eng::Routine ActiveVoid(float waitTime);
  eng::Routine ApplyForce(eng::Ref<eng::RigidBody> body, float force);

  void onEnable() override;
  void update() override;  // the switch between animated and ragdoll

 private:
  void leaveTheLiving();
  void silence();
};

}  // namespace game
