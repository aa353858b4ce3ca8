#pragma once
// Points an NPC's weapon at what it fights: while its AI has a target in
// sight, the aim solver on its model turns the spine and arm so the
// weapon's muzzle points at the target's eye, and the "Aiming" AnimParam
// raises the arms into the aiming pose; otherwise both fade out. Runs after
// the animator and before the solvers (late update, order 900).
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AimSolver;
class AnimParams;
}  // namespace eng

namespace game {

class AI;

class NPCAimIK : public eng::SceneComponent {
 public:
  float blendSpeed = 4;  // how fast the aim comes and goes [1/s, > 0]

  void lateUpdate() override;
  float weight() const { return weight_; }

 private:
  eng::Ref<eng::SceneObject> point_;
  float weight_ = 0;
};

}  // namespace game
