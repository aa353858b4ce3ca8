/*
 * Remembers the player motor inside a ledge's trigger and, when that player holds jump while
 * pushing forward, runs a routine that carries the capsule up and over the edge. The trigger
 * callbacks keep inside_, update() tests the conditions and raises climbingNow, and Climb() lowers
 * it when it ends, so a second climb cannot start during the first.
 */
#include "player/EdgeClimb.h"

#include <cmath>

#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/InputControl.h"
#include "player/PlayerMotor.h"

namespace game {

using namespace eng;

ENG_COMPONENT(EdgeClimbTrigger) {
  t.field("climbTime", &EdgeClimbTrigger::climbTime, "[s] to get up")
      .field("forwardOffset", &EdgeClimbTrigger::forwardOffset, "past the edge [m]");
}
ENG_COMPONENT(EdgeClimbTriggerActivate) {
  t.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate, "box trigger switched on");
}

void EdgeClimbTrigger::onTriggerEnter(Collider& other) {
  if (auto* m = other.object().getComponent<PlayerMotor>()) inside_ = m;
}

void EdgeClimbTrigger::onTriggerExit(Collider& other) {
  if (inside_ && &inside_->object() == &other.object() && !climbingNow) inside_ = nullptr;
}

void EdgeClimbTrigger::update() {
  PlayerMotor* m = inside_.get();
  // Swimmers too: this is how a pool with a high edge is left.
  if (!m || climbingNow || m->prone || m->mantling) return;
  auto* in = m->object().getComponent<InputControl>();
  if (!in || !in->jumpHold || in->moveY <= 0.1f) return;
  climbingNow = true;
  startRoutine("Climb", Climb());
}

Routine EdgeClimbTrigger::Climb() {
  // A handle of its own, tested again each frame, so the climb stops if the motor goes away.
  Ref<PlayerMotor> motor = inside_;
  auto* box = object().getComponent<Collider>();
  if (!motor || !box) {
    climbingNow = false;
    co_return;
  }
  Bounds b = box->bounds();
  Vec3 startFeet = motor->feetPosition();
  Vec3 fwd = motor->object().forward();
  Vec3 endFeet{startFeet.x + fwd.x * forwardOffset, b.max.y + 0.02f, startFeet.z + fwd.z * forwardOffset};
  motor->hideWeapon = true;
  double start = time().now();
  // Up first, then over the edge.
  while (motor && time().now() < start + climbTime) {
    float t = float((time().now() - start) / climbTime);
    // The first 60% of the time is a straight rise, the rest a level move forward. With climbTime
    // 0.45 s the turn comes after 0.27 s.
    Vec3 target = t < 0.6f ? Vec3{startFeet.x, startFeet.y + (endFeet.y - startFeet.y) * (t / 0.6f), startFeet.z}
                           : Vec3::lerp(Vec3{startFeet.x, endFeet.y, startFeet.z}, endFeet, (t - 0.6f) / 0.4f);
    // The move is measured from where the feet are now, so distance lost to an obstacle in one
    // frame is asked for again in the next.
    if (auto* cc = motor->capsule.get()) cc->Move(target - cc->feetPosition());
    co_await nextFrame();
  }
  climbingNow = false;
}

void EdgeClimbTriggerActivate::onTriggerEnter(Collider& /*other*/) {
  if (auto* t = triggerToActivate.get()) t->setEnabled(true);
}

}  // namespace game
