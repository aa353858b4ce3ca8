#pragma once
// The default binding table of the desktop player: which keys, mouse
// buttons and gamepad controls drive each of the framework's buttons and
// axes. Controls are named as SDL names them (scancode names such as
// "Left Shift", game-controller names such as "rightshoulder"), so the
// table reads like a key map and every name is checked against SDL.
//
//   keyboard and mouse                     gamepad
//   W A S D    move                         left stick
//   mouse      look                         right stick
//   left/right mouse  fire / aim            right / left trigger
//   Space jump, C crouch, Z prone           A jump, B crouch, d-pad down prone
//   Q / E lean                              d-pad left / right
//   R reload, F use, G grenade              X reload, left shoulder use, right shoulder grenade
//   V view toggle, Esc pause                Back view toggle, Start pause
//   Left Shift sprint, X / middle melee     left stick click sprint, right stick click melee
//   B fire mode, L flashlight, wheel / [ ] weapons, Backspace drop,
//   T order followers, Left Ctrl bullet time; d-pad up: fire mode (dpadUp),
//   Y next weapon.
#include <string>
#include <vector>

#include "platform/input/InputSource.h"

namespace eng::sdlinput {

enum class ControlKind { Key, MouseButton, MouseWheel, PadButton, PadTrigger };

struct Control {
  ControlKind kind;
  std::string name;  // "W", "Mouse Left", "Wheel Up", "a", "righttrigger"
};

struct ButtonBinding {
  InputButton button;
  std::vector<Control> controls;
};

struct AxisKeys {
  InputAxis axis;
  std::string negative, positive;  // key names
  std::string padAxis;             // "leftx", "lefty", "rightx", "righty"
  bool invertPad = false;          // SDL's stick y grows downwards
};

struct BindingTable {
  std::vector<ButtonBinding> buttons;
  std::vector<AxisKeys> axes;
  float mouseDegreesPerPixel = 0.1f;  // look turn per pixel of mouse motion at sensitivity 1
  float stickDeadZone = 0.15f;        // radial, rescaled outside [0..1)
  float triggerThreshold = 0.5f;      // a trigger counts as held beyond this [0..1]
};

const BindingTable& defaultBindings();

}  // namespace eng::sdlinput
