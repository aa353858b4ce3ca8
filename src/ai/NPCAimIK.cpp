/*
 * Moves a weight towards 1 while the AI sees its target and towards 0 otherwise, and hands the aim
 * solver that weight together with a helper object placed at the AI's targetPos.
 */
#include "ai/NPCAimIK.h"

#include <algorithm>

#include "ai/AI.h"
#include "platform/animation/IKSolvers.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace game {

using namespace eng;

ENG_COMPONENT(NPCAimIK) {
  t.field("blendSpeed", &NPCAimIK::blendSpeed, "how fast the aim comes and goes [1/s, > 0]").executionOrder(900);
}

void NPCAimIK::lateUpdate() {
  AI* ai = object().getComponent<AI>();
  AimSolver* solver = object().getComponentInChildren<AimSolver>();
  if (!ai || !solver) return;
  SceneObject* target = ai->state.target.get();
  bool aiming = ai->isActiveAndEnabled() && target && ai->state.targetVisible;
  float step = std::max(blendSpeed, 0.01f) * time().deltaTime();
  // At blendSpeed 4 and a frame of 0.02 s the step is 0.08, so a full fade takes 0.25 s.
  weight_ = std::clamp(weight_ + (aiming ? step : -step), 0.0f, 1.0f);
  if (!point_) {
    SceneObject* p = runtime().createObject("Aim Point", &object());
    point_ = p->ref();
  }
  // Left where it was when aiming stops, so the fade-out still points at the last aim position.
  if (aiming) point_.get()->setPosition(ai->state.targetPos);
  solver->target = weight_ > 0 ? point_ : Ref<SceneObject>();
  solver->IKPositionWeight = weight_;
  if (AnimParams* a = ai->state.AnimStateMachine.get()) a->SetBool("Aiming", aiming);
}

}  // namespace game
