/*
 * Passes hits on one body part to the CharacterDamage of the NPC it belongs to, adding the limb's
 * rigid body and push factor. The path runs from the part's AI reference to the CharacterDamage in
 * that AI's state, and a hit is dropped with an error if either is absent. After forwarding, the
 * part reads the remaining hit points to decide on head-shot effects. Separately, collisions
 * between a living NPC's part and a dead one's are switched off as they occur.
 */
#include "ai/LocationDamage.h"

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/PlayerView.h"
#include "audio/AudioHooks.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"

namespace game {

ENG_COMPONENT(LocationDamage) {
  t.field("AIComponent", &LocationDamage::AIComponent, "the NPC this part belongs to")
      .field("damageMultiplier", &LocationDamage::damageMultiplier, "factor on the player's damage")
      .field("damageForce", &LocationDamage::damageForce, "push factor passed on with each hit")
      .field("headShot", &LocationDamage::headShot, "head-shot clip; makes this part a head")
      .field("sloMoKillChance", &LocationDamage::sloMoKillChance, "[0..1]").range(0, 1)
      .field("sloMoTime", &LocationDamage::sloMoTime, "[s]").range(0, eng::kMaxDuration)
      .op("CreateColRid", &LocationDamage::CreateColRid);
}

// Enabling again re-arms the head-shot effects and picks up the rigid body the object has at that
// moment.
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
  // Only the player's damage is scaled: with a multiplier of 2.5, 20 becomes 50 from the player
  // and stays 20 from others. This call must precede the head-shot test, which reads the hit
  // points it leaves.
  cd->ApplyDamage(isPlayer ? damage * damageMultiplier : damage, attackDir, attackerPos, attacker, isPlayer,
                  isExplosion, thisPhysicsBody, damageForce);
  // A killing hit on a head from under 15 m, not by an explosion.
  if (!headShot.empty() && !headShotState && cd->hitPoints <= 0 && !isExplosion &&
      eng::Vec3::distance(object().position(), attackerPos) < 15) {
    playSound(runtime(), {.clip = headShot, .position = object().position(), .volume = 0.6f, .spatialBlend = 0,
                          .pitch = 1, .minDistance = 1, .maxDistance = 500, .source = "headshot"});
    // The roll is made once, along with the sound; headShotState is set whether or not bullet time
    // follows, so later hits don't roll again.
    if (random().value() <= sloMoKillChance)
      if (PlayerViewService* p = PlayerViewService::of(runtime())) p->bulletTime(sloMoTime);
    headShotState = true;
  }
}

void LocationDamage::CreateColRid() {
  // Adds only what is missing, so repeated calls don't stack components. Only a BoxCollider
  // counts, so a part with another collider shape still gets a box.
  if (!object().getComponent<eng::BoxCollider>()) object().addComponent<eng::BoxCollider>();
  if (!object().getComponent<eng::RigidBody>()) thisPhysicsBody = object().addComponent<eng::RigidBody>();
}

// A living NPC's part stops meeting the parts of dead ones, so corpses do
// not shove the living about.
void LocationDamage::onCollisionEnter(const eng::Collision& collision) {
  // An enabled AI stands for a living NPC, so a dead NPC's own part does nothing here.
  AI* ai = AIComponent.get();
  if (!ai || !ai->enabled() || !collision.collider) return;
  auto* other = collision.collider->object().getComponent<LocationDamage>();
  if (!other) return;
  AI* otherAI = other->AIComponent.get();
  // A part with no AI reference is treated like a dead NPC's.
  if (otherAI && otherAI->enabled()) return;
  eng::Collider* mine = collision.thisCollider ? collision.thisCollider : object().getComponent<eng::Collider>();
  // Affects just this pair of colliders; other limbs of the same corpse are handled at their own
  // first contact.
  if (mine) eng::physics(*this).ignoreCollision(collision.collider, mine);
}

}  // namespace game
