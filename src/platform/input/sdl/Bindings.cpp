/*
 * Holds the default table of controls and the operations that query, change, save and reload such
 * a table. An action id resolves in one of two ways: the four move ids lead to a key name inside
 * an axis entry, other ids to a button's list of controls. rebind checks the control and looks for
 * a clash before it writes anything. saveBindings writes only what differs from the defaults, and
 * loadBindings starts from those defaults and replays the lines through unbind and rebind, so
 * loaded text meets the same checks as a change made while running.
 */
#include "platform/input/sdl/Bindings.h"

#include <SDL.h>

#include <algorithm>
#include <sstream>

namespace eng::sdlinput {

// The table is built on the first call and the same object is returned from then on. It is const,
// so code that wants to change bindings takes a copy, as loadBindings does.
const BindingTable& defaultBindings() {
  using K = ControlKind;
  static const BindingTable table = [] {
    BindingTable t;
    auto bind = [&](InputButton b, std::vector<Control> c) { t.buttons.push_back({b, std::move(c)}); };
    bind(InputButton::Fire, {{K::MouseButton, "Mouse Left"}, {K::PadTrigger, "righttrigger"}});
    bind(InputButton::Zoom, {{K::MouseButton, "Mouse Right"}, {K::PadTrigger, "lefttrigger"}});
    bind(InputButton::Reload, {{K::Key, "R"}, {K::PadButton, "x"}});
    bind(InputButton::FireMode, {{K::Key, "B"}});
    bind(InputButton::DpadUp, {{K::PadButton, "dpup"}});
    bind(InputButton::Melee, {{K::Key, "X"}, {K::MouseButton, "Mouse Middle"}, {K::PadButton, "rightstick"}});
    bind(InputButton::Flashlight, {{K::Key, "L"}});
    bind(InputButton::Grenade, {{K::Key, "G"}, {K::PadButton, "rightshoulder"}});
    bind(InputButton::Jump, {{K::Key, "Space"}, {K::PadButton, "a"}});
    bind(InputButton::Crouch, {{K::Key, "C"}, {K::PadButton, "b"}});
    bind(InputButton::Prone, {{K::Key, "Z"}, {K::PadButton, "dpdown"}});
    bind(InputButton::Sprint, {{K::Key, "Left Shift"}, {K::PadButton, "leftstick"}});
    bind(InputButton::LeanLeft, {{K::Key, "Q"}, {K::PadButton, "dpleft"}});
    bind(InputButton::LeanRight, {{K::Key, "E"}, {K::PadButton, "dpright"}});
    bind(InputButton::Use, {{K::Key, "F"}, {K::PadButton, "leftshoulder"}});
    bind(InputButton::NextWeapon, {{K::MouseWheel, "Wheel Down"}, {K::Key, "]"}, {K::PadButton, "y"}});
    bind(InputButton::PrevWeapon, {{K::MouseWheel, "Wheel Up"}, {K::Key, "["}});
    // Relies on the nine slots being consecutive in InputButton, starting at Slot1: i = 0 binds
    // key "1" to Slot1, and i = 8 binds key "9" to the value eight further on.
    for (int i = 0; i < 9; ++i) bind(InputButton(int(InputButton::Slot1) + i), {{K::Key, std::to_string(i + 1)}});
    bind(InputButton::Drop, {{K::Key, "Backspace"}});
    bind(InputButton::ViewToggle, {{K::Key, "V"}, {K::PadButton, "back"}});
    bind(InputButton::OrderFollowers, {{K::Key, "T"}});
    bind(InputButton::BulletTime, {{K::Key, "Left Ctrl"}});
    bind(InputButton::Pause, {{K::Key, "Escape"}, {K::PadButton, "start"}});
    bind(InputButton::WeaponWheel, {{K::Key, "J"}});
    t.axes.push_back({InputAxis::MoveX, "A", "D", "leftx", false});
    t.axes.push_back({InputAxis::MoveY, "S", "W", "lefty", true});
    // Empty key names leave these two axes to the stick alone; mouse motion is written to LookX
    // and LookY instead, in SdlInput::poll.
    t.axes.push_back({InputAxis::StickLookX, "", "", "rightx", false});
    t.axes.push_back({InputAxis::StickLookY, "", "", "righty", true});
    return t;
  }();
  return table;
}

}  // namespace eng::sdlinput

// ---- rebinding ---------------------------------------------------------------

