/*
 * Turns bones in world space so that an aimed object faces a target or a limb's end reaches one.
 * The free functions hold the maths and keep no state between calls; the two components gather
 * references, weights and settings in each late update and pass them in. Positions are read again
 * after a bone turns, so the maths relies on the aimed object, or the lower and end bones, being
 * carried by the bones above them. Bones given by name are looked up on the model at solve time
 * and kept in the component's references.
 */
#include "platform/animation/IKSolvers.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/SkinnedModel.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace eng {

namespace {
// Scales a rotation by slerping from identity: a 90 degree turn at w 0.25 becomes 22.5 degrees.
// Weights at or beyond the ends skip the slerp.
Quat partial(Quat r, float w) {
  if (w >= 1) return r;
  if (w <= 0) return Quat::identity();
  return Quat::slerp(Quat::identity(), r, w);
}
}  // namespace

float aimError(const SceneObject& aimed, Vec3 axis, Vec3 target) {
  Vec3 to = target - aimed.position();
  // A target on the aimed object's own position has no direction, so it counts as already hit.
  if (to.sqrMagnitude() < 1e-10f) return 0;
  return Vec3::angle(aimed.rotation() * axis, to);
}

int solveAim(std::span<const AimBone> bones, SceneObject& aimed, Vec3 target, const Vec3* pole,
             const AimSettings& s) {
  float weight = mathf::clamp01(s.weight);
  if (weight <= 0 || bones.empty()) return 0;
  Vec3 origin = aimed.position();
  Vec3 to = target - origin;
  float dist = to.magnitude();
  if (dist < 1e-5f) return 0;
  // The clamp: how far the axis may turn from where the animation put it.
  Vec3 axis0 = (aimed.rotation() * s.axis).normalized();
  float theta = Vec3::angle(axis0, to);
  float limit = (1 - mathf::clamp01(s.clampWeight)) * 180.0f;
  Vec3 goal = target;
  if (theta > limit + 1e-4f) {
    // With clampWeight 0.5 the limit is 90 degrees; a target 120 degrees away gives k = 0.75,
    // which without smoothing puts the goal 90 degrees from the animated axis. A limit of 0 gives
    // k = 0, and the goal stays on that axis.
    float k = limit <= 0 ? 0.0f : limit / theta;
    for (int i = 0; i < std::clamp(s.clampSmoothing, 0, 2); ++i) k = std::sin(k * mathf::kPi * 0.5f);
    // The goal keeps the target's distance, because the passes aim at a fixed point while the
    // aimed object's position shifts with the bones.
    goal = origin + Vec3::slerp(axis0, to / dist, k).normalized() * dist;
  }
  int iterations = 0;
  auto aimPass = [&] {
    for (const AimBone& b : bones) {
      if (!b.bone) continue;
      // The axis and direction are read afresh for each bone, since the bone before it has just
      // moved the aimed object; values kept from the start of the pass would make later bones
      // overshoot.
      Vec3 cur = aimed.rotation() * s.axis;
      Vec3 want = goal - aimed.position();
      if (want.sqrMagnitude() < 1e-10f) continue;
      Quat r = Quat::fromToRotation(cur, want);
      // The turn is in world space, so it multiplies from the left. Normalizing keeps rounding
      // errors from building up over many passes.
      b.bone->setRotation((partial(r, mathf::clamp01(b.weight) * weight) * b.bone->rotation()).normalized());
    }
  };
  // At least one pass runs even when maxIterations is 0 or less.
  for (int it = 0; it < std::max(1, s.maxIterations); ++it) {
    ++iterations;
    aimPass();
    // The error is measured to the clamped goal, not the target; a clamped aim might otherwise
    // never come within tolerance.
    if (s.tolerance > 0 && aimError(aimed, s.axis, goal) <= s.tolerance) break;
  }
  if (pole && s.poleWeight > 0 && bones.back().bone) {
    // The twist turns the last bone about the aimed axis, which swings an
    // aimed transform that sits off that bone's pivot a little off target:
    // each twist is followed by an aim pass, whose small turns leave the
    // twist nearly whole.
    for (int round = 0; round < 3; ++round) {
      Vec3 a = (aimed.rotation() * s.axis).normalized();
      Vec3 p = Vec3::projectOnPlane(aimed.rotation() * s.poleAxis, a);
      Vec3 t = Vec3::projectOnPlane(*pole - aimed.position(), a);
      // A pole axis or pole direction lying along the aimed axis projects to nearly nothing and
      // defines no twist, so the loop ends.
      if (p.sqrMagnitude() <= 1e-8f || t.sqrMagnitude() <= 1e-8f) break;
      Quat r = Quat::fromToRotation(p, t);
      SceneObject* last = bones.back().bone;
      last->setRotation((partial(r, mathf::clamp01(s.poleWeight) * weight) * last->rotation()).normalized());
      aimPass();
    }
  }
  // Counts the main aim passes only; those that follow a pole twist are left out.
  return iterations;
}

