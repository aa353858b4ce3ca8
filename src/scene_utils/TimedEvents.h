#pragma once
// Scene helpers that act after a delay: destroy objects, fire a SceneEvent
// once, or fire it over and over. Waits are scaled game time.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
}

namespace game {

// On its first frame: activates ObjectDestroy, then after waitTime destroys
// it and this component's own object.
class DestroyObjectWithTime : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> ObjectDestroy;  // shown, then destroyed; unset: only this object goes
  int waitTime = 0;                          // [s, >= 0]

  void start() override;
  eng::Routine WaitForSec();
};

// Enable(): after waitTime fires TimedEvent once. Every call starts one more
// independent wait.
class SceneEventWithTime : public eng::SceneComponent {
 public:
  eng::SceneEvent TimedEvent;
  int waitTime = 0;  // [s, >= 0]

  void Enable();
  eng::Routine WaitForSec();
};

// Enable(): fires TimedEvent every waitTime seconds until the object is
// deactivated or destroyed. Every call adds one more repeating chain.
class SceneEventWithTimeDelay : public eng::SceneComponent {
 public:
  eng::SceneEvent TimedEvent;
  int waitTime = 0;  // [s, >= 0]; 0 fires every frame

  void Enable();
  eng::Routine WaitForSec();
};

}  // namespace game
