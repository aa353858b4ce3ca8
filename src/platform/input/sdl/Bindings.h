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
#include <string_view>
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

// ---- rebinding (the settings screen) ----------------------------------------
// Each action has a keyboard-and-mouse control and a gamepad control; a
// rebind replaces the one of the new control's device. The four move
// directions are actions too (their keys; the sticks stay).
enum class Device { KeyboardMouse, Gamepad };
Device deviceOf(ControlKind kind);

struct Action {
  std::string id;     // "jump", "moveForward"; stored in the settings
  std::string label;  // text key in the "UI" table ("settings.action.jump")
};
// The actions a player may rebind, in the order the settings screen lists them.
const std::vector<Action>& rebindableActions();

// The controls `action` answers to on `device` (empty: unbound).
std::vector<Control> controlsOf(const BindingTable& table, std::string_view action, Device device);
// "W", "Mouse Left", "a": what the settings screen shows.
std::string describe(const std::vector<Control>& controls);

struct RebindResult {
  bool ok = false;
  std::string conflict;  // the action that already has the control (refused)
  std::string error;     // an unknown action or control, or one the game keeps
};
// Binds `control` to `action` in `table`. Refused when another action has
// the control (the player picks which to change), when SDL does not know
// the control, or when it is one the game keeps for itself (F3, F11, Enter
// and the arrow keys drive the overlay, the window and the menus).
RebindResult rebind(BindingTable& table, std::string_view action, const Control& control);

// Leaves `action` without a control on `device` (to free a control for another).
void unbind(BindingTable& table, std::string_view action, Device device);

// The table's differences from the defaults, one action and device a line
// ("jump@keys=Key:J", "use@pad=" for unbound), for the settings store; ""
// when it is the default.
std::string saveBindings(const BindingTable& table);
// The defaults with `text` applied. Lines that name an unknown action or
// control, or would make a conflict, are skipped with a message each in
// `errors`; the rest still applies.
BindingTable loadBindings(const std::string& text, std::vector<std::string>& errors);

}  // namespace eng::sdlinput
