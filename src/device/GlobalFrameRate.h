#pragma once
// Sets 61 frames per second once for the whole run: the first instance keeps
// its object across scene loads; later copies (a reloaded first scene) do
// nothing and stay in their scene.
#include "platform/scene/SceneComponent.h"

namespace game {

class GlobalFrameRate : public eng::SceneComponent {
 public:
  // The class-wide flag: an instance has set the rate and survives. It
  // clears again when that instance's object is destroyed, so a later first
  // scene (or a new runtime) sets the rate again.
  static bool initialized();

  void awake() override;
};

}  // namespace game