namespace eng::sdlinput {

namespace {

// One end of a movement axis. Two ids share an axis and `positive` picks the end, so "moveBack" is
// the negative end of MoveY, which is "S" by default.
struct MoveKey {
  const char* id;
  InputAxis axis;
  bool positive;
};
constexpr MoveKey kMoveKeys[] = {{"moveForward", InputAxis::MoveY, true},
                                 {"moveBack", InputAxis::MoveY, false},
                                 {"moveLeft", InputAxis::MoveX, false},
                                 {"moveRight", InputAxis::MoveX, true}};

// A null result is how the callers tell a button action from a move, so they ask here before they
// try buttonFromName.
const MoveKey* moveKey(std::string_view id) {
  for (auto& m : kMoveKeys)
    if (id == m.id) return &m;
  return nullptr;
}

// Points into the table itself, so writing through the result rebinds the key. Null when the table
// has no entry for that axis.
std::string* moveKeyName(BindingTable& t, const MoveKey& m) {
  for (auto& a : t.axes)
    if (a.axis == m.axis) return m.positive ? &a.positive : &a.negative;
  return nullptr;
}

// DpadUp is refused here and in rebind, which keeps its pad control fixed. A button the table
// lacks gets an empty entry, and that push_back may move the other entries, so don't hold an older
// ButtonBinding pointer across this call.
ButtonBinding* buttonBinding(BindingTable& t, std::string_view id) {
  InputButton b;
  if (!buttonFromName(id, b) || b == InputButton::DpadUp) return nullptr;
  for (auto& bb : t.buttons)
    if (bb.button == b) return &bb;
  t.buttons.push_back({b, {}});
  return &t.buttons.back();
}

// Tells whether a name can be resolved for its kind. The mouse and wheel names have to stay in
// step with those SdlInput::setBindings turns into codes, or a control accepted here would do
// nothing there.
bool known(const Control& c) {
  switch (c.kind) {
    case ControlKind::Key:
      return SDL_GetScancodeFromName(c.name.c_str()) != SDL_SCANCODE_UNKNOWN;
    case ControlKind::MouseButton:
      return c.name == "Mouse Left" || c.name == "Mouse Middle" || c.name == "Mouse Right" || c.name == "Mouse X1" ||
             c.name == "Mouse X2";
    case ControlKind::MouseWheel:
      return c.name == "Wheel Up" || c.name == "Wheel Down";
    case ControlKind::PadButton:
      return SDL_GameControllerGetButtonFromString(c.name.c_str()) != SDL_CONTROLLER_BUTTON_INVALID;
    case ControlKind::PadTrigger:
      return c.name == "lefttrigger" || c.name == "righttrigger";
  }
  return false;
}

// Kinds are compared first, so the key "X" and the pad button "x" stay different controls. Two key
// names unknown to SDL both give SDL_SCANCODE_UNKNOWN and would compare equal; rebind has already
// put its new control through known() by the time it compares.
bool sameControl(const Control& a, const Control& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == ControlKind::Key)  // key names are matched as SDL matches them
    return SDL_GetScancodeFromName(a.name.c_str()) == SDL_GetScancodeFromName(b.name.c_str());
  return a.name == b.name;
}

// These words are part of the saved text, so changing one makes lines saved earlier fail to load.
const char* kindName(ControlKind k) {
  switch (k) {
    case ControlKind::Key:
      return "Key";
    case ControlKind::MouseButton:
      return "Mouse";
    case ControlKind::MouseWheel:
      return "Wheel";
    case ControlKind::PadButton:
      return "Pad";
    case ControlKind::PadTrigger:
      return "Trigger";
  }
  return "Key";
}

// Searches the words of kindName, so reading and writing share one spelling. A new kind must join
// this list to be loadable. `out` is left untouched when nothing matches.
bool kindFromName(std::string_view n, ControlKind& out) {
  for (ControlKind k : {ControlKind::Key, ControlKind::MouseButton, ControlKind::MouseWheel, ControlKind::PadButton,
                        ControlKind::PadTrigger})
    if (n == kindName(k)) {
      out = k;
      return true;
    }
  return false;
}

// The game's own keys: the overlay, the window and the menus need them.
bool reserved(const Control& c) {
  if (c.kind != ControlKind::Key) return false;
  // Compared by scancode, not by text, so a different letter case of the same key name is caught
  // too.
  SDL_Scancode s = SDL_GetScancodeFromName(c.name.c_str());
  return s == SDL_SCANCODE_F3 || s == SDL_SCANCODE_F11 || s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER ||
         s == SDL_SCANCODE_UP || s == SDL_SCANCODE_DOWN || s == SDL_SCANCODE_LEFT || s == SDL_SCANCODE_RIGHT;
}

}  // namespace

Device deviceOf(ControlKind kind) {
  return kind == ControlKind::PadButton || kind == ControlKind::PadTrigger ? Device::Gamepad : Device::KeyboardMouse;
}

