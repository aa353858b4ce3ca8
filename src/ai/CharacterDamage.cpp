#include "ai/CharacterDamage.h"

#include "ai/AI.h"
#include "platform/core/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(CharacterDamage) {
  t.field("onDie", &CharacterDamage::onDie)
      .field("hitPoints", &CharacterDamage::hitPoints, "current hit points")
      .field("attackForce", &CharacterDamage::attackForce, "death push factor on the struck limb")
      .field("gunItem", &CharacterDamage::gunItem, "pickup dropped at death")
      .field("gunObj", &CharacterDamage::gunObj, "weapon model held")
      .field("gunItemRotation", &CharacterDamage::gunItemRotation, "[Euler deg]")
      .field("ragdollActive", &CharacterDamage::ragdollActive)
      .field("deadReplacement", &CharacterDamage::deadReplacement, "dead body without a ragdoll")
      .field("dieSound", &CharacterDamage::dieSound)
      .field("notParent", &CharacterDamage::notParent, "destroy the parent object at death")
      .field("removeBody", &CharacterDamage::removeBody)
      .field("bodyStayTime", &CharacterDamage::bodyStayTime, "[s]")
      .field("gunStayTime", &CharacterDamage::gunStayTime, "[s]; <= 0 keeps it")
      .field("sloMoDeathChance", &CharacterDamage::sloMoDeathChance, "[0..1]")
      .field("sloMoBackstab", &CharacterDamage::sloMoBackstab)
      .field("sloMoDeathTime", &CharacterDamage::sloMoDeathTime, "[s]")
      .field("sloMoBackstabTime", &CharacterDamage::sloMoBackstabTime, "[s]")
      .field("IncreaseListenRangeIfAttacked", &CharacterDamage::IncreaseListenRangeIfAttacked)
      .field("ListenRangeIfAttacked", &CharacterDamage::ListenRangeIfAttacked, "[m]")
      .field("EnableHit", &CharacterDamage::EnableHit)
      .field("waitTime", &CharacterDamage::waitTime, "[s]")
      .field("IfDieOnNavLink", &CharacterDamage::IfDieOnNavLink)
      .routine("Damaged", &CharacterDamage::Damaged);
}

void CharacterDamage::onEnable() {
  myTransform = &object();
  if (!AIComponent) AIComponent = object().getComponent<AI>();
  initialHitPoints = hitPoints;
  bodies.clear();
  for (eng::RigidBody* b : object().getComponentsInChildren<eng::RigidBody>(true)) bodies.emplace_back(b);
}

void CharacterDamage::ApplyDamage(float damage, eng::Vec3 attackDir, eng::Vec3 attackerPos,
                                  eng::Ref<eng::SceneObject> /*attacker*/, bool /*isPlayer*/, bool isExplosion,
                                  eng::Ref<eng::RigidBody> hitBody, float bodyForce) {
  if (hitPoints <= 0) return;
  AI* ai = AIComponent.get();
  // Retaliation, backstabs and bullet time are not wired yet: hits only
  // take hit points, mark the NPC as attacked and kill it.
  if (hitPoints - damage <= 0) hitPoints = 0;
  else hitPoints -= damage;
  attackDir2 = attackDir;
  attackerPos2 = attackerPos;
  explosionCheck = isExplosion;
  if (ai) {
    ai->state.attackedTime = time().time();
    if (IncreaseListenRangeIfAttacked) ai->listenRange = ListenRangeIfAttacked;
  }
  if (hitPoints > 0) return;
  onDie.invoke();
  if (bodies.size() < 2) Die();
  else if (!ragdollActive) RagDollDie(hitBody, bodyForce);
}

// Not finished: the NPC only halts; dead replacements are not made yet.
void CharacterDamage::Die() {
  if (AI* ai = AIComponent.get()) {
    ai->StopAllBehaviour();
    ai->setEnabled(false);
  }
}

// Not finished: the NPC halts and its bodies stay as they are.
void CharacterDamage::RagDollDie(eng::Ref<eng::RigidBody>, float) {
  ragdollActive = true;
  if (AI* ai = AIComponent.get()) {
    ai->StopAllBehaviour();
    ai->setEnabled(false);
  }
}

void CharacterDamage::CopyTransformsRecurse(eng::SceneObject* src, eng::SceneObject* dst) {
  if (!src || !dst) return;
  dst->setPosition(src->position());
  dst->setRotation(src->rotation());
  for (eng::SceneObject* c : dst->children()) {
    for (eng::SceneObject* s : src->children()) {
      if (s->name() == c->name()) {
        CopyTransformsRecurse(s, c);
        break;
      }
    }
  }
}

eng::Routine CharacterDamage::Damaged() {
  co_await eng::waitSeconds(10.0f);
  if (AI* ai = AIComponent.get()) ai->state.damaged = false;
}

eng::Routine CharacterDamage::ActiveVoid(float seconds) {
  co_await eng::waitSeconds(seconds);
  EnableHit = true;
}

eng::Routine CharacterDamage::ApplyForce(eng::Ref<eng::RigidBody>, float) { co_return; }

void CharacterDamage::update() {}

}  // namespace game
