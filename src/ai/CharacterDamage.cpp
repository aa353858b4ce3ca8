#include "ai/CharacterDamage.h"

#include <string_view>

#include "ai/AI.h"
#include "ai/NPCAttack.h"
#include "ai/NPCRegistry.h"
#include "ai/NPCSpawner.h"
#include "ai/PlayerView.h"
#include "ai/RemoveBody.h"
#include "audio/AudioHooks.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Renderer.h"
#include "platform/scene/AnimParams.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"

namespace game {

namespace {
// The character's skinned body under o (not a weapon model, which has no bones).
eng::SkinnedModel* skinnedBody(eng::SceneObject& o) {
  for (eng::SkinnedModel* m : o.getComponentsInChildren<eng::SkinnedModel>(true))
    if (m->asset() && !m->asset()->bones.empty()) return m;
  return nullptr;
}
}  // namespace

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
      .field("bodyStayTime", &CharacterDamage::bodyStayTime, "[s]").range(0, eng::kMaxDuration)
      .field("gunStayTime", &CharacterDamage::gunStayTime, "[s]; <= 0 keeps it")
      .range(-eng::kMaxDuration, eng::kMaxDuration)
      .field("sloMoDeathChance", &CharacterDamage::sloMoDeathChance, "[0..1]").range(0, 1)
      .field("sloMoBackstab", &CharacterDamage::sloMoBackstab)
      .field("sloMoDeathTime", &CharacterDamage::sloMoDeathTime, "[s]").range(0, eng::kMaxDuration)
      .field("sloMoBackstabTime", &CharacterDamage::sloMoBackstabTime, "[s]").range(0, eng::kMaxDuration)
      .field("IncreaseListenRangeIfAttacked", &CharacterDamage::IncreaseListenRangeIfAttacked)
      .field("ListenRangeIfAttacked", &CharacterDamage::ListenRangeIfAttacked, "[m]").range(0, eng::kMaxWorldSize)
      .field("EnableHit", &CharacterDamage::EnableHit)
      .field("waitTime", &CharacterDamage::waitTime, "[s]").range(0, eng::kMaxDuration)
      .field("IfDieOnNavLink", &CharacterDamage::IfDieOnNavLink)
      .routine("Damaged", &CharacterDamage::Damaged);
}

void CharacterDamage::onEnable() {
  myTransform = &object();
  // A remover acts after death only: left enabled on a living NPC it would
  // take the NPC away after its stay time, so it waits disabled whatever
  // removeBody says (the death enables it when removeBody is set).
  RemoveBodyComponent = object().getComponent<RemoveBody>();
  if (RemoveBody* rb = RemoveBodyComponent.get()) rb->setEnabled(false);
  if (!AIComponent) AIComponent = object().getComponent<AI>();
  initialHitPoints = hitPoints;
  bodies.clear();
  for (eng::RigidBody* b : object().getComponentsInChildren<eng::RigidBody>(true)) bodies.emplace_back(b);
}