void solveTwoBone(SceneObject& upper, SceneObject& lower, SceneObject& end, Vec3 target, const Quat* targetRotation,
                  const Vec3* bendGoal, float positionWeight, float rotationWeight) {
  float pw = mathf::clamp01(positionWeight);
  if (pw > 0) {
    Vec3 a = upper.position(), b = lower.position(), c = end.position();
    float lab = Vec3::distance(a, b), lbc = Vec3::distance(b, c);
    if (lab > 1e-5f && lbc > 1e-5f) {
      // The position weight moves the goal itself: at 0.5 the limb solves fully for the point
      // halfway between the animated end and the target.
      Vec3 t = Vec3::lerpUnclamped(c, target, pw);
      Vec3 at = t - a;
      float lat = at.magnitude();
      if (lat > 1e-5f) {
        Vec3 d = at / lat;
        // Keeps the three lengths a real triangle, a hair short of fully straight or fully folded.
        // Bones of 0.3 and 0.25 with a target 1.0 away solve for 0.5499 along the same direction.
        lat = std::clamp(lat, std::fabs(lab - lbc) + 1e-4f, lab + lbc - 1e-4f);
        // The side the joint bends to: towards the bend goal, else where it is.
        Vec3 hint = bendGoal ? *bendGoal - a : b - a;
        Vec3 side = hint - d * Vec3::dot(hint, d);
        // The hint lies along the line to the target, so it names no side. The normal of the
        // limb's current bend plane supplies one; a straight limb has no such plane and falls back
        // to a fixed world axis, then to another if that one is parallel to the line.
        if (side.sqrMagnitude() < 1e-10f) {
          Vec3 n = Vec3::cross(b - a, c - b);
          side = Vec3::cross(n.sqrMagnitude() > 1e-10f ? n : Vec3::right(), d);
          if (side.sqrMagnitude() < 1e-10f) side = Vec3::cross(Vec3::up(), d);
        }
        side = side.normalized();
        // Law of cosines for the angle at the root. With lab 3, lbc 4 and lat 5, cosA is 18 / 30 =
        // 0.6 and sinA 0.8, so the joint sits 1.8 along the line and 2.4 to the side.
        float cosA = std::clamp((lab * lab + lat * lat - lbc * lbc) / (2 * lab * lat), -1.0f, 1.0f);
        float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
        Vec3 joint = a + d * (lab * cosA) + side * (lab * sinA);
        upper.setRotation((Quat::fromToRotation(b - a, joint - a) * upper.rotation()).normalized());
        // Turning the upper bone has carried the other two along, so their positions must be read
        // again before the lower bone is turned.
        Vec3 nb = lower.position(), nc = end.position();
        Vec3 goal = a + d * lat;
        lower.setRotation((Quat::fromToRotation(nc - nb, goal - nb) * lower.rotation()).normalized());
      }
    }
  }
  // Comes last because the turns above also rotate the end bone. It does not depend on the
  // position weight, so a limb can take the target's rotation without reaching for it.
  if (targetRotation && rotationWeight > 0)
    end.setRotation(Quat::slerp(end.rotation(), *targetRotation, mathf::clamp01(rotationWeight)));
}

// ---- components -----------------------------------------------------------------

ENG_COMPONENT(AimSolver) {
  t.field("transform", &AimSolver::transform, "the aimed transform")
      .field("target", &AimSolver::target, "none: the solver rests")
      .field("poleTarget", &AimSolver::poleTarget)
      .field("axis", &AimSolver::axis, "aimed transform's local axis that points at the target")
      .field("poleAxis", &AimSolver::poleAxis, "its local axis that faces the pole")
      .field("IKPositionWeight", &AimSolver::IKPositionWeight, "[0..1]")
      .field("poleWeight", &AimSolver::poleWeight, "[0..1]")
      .field("tolerance", &AimSolver::tolerance, "stop once within [deg, >= 0]")
      .field("maxIterations", &AimSolver::maxIterations, "aim passes a frame [1..1000]").range(1, 1000)
      .field("clampWeight", &AimSolver::clampWeight, "0 free .. 1 held to the animation [0..1]")
      .field("clampSmoothing", &AimSolver::clampSmoothing, "[0..2]")
      .field("bones", &AimSolver::bones, "the chain, root first")
      .field("boneWeights", &AimSolver::boneWeights, "per bone [0..1]; missing: 1")
      .field("boneNames", &AimSolver::boneNames, "the chain by bone name, when bones is empty")
      .field("model", &AimSolver::model, "where boneNames are looked up; unset: the model here or below")
      .executionOrder(1000);  // after the animation and every other late update
}

