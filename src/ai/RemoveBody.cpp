/*
 * Prepares a dead body once when the component starts, then waits in fixedUpdate() until the stay
 * time has passed and destroys the object. The preparation is chosen by flags: collision between
 * body parts, release of the own rigid body, and the death animation.
 */
#include "ai/RemoveBody.h"

#include "ai/PlayerView.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"

namespace game {

namespace {
// start() switches off this layer against itself, which affects the whole layer and not just this
// body's parts.
constexpr int kBodyPartLayer = 13;
}

ENG_COMPONENT(RemoveBody) {
  t.field("bodyStayTime", &RemoveBody::bodyStayTime, "[s]; the death overwrites it").range(0, eng::kMaxDuration)
      .field("GunPickup", &RemoveBody::GunPickup, "dropped weapon detached first")
      .field("HaveMultipleDeathAnim", &RemoveBody::HaveMultipleDeathAnim)
      .field("MinInclusive", &RemoveBody::MinInclusive)
      .field("maxExclusive", &RemoveBody::maxExclusive)
      .field("IgnoreCollisonAi", &RemoveBody::IgnoreCollisonAi, "NPC body parts stop colliding with each other")
      .field("IfDieOnNavLink", &RemoveBody::IfDieOnNavLink)
      .field("PlayerCollision", &RemoveBody::PlayerCollision, "no damage zones exist yet: no effect")
      .field("KinematicFalseOnlyOnNavLink", &RemoveBody::KinematicFalseOnlyOnNavLink);
}

// The first frame after the death enabled it.
void RemoveBody::start() {
  // 1.
  startTime = time().time();
  ownBody = object().getComponent<eng::RigidBody>();
  // 2.
  if (IgnoreCollisonAi) eng::physics(*this).setLayerCollision(kBodyPartLayer, kBodyPartLayer, false);
  // 3.
  if (IfDieOnNavLink && KinematicFalseOnlyOnNavLink)
    if (eng::RigidBody* b = ownBody.get()) b->isKinematic = false;
  // 4.
  if (HaveMultipleDeathAnim) {
    AnimStateMachine = object().getComponentInChildren<eng::AnimParams>(true);
    // The upper bound is not drawn, so the defaults 0 and 1 give state 0.
    if (eng::AnimParams* a = AnimStateMachine.get()) a->SetInteger("AnimState", random().range(MinInclusive, maxExclusive));
  }
}

// The weapon and the stuck objects must leave the body before destroy(), or they would go with it.
// With startTime 100 and a stay of 15, this happens on the first fixed step after 115.
void RemoveBody::fixedUpdate() {
  if (time().time() <= startTime + bodyStayTime) return;
  // 1.
  if (eng::SceneObject* gun = GunPickup.get()) gun->setParent(nullptr, true);
  // 2.
  if (PlayerViewService* p = PlayerViewService::of(runtime())) p->freeStuckObjects(object());
  // 3.
  runtime().destroy(&object());
  // Keeps later fixed steps from repeating the removal.
  setEnabled(false);
}

}  // namespace game