// The order matters beyond the screen: saveBindings writes its lines in it, and rebind reports the
// first clash found along it. The ids come from buttonName, the names that buttonFromName is later
// asked to turn back into buttons.
const std::vector<Action>& rebindableActions() {
  static const std::vector<Action> actions = [] {
    std::vector<Action> a;
    for (auto& m : kMoveKeys) a.push_back({m.id, std::string("settings.action.") + m.id});
    for (InputButton b : {InputButton::Jump,
                          InputButton::Crouch,
                          InputButton::Prone,
                          InputButton::Sprint,
                          InputButton::LeanLeft,
                          InputButton::LeanRight,
                          InputButton::Use,
                          InputButton::Fire,
                          InputButton::Zoom,
                          InputButton::Reload,
                          InputButton::Melee,
                          InputButton::Grenade,
                          InputButton::FireMode,
                          InputButton::Flashlight,
                          InputButton::NextWeapon,
                          InputButton::PrevWeapon,
                          InputButton::WeaponWheel,
                          InputButton::Drop,
                          InputButton::ViewToggle,
                          InputButton::OrderFollowers,
                          InputButton::BulletTime,
                          InputButton::Pause})
      a.push_back({buttonName(b), std::string("settings.action.") + buttonName(b)});
    return a;
  }();
  return actions;
}

// Returns copies, so a caller may alter the names without touching the table. An unknown action
// gives an empty list, just as an unbound one does, and so does a move asked about on the gamepad.
std::vector<Control> controlsOf(const BindingTable& table, std::string_view action, Device device) {
  std::vector<Control> out;
  if (const MoveKey* m = moveKey(action)) {
    if (device != Device::KeyboardMouse) return out;
    // moveKeyName takes a mutable table because rebind and unbind write through its result. Here
    // the name is only read, so the cast doesn't alter the table, which may be the shared
    // defaults.
    std::string* name = moveKeyName(const_cast<BindingTable&>(table), *m);
    if (name && !name->empty()) out.push_back({ControlKind::Key, *name});
    return out;
  }
  InputButton b;
  if (!buttonFromName(action, b)) return out;
  for (auto& bb : table.buttons)
    if (bb.button == b)
      for (auto& c : bb.controls)
        if (deviceOf(c.kind) == device) out.push_back(c);
  return out;
}

// Melee's default keyboard and mouse controls give "X / Mouse Middle"; an empty list gives "-".
std::string describe(const std::vector<Control>& controls) {
  std::string s;
  for (auto& c : controls) {
    if (!s.empty()) s += " / ";
    s += c.name;
  }
  return s.empty() ? "-" : s;
}

// The checks all come before the first write, so a refused call leaves the table as it was. A
// refusal fills either `error` or `conflict`, never both, and loadBindings chooses its message by
// which one is empty.
RebindResult rebind(BindingTable& table, std::string_view action, const Control& control) {
  RebindResult r;
  bool isMove = moveKey(action) != nullptr;
  InputButton b;
  if (!isMove && (!buttonFromName(action, b) || b == InputButton::DpadUp)) {
    r.error = "no action \"" + std::string(action) + "\"";
    return r;
  }
  if (!known(control)) {
    r.error = "no control \"" + control.name + "\"";
    return r;
  }
  if (reserved(control)) {
    r.error = "\"" + control.name + "\" is kept for the menus and the window";
    return r;
  }
  if (isMove && control.kind != ControlKind::Key) {
    r.error = "moving takes a key (the gamepad moves with its stick)";
    return r;
  }
  Device device = deviceOf(control.kind);
  for (auto& a : rebindableActions()) {
    // The action itself is skipped, so giving it a control it already has succeeds instead of
    // clashing with itself.
    if (a.id == action) continue;
    for (auto& c : controlsOf(table, a.id, device))
      if (sameControl(c, control)) {
        r.conflict = a.id;
        return r;
      }
  }
  if (const MoveKey* m = moveKey(action)) {
    if (std::string* name = moveKeyName(table, *m)) *name = control.name;
  } else if (ButtonBinding* bb = buttonBinding(table, action)) {
    // The new control takes the place of that device's controls.
    auto& cs = bb->controls;
    // The position is taken before the erase, which would invalidate the iterator. For Melee with
    // "X", "Mouse Middle", "rightstick" and the new key "N", pos is 0, both keyboard and mouse
    // entries go, and the list becomes "N", "rightstick". With nothing bound on that device, pos
    // is the list's size and the control is appended.
    auto at = std::find_if(cs.begin(), cs.end(), [&](const Control& c) { return deviceOf(c.kind) == device; });
    size_t pos = size_t(at - cs.begin());
    std::erase_if(cs, [&](const Control& c) { return deviceOf(c.kind) == device; });
    cs.insert(cs.begin() + long(std::min(pos, cs.size())), control);
  }
  r.ok = true;
  return r;
}

