// What an NPC aims at and whether it sees or hears it: the sight test run
// once per loop tick, the line-of-sight test the registry's target search
// asks for, and the chase step of the attack loop.
#include <algorithm>
#include <cmath>

#include "ai/AI.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

namespace {

// Every sight and line-of-sight sort shares this one comparison of hits by
// distance, made on first use.
struct HitsByDistance {
  bool operator()(const eng::RaycastHit& a, const eng::RaycastHit& b) const { return a.distance < b.distance; }
};
const HitsByDistance& hitOrder() {
  static const HitsByDistance order;
  return order;
}

// All hits of one ray, nearest first, into a buffer reused by every NPC (the
// game runs on one thread).
std::vector<eng::RaycastHit>& castAll(eng::PhysicsWorld& world, eng::Vec3 from, eng::Vec3 dir, float length,
                                      uint32_t mask) {
  static std::vector<eng::RaycastHit> buffer;
  world.raycastAll(from, dir, buffer, length, mask);
  // The world already returns them in order; the stable sort keeps its tie
  // order and costs one pass when nothing moves.
  if (!std::is_sorted(buffer.begin(), buffer.end(), hitOrder()))
    std::stable_sort(buffer.begin(), buffer.end(), hitOrder());
  return buffer;
}

bool inHierarchyOf(const eng::SceneObject* o, const eng::SceneObject* root) {
  return o && root && (o == root || o->isChildOf(root));
}

AIRayHit keep(const eng::RaycastHit& h) {
  AIRayHit r;
  r.point = h.point;
  r.normal = h.normal;
  r.faceIndex = h.triangleIndex;
  r.distance = h.distance;
  r.collider = h.collider;
  return r;
}

}  // namespace

eng::Vec3 AI::eyePosition() const { return object().position() + upVec * eyeHeight; }

void AI::CanSeeTarget() {
  const float t = now();
  // 1. Freshly spawned NPCs let their agent settle first.
  if (t < spawnTime + 1) return;
  // 2.
  if (NeutralBehavior) {
    target.reset();
    targetVisible = false;
    heardPlayer = heardTarget = false;
    return;
  }
  // 3. A dead target NPC or a target object gone from the scene.
  if (TargetAIComponent.wasSet() && !(TargetAIComponent && TargetAIComponent->enabled())) {
    dropTarget();
    return;
  }
  if (target && !target->activeInHierarchy()) {
    dropTarget();
    return;
  }

  const eng::Vec3 eye = eyePosition();
  eng::SceneObject* body = playerBody();
  auto* capsule = playerCapsule();
  // 4. The player, for NPCs that may perceive the player.
  if ((factionNum != 1 || playerAttacked) && body && capsule) {
    const float capsuleH = capsule->height;
    const eng::Vec3 bodyPoint = body->position() + upVec * (capsuleH * 0.25f);
    const float d = eng::Vec3::distance(eye, bodyPoint);
    eng::SceneObject* lean = leanObject();
    eng::SceneObject* current = target.get();
    const bool targetIsPlayerOrNone = !current || current == body || (lean && current == lean);
    // 4a. Gunfire.
    if (!heardPlayer && !huntPlayer && t > playerDropTime() + 2.5f && d < listenRange && targetIsPlayerOrNone) {
      WeaponBehavior* weapon = playerCurrentWeapon();
      if (weapon && t < weapon->shootStartTime + 2 && !weapon->silentShots) {
        WeaponBehaviorComponent = weapon;
        if (lean && current == lean) {
          targetLeanObject();
          pursueTarget = true;
        } else {
          targetPlayerBody();
        }
        heardPlayer = true;
        timeout = t + 6;
        return;  // no sight test on the tick a shot is heard
      }
    }
    // 4b.
    if (huntPlayer) targetPlayerBody();
    // 4c. Peeking round a corner: aim at the head once hurt or alerted.
    if (d < attackRangeAmt) {
      const float leanAbs = std::fabs(leanAmount());
      if (lean && d > 2 && leanAbs > 0.1f && target.get() == body && (t < attackedTime + 6 || heardPlayer))
        targetLeanObject();
      if (lean && (d < 2 || leanAbs < 0.1f) && target.get() == lean) targetPlayerBody();
    }
  }

  // 5. Only the player or a live NPC is a valid target.
  eng::SceneObject* tgt = target.get();
  if (!tgt || (!targetIsPlayer() && !(TargetAIComponent && TargetAIComponent->enabled()))) {
    targetVisible = false;
    return;
  }

  // 6.
  targetPos = tgt->position() + tgt->up() * targetEyeHeight;
  targetDistance = eng::Vec3::distance(eye, targetPos);
  targetDirection = targetDistance > 0.00001f ? (targetPos - eye) / targetDistance : eng::Vec3::zero();

  // 7.
  if (targetDistance > attackRangeAmt) {
    sightBlocked = true;
    targetVisible = false;
    return;
  }

  // 8.
  std::vector<eng::RaycastHit>& rayHits =
      castAll(eng::physics(*this), eye, targetDirection, targetDistance, searchMask);
  hits.clear();
  for (const auto& h : rayHits) hits.push_back(keep(h));
  sightBlocked = false;

  // 9. Field of view, only for a player who has done nothing to be noticed.
  if (!huntPlayer && t > timeout && t > attackedTime + 6 && tgt == body && !heardPlayer) {
    if (eng::Vec3::dot(targetDirection, object().forward()) < viewDotLimit) {
      sightBlocked = true;
      playerIsBehind = true;
      targetVisible = false;
      return;
    }
  }

  // 10.
  playerIsBehind = false;
  eng::SceneObject* self = &object();
  const eng::Collider* playerCapsuleCol = capsule;
  const eng::Collider* leanCol = PlayerMotorComponent ? PlayerMotorComponent->leanCol.get() : nullptr;
  const bool playerBlocks = factionNum == 1 && !playerAttacked;
  for (const auto& h : rayHits) {
    eng::SceneObject* o = h.object();
    const bool ofTarget = inHierarchyOf(o, tgt);
    const bool ofSelf = inHierarchyOf(o, self);
    if (!ofTarget && !ofSelf) {
      sightBlocked = true;
      break;
    }
    if (playerBlocks && h.collider && (h.collider == playerCapsuleCol || h.collider == leanCol)) {
      sightBlocked = true;
      break;
    }
    if (ofTarget) {
      attackHit = keep(h);
      break;
    }
    // Own colliders are looked through.
  }

  // 11.
  if (!sightBlocked) {
    pursueTarget = isLeanObject(tgt);
    targetVisible = true;
    return;
  }
  // 12. Blocked: an attacking NPC target close enough is heard instead.
  if (TargetAIComponent && !huntPlayer && TargetAIComponent->attackTime > t &&
      eng::Vec3::distance(object().position(), TargetAIComponent->object().position()) < listenRange) {
    heardTarget = true;
    timeout = t + 6;
  }
  targetVisible = false;
}

