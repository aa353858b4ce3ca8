#pragma once
// Climbing onto ledges. An EdgeClimbTrigger is a box trigger along a ledge:
// a player inside it who jumps (or holds jump) while pushing forward is
// lifted onto the top of the box and a little past the edge. An
// EdgeClimbTriggerActivate switches such a trigger on when anything enters
// its own volume (it stays on).
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class Collider;
class BoxCollider;
}

namespace game {

class PlayerMotor;

class EdgeClimbTrigger : public eng::SceneComponent {
 public:
  float climbTime = 0.45f;      // [s] to get up
  float forwardOffset = 0.5f;   // past the edge [m]
  bool climbingNow = false;

  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;
  void update() override;

 private:
  eng::Routine Climb();
  eng::Ref<PlayerMotor> inside_;
};

class EdgeClimbTriggerActivate : public eng::SceneComponent {
 public:
  eng::Ref<eng::BoxCollider> triggerToActivate;  // starts disabled
  void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace game
