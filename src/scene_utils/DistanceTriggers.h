#pragma once
// Scene helpers driven by the distance between objects, checked every frame.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
}

namespace game {

// Fires onDistanceReached when target comes within triggerDistance of this
// object: once per lifetime with triggerOnce, else every frame in range.
class DistanceEventTrigger : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> target;  // unset: nothing happens
  float triggerDistance = 5;          // [m, >= 0], inclusive
  bool triggerOnce = true;
  eng::SceneEvent onDistanceReached;

  void update() override;
  bool eventTriggered() const { return eventTriggered_; }

 private:
  bool eventTriggered_ = false;
};

// Each frame every object of targetObjects is active exactly when it is
// within distanceThreshold of player; objects it switched off come back when
// the player returns (this component's own object must stay active).
class EnableDisableByDistance : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> player;
  std::vector<eng::Ref<eng::SceneObject>> targetObjects;  // unset entries are passed over
  float distanceThreshold = 10;                          // [m, >= 0], inclusive

  void update() override;
};

}  // namespace game