bool AI::HasLineOfSightTo(eng::SceneObject* targetTransform, float targetEye) {
  if (!targetTransform) return false;
  const eng::Vec3 from = object().position() + eng::Vec3::up() * eyeHeight;
  const eng::Vec3 to = targetTransform->position() + targetTransform->up() * targetEye;
  const float d = eng::Vec3::distance(from, to);
  if (d <= 0.001f) return true;
  const eng::Vec3 dir = d > 0.00001f ? (to - from) / d : eng::Vec3::zero();
  const std::vector<eng::RaycastHit>& rayHits = castAll(eng::physics(*this), from, dir, d, searchMask);
  eng::SceneObject* self = &object();
  for (const auto& h : rayHits) {
    eng::SceneObject* o = h.object();
    if (inHierarchyOf(o, self)) continue;
    return inHierarchyOf(o, targetTransform);
  }
  // A clear ray that never touches the target is no line of sight.
  return false;
}

void AI::SearchTarget(eng::Vec3 /*position*/) {
  if (!attackFinished) return;
  // No target at all, or an NPC target that is gone or dead: stop searching.
  if (!target || (!targetIsPlayer() && !(TargetAIComponent && TargetAIComponent->enabled()))) {
    timeout = 0;
    damaged = false;
    return;
  }
  if (huntPlayer) return;
  speedAmt = runSpeed;
  TravelToPoint(target->position());
}

// ---- player links ---------------------------------------------------------------

eng::SceneObject* AI::playerBody() const { return playerTransform.get(); }

eng::SceneObject* AI::leanObject() const {
  return PlayerMotorComponent ? PlayerMotorComponent->leanObj.get() : nullptr;
}

float AI::leanAmount() const { return PlayerMotorComponent ? PlayerMotorComponent->leanAmt : 0.0f; }

eng::CharacterController* AI::playerCapsule() const {
  return PlayerMotorComponent ? PlayerMotorComponent->capsule.get() : nullptr;
}

float AI::playerCapsuleHeight() const {
  auto* c = playerCapsule();
  return c ? c->height : 0.0f;
}

float AI::playerDropTime() const { return PlayerMotorComponent ? PlayerMotorComponent->dropTime : -16.0f; }

WeaponBehavior* AI::playerCurrentWeapon() const {
  return PlayerWeaponsComponent ? PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get() : nullptr;
}

bool AI::isPlayerBody(const eng::SceneObject* o) const { return o && o == playerBody(); }

bool AI::isLeanObject(const eng::SceneObject* o) const { return o && o == leanObject(); }

bool AI::targetIsPlayer() const {
  const eng::SceneObject* t = target.get();
  return isPlayerBody(t) || isLeanObject(t);
}

// Whenever the target becomes the player, the NPC it may have been chasing
// before is forgotten, so no later test mistakes the player for that NPC.
void AI::targetPlayerBody() {
  target = playerBody();
  TargetAIComponent.reset();
  targetEyeHeight = playerCapsuleHeight() * 0.25f;
}

void AI::targetLeanObject() {
  target = leanObject();
  TargetAIComponent.reset();
  targetEyeHeight = 0;
}

void AI::dropTarget() {
  target.reset();
  TargetAIComponent.reset();
  targetVisible = false;
  heardTarget = false;
}

}  // namespace game