void CharacterDamage::ApplyDamage(float damage, eng::Vec3 attackDir, eng::Vec3 attackerPos,
                                  eng::Ref<eng::SceneObject> attacker, bool isPlayer, bool isExplosion,
                                  eng::Ref<eng::RigidBody> hitBody, float bodyForce) {
  // 1. Death runs once.
  if (hitPoints <= 0) return;
  AI* ai = AIComponent.get();
  const float t = time().time();
  // 2. Retaliation: only once already hurt (the first hit at full health
  // never provokes), against the player or an NPC of another faction.
  if (ai && !ai->state.damaged && !ai->huntPlayer && initialHitPoints > 0 && hitPoints / initialHitPoints < 0.99f &&
      attacker && !isExplosion) {
    if (isPlayer) {
      if (!ai->ignoreFriendlyFire) {
        const PlayerView view = PlayerViewService::viewOf(runtime());
        ai->state.target = ai->state.playerTransform ? ai->state.playerTransform : eng::Ref<eng::SceneObject>(view.body);
        ai->state.targetEyeHeight = view.capsuleHeight * 0.25f;
        ai->state.TargetAIComponent.reset();
        ai->state.playerAttacked = true;
        ai->state.damaged = true;
        startRoutine("Damaged", Damaged());
      }
    } else if (AI* other = attacker->getComponentInParent<AI>(); other && other->factionNum != ai->factionNum) {
      ai->state.target = &other->object();
      ai->state.TargetAIComponent = other;
      ai->state.targetEyeHeight = other->eyeHeight;
      ai->state.damaged = true;
      startRoutine("Damaged", Damaged());
    }
  }
  // 3. Hit points. A backstab needs the player's own knife behind the NPC:
  // an ally's bullet or a scene damage source is an ordinary hit.
  if (hitPoints - damage <= 0) {
    hitPoints = 0;
  } else if (isPlayer && ai && ai->state.playerIsBehind && PlayerViewService::viewOf(runtime()).meleeSwing) {
    hitPoints -= 32 * damage;
    if (sloMoBackstab)
      if (PlayerViewService* p = PlayerViewService::of(runtime())) p->bulletTime(sloMoBackstabTime);
  } else {
    hitPoints -= damage;
  }
  // 4.
  attackDir2 = attackDir;
  attackerPos2 = attackerPos;
  explosionCheck = isExplosion;
  if (ai) {
    ai->state.attackedTime = t;
    if (IncreaseListenRangeIfAttacked) ai->listenRange = ListenRangeIfAttacked;
  }
  // 5.
  if (EnableHit) {
    if (ai) ai->HitReaction();
    startRoutine("ActiveVoid", ActiveVoid(waitTime));
    EnableHit = false;
  }
  // 6.
  if (hitPoints > 0) return;
  onDie.invoke();
  if (ai)
    if (eng::AudioSource* v = ai->vocalFx.get()) v->Stop();
  if (isPlayer && random().value() <= sloMoDeathChance)
    if (PlayerViewService* p = PlayerViewService::of(runtime())) p->bulletTime(sloMoDeathTime);
  if (bodies.size() < 2) Die();
  else if (!ragdollActive) RagDollDie(hitBody, bodyForce);
}

// Steps shared by both deaths: the death cry, and leaving the registry and
// the spawner so no one counts or targets the NPC any more.
void CharacterDamage::leaveTheLiving() {
  if (!dieSound.empty())
    playSound(runtime(), {.clip = dieSound, .position = object().position(), .volume = 1, .spatialBlend = 1,
                          .pitch = 1, .minDistance = 1, .maxDistance = 500, .source = "death"});
  AI* ai = AIComponent.get();
  if (!ai) {
    eng::log::warning("CharacterDamage on \"{}\": no AI; the death skips the registry and the NPC's loops",
                      object().name());
    return;
  }
  if (NPCRegistry* reg = ai->state.NPCRegistryComponent.get()) reg->UnregisterNPC(ai);
  if (ai->spawned)
    if (NPCSpawner* sp = ai->NPCSpawnerComponent.get()) sp->UnregisterSpawnedNPC(ai);
}

// The NPC's emitters and brain go quiet with it: a corpse is no target and
// no command revives its loops.
void CharacterDamage::silence() {
  AI* ai = AIComponent.get();
  if (!ai) return;
  for (NPCAttack* e : object().getComponentsInChildren<NPCAttack>(true)) {
    if (eng::Renderer* flash = e->muzzleFlash.get()) flash->setEnabled(false);
    e->setEnabled(false);
  }
  ai->StopAllBehaviour();
  if (eng::NavAgent* agent = object().getComponent<eng::NavAgent>()) agent->setEnabled(false);
  ai->setEnabled(false);
}

