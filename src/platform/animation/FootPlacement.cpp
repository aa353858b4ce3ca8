/*
 * Fits an animated character's legs to the ground in two passes over the feet each late update.
 * The first pass casts a ray per foot and works out how far that foot should move; the hips are
 * then lowered once for both. The second pass solves each leg from the moved hips and tilts the
 * foot, so it must come after the hips have moved.
 */
#include "platform/animation/FootPlacement.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/Animator.h"
#include "platform/animation/IKSolvers.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(FootPlacement) {
  t.field("model", &FootPlacement::model, "unset: the SkinnedModel here or under this object")
      .field("weight", &FootPlacement::weight, "[0..1]")
      .field("maxStep", &FootPlacement::maxStep, "highest step a foot follows [m, > 0]")
      .field("rayStart", &FootPlacement::rayStart, "ground looked for from this high [m, > 0]")
      .field("footHeight", &FootPlacement::footHeight, "ankle above the sole [m, >= 0]")
      .field("hipsSpeed", &FootPlacement::hipsSpeed, "how fast the hips settle [1/s, > 0]")
      .field("groundMask", &FootPlacement::groundMask, "layers that count as ground")
      .executionOrder(900);  // after the animation, before the aim and limb solvers
}

// The explicit reference wins, then this object, then its direct children; deeper descendants are
// not searched.
SkinnedModel* FootPlacement::skinned() const {
  if (auto* m = model.get()) return m;
  if (auto* m = object().getComponent<SkinnedModel>()) return m;
  for (SceneObject* c : object().children())
    if (auto* m = c->getComponent<SkinnedModel>()) return m;
  return nullptr;
}

void FootPlacement::lateUpdate() {
  SkinnedModel* sm = skinned();
  if (!sm || weight <= 0) return;
  if (auto* a = sm->object().getComponent<Animator>(); a && a->ragdollActive()) return;
  auto* physics = runtime().findModule<PhysicsWorld>();
  if (!physics) return;
  SceneObject* hips = sm->bone("Hips");
  SceneObject* legs[2][3] = {{sm->bone("UpperLeg_L"), sm->bone("LowerLeg_L"), sm->bone("Foot_L")},
                             {sm->bone("UpperLeg_R"), sm->bone("LowerLeg_R"), sm->bone("Foot_R")}};
  if (!hips) return;
  float groundY = object().position().y;
  float want[2] = {0, 0};
  Vec3 normal[2] = {Vec3::up(), Vec3::up()};
  bool found[2] = {false, false};
  for (int s = 0; s < 2; ++s) {
    if (!legs[s][0] || !legs[s][1] || !legs[s][2]) continue;
    Vec3 f = legs[s][2]->position();
    RaycastHit hit;
    // With the defaults the ray starts 0.6 above the object's origin and ends 0.45 below it.
    Vec3 from{f.x, groundY + rayStart, f.z};
    if (!physics->raycast(from, Vec3::down(), hit, rayStart + maxStep, uint32_t(groundMask), QueryTriggers::Ignore))
      continue;
    float lift = std::max(0.0f, f.y - groundY - footHeight);  // what the animation raised the foot
    // Example with the origin at 0 and footHeight 0.09: a foot at 0.19 has lift 0.10, so ground at
    // 0.2 gives target 0.39 and a correction of 0.20.
    float target = hit.point.y + footHeight + lift;
    want[s] = std::clamp(target - f.y, -maxStep, maxStep);
    normal[s] = hit.normal;
    found[s] = true;
  }
  // The hips follow the lower foot down, smoothly.
  float drop = std::min({0.0f, found[0] ? want[0] : 0.0f, found[1] ? want[1] : 0.0f}) * mathf::clamp01(weight);
  // At 60 frames a second the default speed closes about 13% of the gap per frame; the clamp
  // prevents overshoot on a long frame.
  float k = mathf::clamp01(hipsSpeed * time().deltaTime());
  hipsOffset_ += (drop - hipsOffset_) * k;
  hips->setPosition(hips->position() + Vec3(0, hipsOffset_, 0));
  for (int s = 0; s < 2; ++s) {
    offsets_[s] = found[s] ? want[s] : 0.0f;
    if (!found[s]) continue;
    SceneObject* foot = legs[s][2];
    // The foot's position is read after the hips moved, so their share is taken off the
    // correction.
    Vec3 goal = foot->position() + Vec3(0, want[s] - hipsOffset_, 0);
    Vec3 knee = legs[s][1]->position() + object().forward() * 0.5f;
    solveTwoBone(*legs[s][0], *legs[s][1], *foot, goal, nullptr, &knee, weight, 0);
    // The tilt is applied in front of the animated rotation, so the foot keeps its animated pose
    // relative to the slope.
    Quat tilt = Quat::fromToRotation(Vec3::up(), normal[s]);
    foot->setRotation(Quat::slerp(foot->rotation(), tilt * foot->rotation(), mathf::clamp01(weight)));
  }
}

}  // namespace eng