// An empty key name is how an axis end is stored as unbound. For a move on the gamepad nothing
// happens, as the stick isn't part of the action, and an unknown action is ignored without a
// message.
void unbind(BindingTable& table, std::string_view action, Device device) {
  if (const MoveKey* m = moveKey(action)) {
    if (std::string* name = moveKeyName(table, *m); name && device == Device::KeyboardMouse) name->clear();
  } else if (ButtonBinding* bb = buttonBinding(table, action)) {
    std::erase_if(bb->controls, [&](const Control& c) { return deviceOf(c.kind) == device; });
  }
}

namespace {
// loadBindings compares against these same two words when it reads a line back.
const char* deviceName(Device d) { return d == Device::Gamepad ? "pad" : "keys"; }
}  // namespace

std::string saveBindings(const BindingTable& table) {
  const BindingTable& defaults = defaultBindings();
  std::string out;
  for (auto& a : rebindableActions())
    for (Device d : {Device::KeyboardMouse, Device::Gamepad}) {
      auto now = controlsOf(table, a.id, d), was = controlsOf(defaults, a.id, d);
      // The sizes are compared first because this form of std::equal would otherwise read past the
      // end of a shorter `was`.
      bool same = now.size() == was.size() &&
                  std::equal(now.begin(), now.end(), was.begin(), [](auto& x, auto& y) { return sameControl(x, y); });
      if (same) continue;
      out += a.id + "@" + deviceName(d) + "=";
      // Only the first control is written. That is enough for a table changed through rebind and
      // unbind, which leave one control or none on the device they touch. With none, the line ends
      // after "=", which loads as unbound.
      if (!now.empty()) out += std::string(kindName(now.front().kind)) + ":" + now.front().name;
      out += "\n";
    }
  return out;
}

// Works in passes: split the text into lines, clear every action and device named, then bind the
// new controls. A bad line adds a message and the loop goes on to the next.
BindingTable loadBindings(const std::string& text, std::vector<std::string>& errors) {
  struct Line {
    int n;
    std::string action;
    Device device;
    bool bound;
    Control control;
  };
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty()) continue;
    // The first "=" ends the device part, so a control may itself be "=": "jump@keys=Key:=" splits
    // into "jump", "keys" and "Key:=".
    auto at = line.find('@'), eq = line.find('=');
    Line l{n, {}, Device::KeyboardMouse, false, {}};
    bool ok = at != std::string::npos && eq != std::string::npos && at < eq;
    if (ok) {
      l.action = line.substr(0, at);
      std::string dev = line.substr(at + 1, eq - at - 1);
      ok = dev == "keys" || dev == "pad";
      l.device = dev == "pad" ? Device::Gamepad : Device::KeyboardMouse;
      std::string value = line.substr(eq + 1);
      // An empty value is valid and leaves `bound` false, so the action is cleared in the next
      // pass and not bound again.
      if (ok && !value.empty()) {
        auto colon = value.find(':');
        ControlKind kind;
        // The kind must belong to the device named before it, so "jump@pad=Key:J" is malformed.
        // The order of the tests matters too: `kind` has no value until kindFromName succeeds.
        ok = colon != std::string::npos && kindFromName(std::string_view(value).substr(0, colon), kind) &&
             deviceOf(kind) == l.device;
        if (ok) {
          l.bound = true;
          l.control = {kind, value.substr(colon + 1)};
        }
      }
    }
    if (!ok) {
      errors.push_back("line " + std::to_string(n) + ": not ACTION@keys=KIND:CONTROL or ACTION@pad=KIND:CONTROL: \"" +
                       line + "\"");
      continue;
    }
    lines.push_back(std::move(l));
  }
  // Everything that changed is cleared first, so a swap of two controls
  // does not read as a conflict halfway through.
  BindingTable t = defaultBindings();
  std::vector<Line> bound;
  for (auto& l : lines) {
    // unbind says nothing about an unknown id, so it has to be caught here. This list is also
    // narrower than what rebind accepts, which keeps saved text to the actions a player may
    // change.
    bool isAction = std::any_of(rebindableActions().begin(), rebindableActions().end(),
                                [&](const Action& a) { return a.id == l.action; });
    if (!isAction) {
      errors.push_back("line " + std::to_string(l.n) + ": no action \"" + l.action + "\"");
      continue;
    }
    unbind(t, l.action, l.device);
    if (l.bound) bound.push_back(l);
  }
  // With jump moved to "C" and crouch to "Space", both old keys are free by now, so neither line
  // clashes. The lines apply in text order: if two actions claim one control, the first gets it
  // and the second is reported.
  for (auto& l : bound) {
    RebindResult r = rebind(t, l.action, l.control);
    if (!r.ok)
      errors.push_back(
          "line " + std::to_string(l.n) + ": " +
          (r.conflict.empty() ? r.error : "\"" + l.control.name + "\" is taken by \"" + r.conflict + "\""));
  }
  return t;
}

}  // namespace eng::sdlinput
