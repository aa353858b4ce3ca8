#include "player/InputControl.h"

#include <cmath>

#include "platform/input/InputSource.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

using eng::Axis;
using eng::Button;

ENG_COMPONENT(InputControl) {
  t.field("deadzone", &InputControl::deadzone, "radial dead zone of the move input [0..1)")
      .field("inputEnabled", &InputControl::inputEnabled, "controls are read")
      .executionOrder(-100);  // before every role that reads the flags
}

void InputControl::clearAll() {
  bool keepEnabled = inputEnabled;
  float keepDeadzone = deadzone;
  fireHold = firePress = reloadPress = fireModePress = xboxDpadUpPress = false;
  zoomHold = zoomPress = meleePress = flashlightPress = grenadeHold = false;
  nextWeaponPress = prevWeaponPress = dropPress = false;
  moveX = moveY = 0;
  jumpHold = jumpPress = crouchHold = proneHold = pronePress = sprintHold = false;
  leanLeftHold = leanRightHold = false;
  lookX = lookY = stickLookX = stickLookY = 0;
  viewTogglePress = useHold = usePress = useRelease = false;
  orderFollowersPress = bulletTimePress = pausePress = false;
  inputEnabled = keepEnabled;
  deadzone = keepDeadzone;
}

void InputControl::update() {
  clearAll();
  auto* in = runtime().findModule<eng::Input>();
  if (!in || !inputEnabled) return;
  auto held = [&](Button b) { return in->held(b); };
  auto pressed = [&](Button b) { return in->pressed(b); };

  fireHold = held(Button::Fire);
  firePress = pressed(Button::Fire);
  reloadPress = pressed(Button::Reload);
  fireModePress = pressed(Button::FireMode);
  xboxDpadUpPress = pressed(Button::DpadUp);
  zoomHold = held(Button::Zoom);
  zoomPress = pressed(Button::Zoom);
  meleePress = pressed(Button::Melee);
  flashlightPress = pressed(Button::Flashlight);
  grenadeHold = held(Button::Grenade);
  nextWeaponPress = pressed(Button::NextWeapon);
  prevWeaponPress = pressed(Button::PrevWeapon);
  dropPress = pressed(Button::Drop);

  jumpHold = held(Button::Jump);
  jumpPress = pressed(Button::Jump);
  crouchHold = held(Button::Crouch);
  proneHold = held(Button::Prone);
  pronePress = pressed(Button::Prone);
  sprintHold = held(Button::Sprint);
  leanLeftHold = held(Button::LeanLeft);
  leanRightHold = held(Button::LeanRight);

  viewTogglePress = pressed(Button::ViewToggle);
  useHold = held(Button::Use);
  usePress = pressed(Button::Use);
  useRelease = in->released(Button::Use);
  orderFollowersPress = pressed(Button::OrderFollowers);
  bulletTimePress = pressed(Button::BulletTime);
  pausePress = pressed(Button::Pause);

  // Move input: a radial dead zone, rescaled so the edge of the zone is 0
  // and full deflection stays 1; diagonals never exceed 1.
  float x = in->axis(Axis::MoveX), y = in->axis(Axis::MoveY);
  float m = std::sqrt(x * x + y * y);
  float dz = deadzone < 0 ? 0 : (deadzone > 0.95f ? 0.95f : deadzone);
  if (m <= dz || m <= 0) {
    moveX = moveY = 0;
  } else {
    float scaled = (std::fmin(m, 1.0f) - dz) / (1 - dz);
    moveX = x / m * scaled;
    moveY = y / m * scaled;
  }
  lookX = in->axis(Axis::LookX);
  lookY = in->axis(Axis::LookY);
  stickLookX = eng::mathf::clamp(in->axis(Axis::StickLookX), -1.0f, 1.0f);
  stickLookY = eng::mathf::clamp(in->axis(Axis::StickLookY), -1.0f, 1.0f);
}

}  // namespace game
