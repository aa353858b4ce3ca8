/*
 * Turns the runtime's input source into the flags and axes of one frame. Each update first
 * releases everything, then copies buttons and axes across, so a frame without input leaves no
 * stale press behind. The move stick also passes a radial dead zone, whose size GameSettings may
 * replace at the start or later.
 */
#include "player/InputControl.h"

#include <cmath>

#include "platform/input/InputSource.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/GameSettings.h"

namespace game {

using eng::InputAxis;
using eng::InputButton;

ENG_COMPONENT(InputControl) {
  t.field("deadzone", &InputControl::deadzone, "radial dead zone of the move input [0..1)")
      .field("inputEnabled", &InputControl::inputEnabled, "controls are read")
      .executionOrder(-100);  // before every role that reads the flags
}

// Without the settings module the dead zone keeps the value the component already has.
void InputControl::start() {
  if (auto* settings = runtime().findModule<GameSettings>()) settings->applyTo(*this);
}

void InputControl::clearAll() {
  bool keepEnabled = inputEnabled;
  float keepDeadzone = deadzone;
  fireHold = firePress = reloadPress = fireModePress = xboxDpadUpPress = false;
  zoomHold = zoomPress = meleePress = flashlightPress = grenadeHold = false;
  nextWeaponPress = prevWeaponPress = dropPress = false;
  slotPress = 0;
  moveX = moveY = 0;
  jumpHold = jumpPress = crouchHold = proneHold = pronePress = sprintHold = sprintPress = false;
  leanLeftHold = leanRightHold = false;
  lookX = lookY = stickLookX = stickLookY = 0;
  viewTogglePress = useHold = usePress = useRelease = false;
  orderFollowersPress = bulletTimePress = pausePress = false;
  inputEnabled = keepEnabled;
  deadzone = keepDeadzone;
}

// The clearing must come before the early return: with no input source or with inputEnabled off,
// held controls drop to released and the axes to 0 instead of freezing at their last values.
void InputControl::update() {
  clearAll();
  auto* in = runtime().findModule<eng::Input>();
  if (!in || !inputEnabled) return;
  auto held = [&](InputButton b) { return in->held(b); };
  auto pressed = [&](InputButton b) { return in->pressed(b); };

  fireHold = held(InputButton::Fire);
  firePress = pressed(InputButton::Fire);
  reloadPress = pressed(InputButton::Reload);
  fireModePress = pressed(InputButton::FireMode);
  xboxDpadUpPress = pressed(InputButton::DpadUp);
  zoomHold = held(InputButton::Zoom);
  zoomPress = pressed(InputButton::Zoom);
  meleePress = pressed(InputButton::Melee);
  flashlightPress = pressed(InputButton::Flashlight);
  grenadeHold = held(InputButton::Grenade);
  nextWeaponPress = pressed(InputButton::NextWeapon);
  slotPress = 0;
  // Relies on nine consecutive enumerators from Slot1. The loop stops at the first pressed one, so
  // with 3 and 5 down in the same frame slotPress is 3.
  for (int i = 0; i < 9 && slotPress == 0; ++i)
    if (pressed(InputButton(int(InputButton::Slot1) + i))) slotPress = i + 1;
  prevWeaponPress = pressed(InputButton::PrevWeapon);
  dropPress = pressed(InputButton::Drop);

  jumpHold = held(InputButton::Jump);
  jumpPress = pressed(InputButton::Jump);
  crouchHold = held(InputButton::Crouch);
  proneHold = held(InputButton::Prone);
  pronePress = pressed(InputButton::Prone);
  sprintHold = held(InputButton::Sprint);
  sprintPress = pressed(InputButton::Sprint);
  leanLeftHold = held(InputButton::LeanLeft);
  leanRightHold = held(InputButton::LeanRight);

  viewTogglePress = pressed(InputButton::ViewToggle);
  useHold = held(InputButton::Use);
  usePress = pressed(InputButton::Use);
  useRelease = in->released(InputButton::Use);
  orderFollowersPress = pressed(InputButton::OrderFollowers);
  bulletTimePress = pressed(InputButton::BulletTime);
  pausePress = pressed(InputButton::Pause);

  // Move input: a radial dead zone, rescaled so the edge of the zone is 0
  // and full deflection stays 1; diagonals never exceed 1.
  float x = in->axis(InputAxis::MoveX), y = in->axis(InputAxis::MoveY);
  // The zone is measured on the length of the stick vector, not on each axis, so a small sideways
  // part survives when the stick is pushed far forward.
  float m = std::sqrt(x * x + y * y);
  // The upper limit keeps the divisor 1 - dz at 0.05 or more; a dead zone of 1 would otherwise
  // divide by zero.
  float dz = deadzone < 0 ? 0 : (deadzone > 0.95f ? 0.95f : deadzone);
  // A centred stick ends here even with a dead zone of 0, so the division by m below never sees a
  // zero length.
  if (m <= dz || m <= 0) {
    moveX = moveY = 0;
  } else {
    // With a dead zone of 0.2, x = 0.6 and y = 0 give (0.6 - 0.2) / 0.8 = 0.5. A diagonal of (1,
    // 1) has length 1.41, is capped to 1 and comes out as about (0.71, 0.71).
    float scaled = (std::fmin(m, 1.0f) - dz) / (1 - dz);
    moveX = x / m * scaled;
    moveY = y / m * scaled;
  }
  // The mouse turn is an amount for this frame and stays unlimited; the stick values are rates and
  // are held to -1..1.
  lookX = in->axis(InputAxis::LookX);
  lookY = in->axis(InputAxis::LookY);
  stickLookX = eng::mathf::clamp(in->axis(InputAxis::StickLookX), -1.0f, 1.0f);
  stickLookY = eng::mathf::clamp(in->axis(InputAxis::StickLookY), -1.0f, 1.0f);
}

}  // namespace game