void CharacterDamage::Die() {
  // 1.
  leaveTheLiving();
  if (eng::NavAgent* agent = object().getComponent<eng::NavAgent>(); agent && agent->isActiveAndEnabled())
    agent->isStopped = true;
  silence();
  if (!deadReplacement) eng::log::info("{}: dies where it stands", object().name());
  // 2. Without a replacement the NPC stays where it fell, halted.
  if (!deadReplacement) return;
  PlayerViewService* player = PlayerViewService::of(runtime());
  const PlayerView view = PlayerViewService::viewOf(runtime());
  // a. What the player's weapons left in the body falls off.
  if (player) player->freeStuckObjects(object());
  // b.
  eng::SceneObject* body = runtime().instantiate(deadReplacement, object().position(), object().rotation());
  if (!body) {
    eng::log::error("CharacterDamage on \"{}\": the dead replacement could not be made", object().name());
    return;
  }
  dead = body;
  RemoveBodyComponent = body->getComponent<RemoveBody>();
  if (RemoveBody* rb = RemoveBodyComponent.get()) {
    rb->IgnoreCollisonAi = true;
    if (IfDieOnNavLink) rb->IfDieOnNavLink = true;
  }
  // c. The dead body takes the NPC's pose and is brought into physics
  // before the push below looks for it.
  CopyTransformsRecurse(&object(), body);
  // One dead-body prefab serves every kind of NPC: it wears the dying one's
  // look, and its skeleton takes the skinned pose bone by bone, wherever
  // the two hierarchies differ (bones are in parent order).
  if (eng::SkinnedModel* from = skinnedBody(object()))
    if (eng::SkinnedModel* to = skinnedBody(*body)) {
      if (to->model != from->model) to->setModel(from->model);
      to->color = from->color;
      for (const eng::Ref<eng::SceneObject>& b : from->bones())
        if (eng::SceneObject *src = b.get(), *dst = src ? to->bone(src->name()) : nullptr; dst)
          dst->setPositionAndRotation(src->position(), src->rotation());
    }
  eng::PhysicsWorld& world = eng::physics(*this);
  const std::vector<eng::Collider*> limbs = body->getComponentsInChildren<eng::Collider>(true);
  if (eng::Collider* capsule = view.capsule)
    for (eng::Collider* c : limbs) world.ignoreCollision(c, capsule);
  // As in a ragdoll of the NPC's own: limbs overlapping where the pose put
  // them (a hand on the hip) would otherwise spring apart at the swap.
  for (size_t i = 0; i < limbs.size(); ++i)
    for (size_t j = i + 1; j < limbs.size(); ++j) world.ignoreCollision(limbs[i], limbs[j]);
  world.syncTransforms();
  for (eng::RigidBody* b : body->getComponentsInChildren<eng::RigidBody>(true)) world.syncBody(*b);
  // d. The push. The NPC's own colliders, still in the world until the end
  // of the frame, are not what the shot struck.
  bool pushed = false;
  if (attackDir2.magnitude() > 0) {
    for (const eng::RaycastHit& h : world.sphereCastAll(attackerPos2, 0.2f, attackDir2, 750, raymask)) {
      if (h.collider && h.collider->object().isChildOf(&object())) continue;
      if (h.rigidBody && attackDir2.x != 0) {
        h.rigidBody->AddForce(attackDir2 * 10, eng::ForceMode::Impulse);
        pushed = true;
      }
      break;
    }
  }
  if (!pushed) {
    const eng::Vec3 from = explosionCheck ? attackerPos2 + eng::Vec3::up() * -2.5f : attackerPos2;
    eng::Vec3 dir = object().position() - from;
    dir = dir.magnitude() > 0.00001f ? dir.normalized() : eng::Vec3::zero();
    for (eng::RigidBody* b : body->getComponentsInChildren<eng::RigidBody>(true)) {
      if (!explosionCheck) {
        if (b->object().name() == "Chest") b->AddForce(dir * 10, eng::ForceMode::Impulse);
      } else {
        b->AddForce(dir * random().range(4.5f, 7.5f), eng::ForceMode::Impulse);
      }
    }
  }
  // e.
  if (RemoveBody* rb = RemoveBodyComponent.get()) {
    if (removeBody) {
      rb->bodyStayTime = bodyStayTime;
      rb->setEnabled(true);
    } else {
      rb->setEnabled(false);
    }
  }
  eng::log::info("{}: dies, a dead body takes its place", object().name());
  // f.
  eng::SceneObject* gone = &object();
  if (notParent) {
    if (eng::SceneObject* p = object().parent()) gone = p;
    else
      eng::log::warning("CharacterDamage on \"{}\": notParent is set but the NPC has no parent; the NPC itself goes",
                        object().name());
  }
  runtime().destroy(gone);
}

