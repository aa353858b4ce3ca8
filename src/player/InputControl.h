#pragma once
// The player's controls for this frame, read from the runtime's input
// source (eng::Input) at the start of every update. Everything the player
// roles and the weapons act on is a flag or an axis here, so no role reads
// a device. Presses are true for the one frame the control went down.
#include "platform/scene/SceneComponent.h"

namespace game {

class InputControl : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  float deadzone = 0.2f;  // radial dead zone of the move input [0..1)
  bool inputEnabled = true;  // cleared by cinematics: every control reads as released

  // ---- weapon controls --------------------------------------------------
  bool fireHold = false, firePress = false;
  bool reloadPress = false;
  bool fireModePress = false;
  bool xboxDpadUpPress = false;  // gamepad alternative for the fire mode
  bool zoomHold = false, zoomPress = false;
  bool meleePress = false;
  bool flashlightPress = false;
  bool grenadeHold = false;
  bool nextWeaponPress = false, prevWeaponPress = false;
  int slotPress = 0;             // number key pressed this frame (1..9), 0 none
  bool dropPress = false;

  // ---- movement -------------------------------------------------------
  float moveX = 0, moveY = 0;  // after the dead zone [-1..1], length <= 1
  bool jumpHold = false, jumpPress = false;
  bool crouchHold = false;
  bool proneHold = false, pronePress = false;
  bool sprintHold = false, sprintPress = false;
  bool leanLeftHold = false, leanRightHold = false;

  // ---- view -----------------------------------------------------------
  float lookX = 0, lookY = 0;            // mouse turn this frame [deg at sensitivity 1]
  float stickLookX = 0, stickLookY = 0;  // stick turn rate [-1..1]
  bool viewTogglePress = false;

  // ---- other ----------------------------------------------------------
  bool useHold = false, usePress = false, useRelease = false;
  bool orderFollowersPress = false;
  bool bulletTimePress = false;
  bool pausePress = false;

  void start() override;
  void update() override;

 private:
  void clearAll();
};

}  // namespace game
