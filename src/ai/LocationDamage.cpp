#include "ai/LocationDamage.h"

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(LocationDamage) {
  t.field("AIComponent", &LocationDamage::AIComponent, "the NPC this part belongs to")
      .field("damageMultiplier", &LocationDamage::damageMultiplier, "factor on the player's damage")
      .field("damageForce", &LocationDamage::damageForce, "push factor passed on with each hit")
      .field("headShot", &LocationDamage::headShot, "head-shot clip; makes this part a head")
      .field("sloMoKillChance", &LocationDamage::sloMoKillChance, "[0..1]")
      .field("sloMoTime", &LocationDamage::sloMoTime, "[s]")
      .op("CreateColRid", &LocationDamage::CreateColRid);
}

void LocationDamage::onEnable() {
  headShotState = false;
  myTransform = &object();
  thisPhysicsBody = object().getComponent<eng::RigidBody>();
}

void LocationDamage::ApplyDamage(float damage, eng::Vec3 attackDir, eng::Vec3 attackerPos,
                                 eng::Ref<eng::SceneObject> attacker, bool isPlayer, bool isExplosion) {
  AI* ai = AIComponent.get();
  CharacterDamage* cd = ai ? ai->state.CharacterDamageComponent.get() : nullptr;
  if (!cd) {
    eng::log::error(
        "<color=red>LocationDamage:</color> NPC body part hit without reference to its main AI script component, "
        "please set reference in inspector.");
    return;
  }
  // Head-shot effects are not wired yet: the part only relays.
  cd->ApplyDamage(isPlayer ? damage * damageMultiplier : damage, attackDir, attackerPos, attacker, isPlayer,
                  isExplosion, thisPhysicsBody, damageForce);
}

void LocationDamage::CreateColRid() {
  if (!object().getComponent<eng::BoxCollider>()) object().addComponent<eng::BoxCollider>();
  if (!object().getComponent<eng::RigidBody>()) thisPhysicsBody = object().addComponent<eng::RigidBody>();
}

void LocationDamage::onCollisionEnter(const eng::Collision&) {}

}  // namespace game
