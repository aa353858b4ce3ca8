// What an NPC aims at and whether it sees or hears it: the sight test run
// once per loop tick, the line-of-sight test the registry's target search
// asks for, and the chase step of the attack loop.
#include <algorithm>
#include <cmath>

#include "ai/AI.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "ai/PlayerView.h"

namespace game {

namespace {

// Where NPCs look for the player: his eyes, just under the top of his capsule [m].
constexpr float kHeadBelowTop = 0.1f;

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

eng::Vec3 AI::eyePosition() const { return object().position() + state.upVec * eyeHeight; }

void AI::CanSeeTarget() {
  const float t = now();
  // 1. Freshly spawned NPCs let their agent settle first.
  if (t < state.spawnTime + 1) return;
  // 2.
  if (NeutralBehavior) {
    state.target.reset();
    state.targetVisible = false;
    state.heardPlayer = state.heardTarget = false;
    return;
  }
  // 3. A dead target NPC or a target object gone from the scene.
  if (state.TargetAIComponent.wasSet() && !(state.TargetAIComponent && state.TargetAIComponent->enabled())) {
    dropTarget();
    return;
  }
  if (state.target && !state.target->activeInHierarchy()) {
    dropTarget();
    return;
  }

  const eng::Vec3 eye = eyePosition();
  eng::SceneObject* body = playerBody();
  auto* capsule = playerCapsule();
  // 4. The player, for NPCs that may perceive the player.
  if ((factionNum != 1 || state.playerAttacked) && body && capsule) {
    const float capsuleH = capsule->height;
    const eng::Vec3 bodyPoint = body->position() + state.upVec * (capsuleH * 0.25f);
    const float d = eng::Vec3::distance(eye, bodyPoint);
    eng::SceneObject* lean = leanObject();
    eng::SceneObject* current = state.target.get();
    const bool targetIsPlayerOrNone = !current || current == body || (lean && current == lean);
    // 4a. Gunfire.
    if (!state.heardPlayer && !huntPlayer && t > playerDropTime() + 2.5f && d < listenRange && targetIsPlayerOrNone) {
      const PlayerView view = playerView();
      if (t < view.shotTime + 2 && !view.shotSilent) {
        if (lean && current == lean) {
          targetLeanObject();
          state.pursueTarget = true;
        } else {
          targetPlayerBody();
        }
        state.heardPlayer = true;
        state.timeout = t + 6;
        return;  // no sight test on the tick a shot is heard
      }
    }
    // 4b.
    if (huntPlayer) targetPlayerBody();
    // 4c. Peeking round a corner: aim at the head once hurt or alerted.
    if (d < state.attackRangeAmt) {
      const float leanAbs = std::fabs(leanAmount());
      if (lean && d > 2 && leanAbs > 0.1f && state.target.get() == body && (t < state.attackedTime + 6 || state.heardPlayer))
        targetLeanObject();
      if (lean && (d < 2 || leanAbs < 0.1f) && state.target.get() == lean) targetPlayerBody();
    }
  }

  // 5. Only the player or a live NPC is a valid target.
  eng::SceneObject* tgt = state.target.get();
  if (!tgt || (!targetIsPlayer() && !(state.TargetAIComponent && state.TargetAIComponent->enabled()))) {
    state.targetVisible = false;
    return;
  }

  // 6.
  // The player is looked for at the top of his capsule, which sinks as he
  // crouches or lies down: behind a low wall a crouching player is hidden.
  if (tgt == body && capsule) {
    state.targetPos = playerView().topPoint - eng::Vec3::up() * kHeadBelowTop;
  } else {
    state.targetPos = tgt->position() + tgt->up() * state.targetEyeHeight;
  }
  state.targetDistance = eng::Vec3::distance(eye, state.targetPos);
  state.targetDirection = state.targetDistance > 0.00001f ? (state.targetPos - eye) / state.targetDistance : eng::Vec3::zero();

  // 7.
  if (state.targetDistance > state.attackRangeAmt) {
    state.sightBlocked = true;
    state.targetVisible = false;
    return;
  }

  // 8.
  std::vector<eng::RaycastHit>& rayHits =
      castAll(eng::physics(*this), eye, state.targetDirection, state.targetDistance, state.searchMask);
  state.hits.clear();
  for (const auto& h : rayHits) state.hits.push_back(keep(h));
  state.sightBlocked = false;

  // 9. Field of view, only for a player who has done nothing to be noticed.
  if (!huntPlayer && t > state.timeout && t > state.attackedTime + 6 && tgt == body && !state.heardPlayer) {
    if (eng::Vec3::dot(state.targetDirection, object().forward()) < viewDotLimit) {
      state.sightBlocked = true;
      state.playerIsBehind = true;
      state.targetVisible = false;
      return;
    }
  }

  // 10.
  state.playerIsBehind = false;
  eng::SceneObject* self = &object();
  const eng::Collider* playerCapsuleCol = capsule;
  const eng::Collider* leanCol = playerView().leanCol;
  const bool playerBlocks = factionNum == 1 && !state.playerAttacked;
  for (const auto& h : rayHits) {
    eng::SceneObject* o = h.object();
    const bool ofTarget = inHierarchyOf(o, tgt);
    const bool ofSelf = inHierarchyOf(o, self);
    if (!ofTarget && !ofSelf) {
      state.sightBlocked = true;
      break;
    }
    if (playerBlocks && h.collider && (h.collider == playerCapsuleCol || h.collider == leanCol)) {
      state.sightBlocked = true;
      break;
    }
    if (ofTarget) {
      state.attackHit = keep(h);
      break;
    }
    // Own colliders are looked through.
  }

  // 11.
  if (!state.sightBlocked) {
    state.pursueTarget = isLeanObject(tgt);
    state.targetVisible = true;
    return;
  }
  // 12. Blocked: an attacking NPC target close enough is heard instead.
  if (state.TargetAIComponent && !huntPlayer && state.TargetAIComponent->state.attackTime > t &&
      eng::Vec3::distance(object().position(), state.TargetAIComponent->object().position()) < listenRange) {
    state.heardTarget = true;
    state.timeout = t + 6;
  }
  state.targetVisible = false;
}

bool AI::HasLineOfSightTo(eng::SceneObject* targetTransform, float targetEye) {
  if (!targetTransform) return false;
  const eng::Vec3 from = object().position() + eng::Vec3::up() * eyeHeight;
  const eng::Vec3 to = targetTransform->position() + targetTransform->up() * targetEye;
  const float d = eng::Vec3::distance(from, to);
  if (d <= 0.001f) return true;
  const eng::Vec3 dir = d > 0.00001f ? (to - from) / d : eng::Vec3::zero();
  const std::vector<eng::RaycastHit>& rayHits = castAll(eng::physics(*this), from, dir, d, state.searchMask);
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
  if (!state.attackFinished) return;
  // No target at all, or an NPC target that is gone or dead: stop searching.
  if (!state.target || (!targetIsPlayer() && !(state.TargetAIComponent && state.TargetAIComponent->enabled()))) {
    state.timeout = 0;
    state.damaged = false;
    return;
  }
  if (huntPlayer) return;
  state.speedAmt = runSpeed;
  TravelToPoint(state.target->position());
}

// ---- player links ---------------------------------------------------------------

eng::SceneObject* AI::playerBody() const { return state.playerTransform.get(); }

PlayerView AI::playerView() const { return PlayerViewService::viewOf(runtime()); }

eng::SceneObject* AI::leanObject() const { return playerView().lean; }

float AI::leanAmount() const { return playerView().leanAmount; }

eng::CharacterController* AI::playerCapsule() const { return playerView().capsule; }

float AI::playerCapsuleHeight() const { return playerView().capsuleHeight; }

float AI::playerDropTime() const { return playerView().dropTime; }

bool AI::isPlayerBody(const eng::SceneObject* o) const { return o && o == playerBody(); }

bool AI::isLeanObject(const eng::SceneObject* o) const { return o && o == leanObject(); }

bool AI::targetIsPlayer() const {
  const eng::SceneObject* t = state.target.get();
  return isPlayerBody(t) || isLeanObject(t);
}

// Whenever the target becomes the player, the NPC it may have been chasing
// before is forgotten, so no later test mistakes the player for that NPC.
void AI::targetPlayerBody() {
  state.target = playerBody();
  state.TargetAIComponent.reset();
  state.targetEyeHeight = playerCapsuleHeight() * 0.25f;
}

void AI::targetLeanObject() {
  state.target = leanObject();
  state.TargetAIComponent.reset();
  state.targetEyeHeight = 0;
}

void AI::dropTarget() {
  state.target.reset();
  state.TargetAIComponent.reset();
  state.targetVisible = false;
  state.heardTarget = false;
}

}  // namespace game
