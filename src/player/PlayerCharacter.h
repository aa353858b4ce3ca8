#pragma once
// The player's visible body, as far as the framework reaches it: it
// registers with the CameraControl and the PlayerMotor on its first frame,
// takes hit reactions and pick-ups, and re-selects its weapon model. The
// model and animation work fills in around these.
#include "platform/scene/SceneComponent.h"

namespace game {

class PlayerCharacter : public eng::SceneComponent {
 public:
  float tpswitchTime = 0;        // written by the CameraControl at each view switch
  int lastWeapon = 0;            // weaponNumber whose model is shown; -1 redoes the selection
  float fireTime = -16;
  float reloadStartTime = -32;
  bool UseHitOrPickUpAnim = false;

  int hitReactions = 0;          // CallHitReaction calls (the animation hook)
  int pickUps = 0;

  void CallHitReaction();
  void CallPickUp();
  void SelectCurrentWeapon();

  void start() override;
};

}  // namespace game