void CharacterDamage::RagDollDie(eng::Ref<eng::RigidBody> hitBody, float bodyForce) {
  // 1, 2.
  leaveTheLiving();
  // 3.
  if (AI* ai = AIComponent.get())
    if (eng::AnimParams* anim = ai->state.AnimStateMachine.get()) anim->setEnabled(false);
  ragdollActive = true;
  silence();
  eng::log::info("{}: dies and falls as a ragdoll", object().name());
  // 4.
  startRoutine("ApplyForce", ApplyForce(hitBody, bodyForce));
  // 5.
  if (RemoveBody* rb = RemoveBodyComponent.get()) {
    if (removeBody) {
      rb->bodyStayTime = bodyStayTime;
      rb->setEnabled(true);
    } else {
      rb->setEnabled(false);
    }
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

eng::Routine CharacterDamage::ApplyForce(eng::Ref<eng::RigidBody> body, float /*force*/) {
  // The bodies turn dynamic in the frame update; the push waits for that.
  co_await eng::waitSeconds(0.02);
  if (explosionCheck) {
    eng::Vec3 dir = object().position() - (attackerPos2 + eng::Vec3::up() * -2.5f);
    dir = dir.magnitude() > 0.00001f ? dir.normalized() : eng::Vec3::zero();
    for (auto& b : bodies)
      if (eng::RigidBody* rb = b.get()) rb->AddForce(dir * random().range(2.5f, 4.5f), eng::ForceMode::Impulse);
  } else if (eng::RigidBody* rb = body.get()) {
    rb->AddForce(attackDir2 * attackForce, eng::ForceMode::Impulse);
  }
}

void CharacterDamage::update() {
  if (bodies.size() < 2) return;
  AI* ai = AIComponent.get();
  if (ragdollActive && ragdollState) {
    // To a ragdoll, once.
    if (ai)
      if (eng::AnimParams* anim = ai->state.AnimStateMachine.get()) anim->setEnabled(false);
    eng::PhysicsWorld& world = eng::physics(*this);
    const PlayerView view = PlayerViewService::viewOf(runtime());
    std::vector<eng::Collider*> own;
    if (ai)
      for (auto& c : ai->state.colliders)
        if (eng::Collider* col = c.get()) own.push_back(col);
    if (view.body && view.body->activeInHierarchy() && view.capsule)
      for (eng::Collider* c : own) world.ignoreCollision(c, view.capsule);
    // Limbs overlap where they meet; jointed or not, one body's limbs do not
    // push each other apart.
    for (size_t i = 0; i < own.size(); ++i)
      for (size_t j = i + 1; j < own.size(); ++j) world.ignoreCollision(own[i], own[j]);
    for (auto& b : bodies)
      if (eng::RigidBody* rb = b.get()) rb->isKinematic = false;
    if (eng::SceneObject* gun = gunObj.get()) {
      gun->setActive(false);
      if (!gunItem) {
        eng::log::warning("CharacterDamage on \"{}\": gunObj is set but no gunItem; no weapon is dropped",
                          object().name());
      } else if (eng::SceneObject* pickup = runtime().instantiate(gunItem, gun->position(), gun->rotation())) {
        gunInst = pickup;
        if (eng::Collider* pc = pickup->getComponentInChildren<eng::Collider>(true)) {
          for (eng::Collider* c : own) world.ignoreCollision(c, pc);
        } else {
          eng::log::warning("CharacterDamage on \"{}\": the dropped weapon has no collider", object().name());
        }
        pickup->setRotation(pickup->rotation() * eng::Quat::euler(gunItemRotation));
        pickup->setPosition(pickup->position() + object().forward() * 0.45f);
        if (gunStayTime > 0)
          if (PlayerViewService* p = PlayerViewService::of(runtime())) p->pickupSelfDestruct(*pickup, gunStayTime);
      }
    }
    ragdollState = false;
  } else if (!ragdollActive && !ragdollState) {
    // To animated, once; this runs on the first frame.
    for (auto& b : bodies)
      if (eng::RigidBody* rb = b.get()) rb->isKinematic = true;
    if (ai)
      if (eng::AnimParams* anim = ai->state.AnimStateMachine.get()) anim->setEnabled(true);
    if (eng::SceneObject* gun = gunObj.get()) gun->setActive(true);
    if (eng::SceneObject* inst = gunInst.get()) runtime().destroy(inst);
    gunInst.reset();
    ragdollState = true;
  }
}

}  // namespace game
