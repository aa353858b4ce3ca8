#pragma once
// Switches the player's controls off for a cutscene and on again after it:
// the FPSPlayer (whose state the skip button follows), the controls (which
// then read as released, so a held key does not walk the player on) and the
// mouse look of the main camera (so the view the cameras blend back to is
// the one the player left). The player is the one the main camera's rig
// follows, found when the switch is first used, as the skip button finds it.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class FPSPlayer;

class PlayerCutsceneSwitch : public eng::SceneComponent {
 public:
  void SwitchOff() { apply(false); }
  void SwitchOn() { apply(true); }

 private:
  void apply(bool on);
};

}  // namespace game
