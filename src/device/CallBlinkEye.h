#pragma once
// Plays one eyelid blink on the scene's camera (the object named "camera"),
// for cutscenes and wake-up moments wired in the scenes.
#include "platform/scene/SceneComponent.h"

namespace game {

class CallBlinkEye : public eng::SceneComponent {
 public:
  void Blink();
};

}  // namespace game
