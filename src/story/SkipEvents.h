#pragma once
// Staged cutscene skipping. The cutscene's own entries record how far it
// has got (ChangeSkipValue); skipping fires the event of that stage, which
// stops the controller and makes the settings the remaining entries would
// have made. A stage's event that raises the stage makes the next stage's
// event run in the same call; the stages never wrap round.
//
// SkipButtonInstance keeps the on-screen skip button shown and clickable
// only while the player is switched off, as a cutscene keeps it.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class Button;
}

namespace game {

class FPSPlayer;

class SkipEvents : public eng::SceneComponent {
 public:
  eng::SceneEvent Skip0, Skip1, Skip2, Skip3;  // what skipping does at each stage
  int Skip = 0;                                // the stage reached [0..3]

  void ChangeSkipValue(int NewSkipValue) { Skip = NewSkipValue; }
  // Skips from the current stage (the skip button's click, a key).
  void Enable();
};

class SkipButtonInstance : public eng::SceneComponent {
 public:
  // The player whose state decides visibility; found on the first frame
  // through the main camera's rig.
  eng::Ref<FPSPlayer> FPSPlayerComponent;

  // Shown and clickable while the player is off; hidden otherwise.
  void check();

  void awake() override;
  void start() override;

 private:
  eng::Ref<eng::Button> button_;
};

}  // namespace game
