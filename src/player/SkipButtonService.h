#pragma once
// The cutscene skip button sits with the cutscenes, above the player. It
// publishes this service so that the player's cinematic mover can have it
// look again at every switch of the view, without the player naming it.
#include "platform/scene/Runtime.h"

namespace game {

class SkipButtonService {
 public:
  virtual ~SkipButtonService() = default;
  // Every skip button of the scene shows or hides itself for the player's state.
  virtual void check() = 0;

  static SkipButtonService* of(eng::Runtime& runtime) { return runtime.service<SkipButtonService>(); }
};

}  // namespace game
