#pragma once
// The inverse-kinematics kit: an aim solver that turns a chain of bones so
// an aimed transform points its axis at a target, and a two-bone limb
// solver that puts the end of a limb (hand, foot) on a target. Both act on
// scene objects' transforms after the animation has posed them, so they run
// after the other late updates (execution order 1000).
//
// Aim solver, per iteration, bone by bone from the first: the bone turns by
// its weight (times the overall weight) of the rotation that would take the
// aimed axis onto the direction to the target. Iterations stop early once
// the axis is within `tolerance` degrees. The clamp weight keeps the aim
// near where the animation pointed it: 0 turns freely, 1 not at all, and in
// between the axis turns at most (1 - clamp) × 180 degrees; each step of
// clamp smoothing eases the turn near that edge (sine). The pole, when
// set, twists the last bone about the aimed axis so the pole axis faces it.
//
// Limb solver: the middle joint (elbow, knee) bends in the plane of the
// limb's root, the target and the bend goal (when set; else the joint's
// current side), by the law of cosines; a target out of reach straightens
// the limb towards it. The position weight moves the end from where the
// animation put it towards the target; the rotation weight turns the end
// bone to the target's rotation.
#include <span>
#include <string>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class SceneObject;
class SkinnedModel;

struct AimSettings {
  Vec3 axis{0, 0, 1};      // the aimed transform's local axis that points at the target
  Vec3 poleAxis{0, 1, 0};  // its local axis that faces the pole
  float weight = 1;        // overall [0..1]
  float poleWeight = 0;    // [0..1]
  float tolerance = 0;     // stop once within [deg, >= 0]; 0: run every iteration
  int maxIterations = 4;   // aim passes a frame [1..1000]
  float clampWeight = 0.1f;  // [0..1]
  int clampSmoothing = 2;    // [0..2]
};

struct AimBone {
  SceneObject* bone = nullptr;
  float weight = 1;  // [0..1]
};

// Returns the iterations run. `pole` may be null.
int solveAim(std::span<const AimBone> bones, SceneObject& aimed, Vec3 target, const Vec3* pole,
             const AimSettings& settings);
// The degrees between the aimed axis and the direction to `target`.
float aimError(const SceneObject& aimed, Vec3 axis, Vec3 target);

// `bendGoal` may be null; `targetRotation` may be null (no rotation).
void solveTwoBone(SceneObject& upper, SceneObject& lower, SceneObject& end, Vec3 target, const Quat* targetRotation,
                  const Vec3* bendGoal, float positionWeight, float rotationWeight);

class AimSolver : public SceneComponent {
 public:
  Ref<SceneObject> transform;   // the aimed transform (a weapon's muzzle, the head)
  Ref<SceneObject> target;      // none (or switched off): the solver rests
  Ref<SceneObject> poleTarget;  // optional
  Vec3 axis{0, 0, 1};
  Vec3 poleAxis{0, 1, 0};
  float IKPositionWeight = 1;  // [0..1]
  float poleWeight = 0;        // [0..1]
  float tolerance = 0;         // [deg, >= 0]
  int maxIterations = 4;       // [>= 1]
  float clampWeight = 0.1f;    // [0..1]
  int clampSmoothing = 2;      // [0..2]
  std::vector<Ref<SceneObject>> bones;  // the chain, root first
  std::vector<float> boneWeights;       // per bone [0..1]; missing: 1
  // The chain by bone name, for a prefab whose bones the model makes at
  // load: used when `bones` is empty, looked up on `model` (unset: the
  // SkinnedModel on this object or under it) at the first solve.
  std::vector<std::string> boneNames;
  Ref<SkinnedModel> model;

  // The weight of chain bone i (the first three are the spine bones).
  void SetBoneWeight(int index, float weight);
  void lateUpdate() override;
  void solve();
  int lastIterations() const { return lastIterations_; }

 private:
  int lastIterations_ = 0;
};

class LimbSolver : public SceneComponent {
 public:
  Ref<SceneObject> bone1, bone2, bone3;  // upper, lower, end
  Ref<SceneObject> target;               // none (or switched off): the solver rests
  Ref<SceneObject> bendGoal;             // optional
  float IKPositionWeight = 1;  // [0..1]
  float IKRotationWeight = 1;  // [0..1]
  // The three bones by name, as for the aim solver's chain: used for the
  // bones left unset.
  std::vector<std::string> boneNames;
  Ref<SkinnedModel> model;

  void lateUpdate() override;
  void solve();

 private:
  bool namesLookedUp_ = false;
};

}  // namespace eng
