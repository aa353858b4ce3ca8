#pragma once
// The view angles: yaw and pitch from the mouse and the stick (raw, or
// smoothed when the player asks for it), the pitch clamped, plus the
// recoil offsets the weapon kick adds, which recover towards zero. It
// turns the player's body by the yaw; the CameraControl builds the
// camera's rotation from viewRotation(). The player's settings
// (GameSettings) set sensitivity, invertY, smoothLook and padSensitivity.
#include "platform/math/Quat.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class InputControl;
class FPSPlayer;

class SmoothMouseLook : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  float sensitivity = 1;            // mouse factor [> 0]
  float stickSensitivity = 160;     // stick turn rate at full deflection [deg/s]
  float padSensitivity = 1;         // the player's factor on that rate [> 0]
  bool smoothLook = false;          // ease the view towards the input (players who want it turn it on)
  float smoothSpeed = 25;           // rate of that easing [1/s, > 0]
  float minimumY = -85, maximumY = 85;  // pitch limits [deg]
  float recoilRecoverySpeed = 6;    // rate the recoil returns to 0 [1/s]
  bool invertY = false;

  // ---- state read by others ----------------------------------------------
  float inputX = 0;           // view yaw [deg]
  float inputY = 0;           // view pitch [deg]; positive looks up, -70 or lower steeply down
  float horizontalDelta = 0;  // yaw change this frame [deg]
  float verticalDelta = 0;    // pitch change this frame [deg]
  bool dzAiming = false;      // free-aim mode
  float recoilX = 0;          // yaw offset from kicks [deg]
  float recoilY = 0;          // pitch offset from kicks [deg], positive up
  float sensitivityAmt = 1;   // sensitivity in force (lower while zoomed)

  eng::Ref<eng::SceneObject> playerObj;  // turned by the yaw; found through the CameraControl
  eng::Ref<InputControl> InputComponent;

  // Yaw and pitch with the recoil, as a rotation (roll none).
  eng::Quat viewRotation() const;
  // Sets the view at once (teleports, loads, cinematics).
  void SetView(float yaw, float pitch);
  // Turns the view and the body by `degrees` of yaw at once (a turning
  // platform carries the player round).
  void Turn(float degrees);

  void start() override;
  void update() override;

 private:
  float targetX_ = 0, targetY_ = 0;
  bool linked_ = false;
  void link();
};

}  // namespace game
