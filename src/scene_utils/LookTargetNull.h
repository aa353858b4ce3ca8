#pragma once
// StopFollowing(): the character's head stops tracking its follow target.
#include "platform/animation/HeadLook.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class LookTargetNull : public eng::SceneComponent {
 public:
  eng::Ref<eng::HeadLook> myLookComponent;

  void StopFollowing();
};

}  // namespace game