namespace {
// The model's bone objects by name (the model here or below when unset);
// empty when the model has not loaded yet.
std::vector<Ref<SceneObject>> bonesNamed(SceneComponent& solver, const char* kind, SkinnedModel* m,
                                         const std::vector<std::string>& names) {
  std::vector<Ref<SceneObject>> out;
  if (!m) m = solver.object().getComponentInChildren<SkinnedModel>();
  if (!m || !m->asset()) return out;
  for (const std::string& n : names) {
    SceneObject* b = m->bone(n);
    if (!b) log::error("{} on \"{}\": the model \"{}\" has no bone \"{}\"", kind, solver.object().name(), m->model, n);
    // An unknown name still adds an empty reference, so each entry keeps the index of its name and
    // the weights and limb slots stay matched.
    out.push_back(b ? b->ref() : Ref<SceneObject>());
  }
  return out;
}

// A target or aimed object switched off (a weapon put away or dropped) is
// no target: the solver rests rather than pulling towards it.
bool usable(SceneObject* o) { return o && o->activeInHierarchy(); }
}  // namespace

void AimSolver::SetBoneWeight(int index, float weight) {
  if (index < 0 || index >= 64) return;
  // Skipped entries are filled with the default weight: setting index 2 on an empty list gives 1,
  // 1, weight.
  if (boneWeights.size() <= size_t(index)) boneWeights.resize(size_t(index) + 1, 1.0f);
  boneWeights[size_t(index)] = weight;
}

void AimSolver::lateUpdate() { solve(); }

void AimSolver::solve() {
  // Cleared first so that a frame in which the solver rests reports 0 instead of the last count.
  lastIterations_ = 0;
  SceneObject* aimed = transform.get();
  SceneObject* t = target.get();
  if (!usable(aimed) || !usable(t)) return;
  // The list stays empty until the model has loaded, so the lookup repeats each solve until then;
  // afterwards the filled list is reused.
  if (bones.empty() && !boneNames.empty()) bones = bonesNamed(*this, "AimSolver", model.get(), boneNames);
  std::vector<AimBone> chain;
  // Weights go by the index in bones, so an empty reference is dropped without shifting the
  // weights of the bones after it.
  for (size_t i = 0; i < bones.size(); ++i)
    if (SceneObject* b = bones[i].get()) chain.push_back({b, i < boneWeights.size() ? boneWeights[i] : 1.0f});
  AimSettings s{axis, poleAxis, IKPositionWeight, poleWeight, tolerance, maxIterations, clampWeight, clampSmoothing};
  Vec3 pole;
  const Vec3* polePtr = nullptr;
  if (SceneObject* p = poleTarget.get()) {
    pole = p->position();
    polePtr = &pole;
  }
  lastIterations_ = solveAim(chain, *aimed, t->position(), polePtr, s);
}

ENG_COMPONENT(LimbSolver) {
  t.field("bone1", &LimbSolver::bone1, "upper bone (upper arm, thigh)")
      .field("bone2", &LimbSolver::bone2, "middle bone (forearm, shin)")
      .field("bone3", &LimbSolver::bone3, "end bone (hand, foot)")
      .field("target", &LimbSolver::target, "none: the solver rests")
      .field("bendGoal", &LimbSolver::bendGoal, "the side the middle joint bends to; optional")
      .field("IKPositionWeight", &LimbSolver::IKPositionWeight, "[0..1]")
      .field("IKRotationWeight", &LimbSolver::IKRotationWeight, "[0..1]")
      .field("boneNames", &LimbSolver::boneNames, "upper, middle and end bone by name, for those unset")
      .field("model", &LimbSolver::model, "where boneNames are looked up; unset: the model here or below")
      .executionOrder(1010);  // after the aim solver, which moves what a hand may hold
}

void LimbSolver::lateUpdate() { solve(); }

void LimbSolver::solve() {
  if (!usable(target.get())) return;
  if (!namesLookedUp_ && boneNames.size() == 3 && !(bone1.get() && bone2.get() && bone3.get())) {
    auto named = bonesNamed(*this, "LimbSolver", model.get(), boneNames);
    // A result of three means the model was loaded. Only then is the lookup marked done, so a late
    // model is tried again, while a misspelt name is logged once and not every frame.
    if (named.size() == 3) {
      namesLookedUp_ = true;
      if (!bone1.get()) bone1 = named[0];
      if (!bone2.get()) bone2 = named[1];
      if (!bone3.get()) bone3 = named[2];
    }
  }
  SceneObject *a = bone1.get(), *b = bone2.get(), *c = bone3.get(), *t = target.get();
  // All three bones are needed; with one missing the limb keeps its animated pose.
  if (!a || !b || !c) return;
  Quat rot = t->rotation();
  Vec3 goal;
  const Vec3* goalPtr = nullptr;
  if (SceneObject* g = bendGoal.get()) {
    goal = g->position();
    goalPtr = &goal;
  }
  solveTwoBone(*a, *b, *c, t->position(), &rot, goalPtr, IKPositionWeight, IKRotationWeight);
}

}  // namespace eng
