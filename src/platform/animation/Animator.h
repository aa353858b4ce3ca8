#pragma once
// Plays a character's animation state machine on its skinned model: each
// frame, before the other late updates (head-look, aim and limb solvers
// correct what it sets), it reads the AnimParams that game code drives,
// takes the transitions, blends the layers and writes the bones' local
// poses.
//
// A ragdoll takes over: once any bone carries a rigid body that physics
// moves (not kinematic), the animator stops writing bones and leaves the
// pose to the bodies. Root motion is the AnimParams' `applyRootMotion`
// (off by default): when on, the base layer's travel over the ground
// (AnimatorController.h) moves the object carrying those AnimParams, the
// character the game drives, and the clips play in place.
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class AnimParams;
class SkinnedModel;

class Animator : public SceneComponent {
 public:
  // ---- designer fields ------------------------------------------------
  std::string controller;        // controller asset; empty: the AnimParams' controller
  Ref<AnimParams> parameters;    // unset: the AnimParams on this object
  Ref<SkinnedModel> model;       // unset: the SkinnedModel on this object or under it

  void start() override;
  void lateUpdate() override;

  // ---- what it is doing -----------------------------------------------
  const AnimatorInstance& instance() const { return instance_; }
  std::string stateName(int layer = 0) const { return instance_.currentStateName(layer); }
  // The bones are left to physics.
  bool ragdollActive() const { return ragdoll_; }
  // Evaluates now with a frame of `dt` (tests, tools).
  void evaluate(float dt);

 private:
  bool ensureBound();
  bool bonesDynamic() const;
  AnimParams* params() const;
  SkinnedModel* skinned() const;
  AnimatorInstance instance_;
  std::vector<BonePose> pose_;
  std::string boundController_;
  int boundChanges_ = -1;
  bool ragdoll_ = false;
  bool warned_ = false;
};

}  // namespace eng
