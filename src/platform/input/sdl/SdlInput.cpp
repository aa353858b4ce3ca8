/*
 * Turns SDL events and pad readings into the InputState that poll fills. setBindings resolves the
 * table's control names to SDL codes up front, so poll works with numbers. handleEvent keeps what
 * is down now and, apart from that, what went down since the last poll, so a press and release
 * between two polls still counts. poll joins both with the pads' current state, writes buttons and
 * axes, then clears what was gathered and merges the queued touches. Menu edges bypass poll and
 * wait for takeMenuEdges.
 */
#include "platform/input/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Log.h"

namespace eng::sdlinput {

namespace {
// The same five names that known() accepts in the binding code. The -1 makes setBindings treat the
// control as unknown.
int mouseButtonCode(const std::string& n) {
  if (n == "Mouse Left") return SDL_BUTTON_LEFT;
  if (n == "Mouse Middle") return SDL_BUTTON_MIDDLE;
  if (n == "Mouse Right") return SDL_BUTTON_RIGHT;
  if (n == "Mouse X1") return SDL_BUTTON_X1;
  if (n == "Mouse X2") return SDL_BUTTON_X2;
  return -1;
}
}  // namespace

SdlInput::SdlInput(const BindingTable& table) { setBindings(table); }

// Rebuilds the resolved lists from nothing, so it can be called again after a rebind; keys that
// are down stay down. The table is copied because poll still reads its dead zone, trigger
// threshold and mouse scale.
void SdlInput::setBindings(const BindingTable& table) {
  table_ = table;
  buttons_.clear();
  axes_.clear();
  unknown_.clear();
  for (auto& b : table_.buttons)
    for (auto& c : b.controls) {
      int code = -1;
      switch (c.kind) {
        case ControlKind::Key: {
          SDL_Scancode s = SDL_GetScancodeFromName(c.name.c_str());
          code = s == SDL_SCANCODE_UNKNOWN ? -1 : int(s);
          break;
        }
        case ControlKind::MouseButton: code = mouseButtonCode(c.name); break;
        // The wheel has no SDL code, so 1 stands for up and 0 for down; poll tests for the same
        // values.
        case ControlKind::MouseWheel: code = c.name == "Wheel Up" ? 1 : c.name == "Wheel Down" ? 0 : -1; break;
        case ControlKind::PadButton: {
          SDL_GameControllerButton pb = SDL_GameControllerGetButtonFromString(c.name.c_str());
          code = pb == SDL_CONTROLLER_BUTTON_INVALID ? -1 : int(pb);
          break;
        }
        case ControlKind::PadTrigger: {
          SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(c.name.c_str());
          code = a == SDL_CONTROLLER_AXIS_INVALID ? -1 : int(a);
          break;
        }
      }
      // An unresolved control is left out, so poll can use a code as an index without testing for
      // -1. The button's other controls still work.
      if (code < 0) unknown_.push_back(c.name);
      else buttons_.push_back({b.button, c.kind, code});
    }
  for (auto& a : table_.axes) {
    AxisResolved r{a.axis, -1, -1, -1, a.invertPad};
    auto key = [&](const std::string& n) {
      // An empty name means no key is bound to this end, so it gives -1 without a warning.
      if (n.empty()) return -1;
      SDL_Scancode s = SDL_GetScancodeFromName(n.c_str());
      if (s == SDL_SCANCODE_UNKNOWN) unknown_.push_back(n);
      return s == SDL_SCANCODE_UNKNOWN ? -1 : int(s);
    };
    r.negative = key(a.negative);
    r.positive = key(a.positive);
    if (!a.padAxis.empty()) {
      SDL_GameControllerAxis ax = SDL_GameControllerGetAxisFromString(a.padAxis.c_str());
      if (ax == SDL_CONTROLLER_AXIS_INVALID) unknown_.push_back(a.padAxis);
      else r.padAxis = int(ax);
    }
    axes_.push_back(r);
  }
  for (auto& n : unknown_) log::warning("Input: SDL does not know the control \"{}\" of the binding table", n);
}

SdlInput::~SdlInput() {
  // These were opened by handleEvent and belong to this object until they are closed here or their
  // pad is removed.
  for (auto* p : pads_) SDL_GameControllerClose(p);
}

void SdlInput::releaseAll() {
  keys_.fill(false);
  mouse_.fill(false);
  mouseDx_ = mouseDy_ = 0;
  // Marked as ended, not erased at once, so the touches can still be seen as lifted until the next
  // poll drops them.
  for (auto& t : touches_) t.ended = true;
}

void SdlInput::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int sc = int(e.key.keysym.scancode);
      if (sc < 0 || sc >= int(keys_.size())) break;
      bool down = e.type == SDL_KEYDOWN;
      keys_[size_t(sc)] = down;
      // Auto-repeat sends further key-down events while a key is held. They don't count as new
      // presses, so holding an arrow key gives one menu step, not a stream of them.
      if (down && !e.key.repeat) {
        keysSincePoll_[size_t(sc)] = true;
        lastDevice_ = Device::KeyboardMouse;
        // Arrow keys and Enter drive menus as the pad does.
        if (sc == SDL_SCANCODE_UP) menu_.moveY = 1;
        if (sc == SDL_SCANCODE_DOWN) menu_.moveY = -1;
        if (sc == SDL_SCANCODE_LEFT) menu_.moveX = -1;
        if (sc == SDL_SCANCODE_RIGHT) menu_.moveX = 1;
        if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) menu_.submit = true;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = e.button.button;
      if (b < 0 || b >= int(mouse_.size())) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      mouse_[size_t(b)] = down;
      if (down) {
        mouseSincePoll_[size_t(b)] = true;
        lastDevice_ = Device::KeyboardMouse;
      }
      // While the mouse is free, its left button acts as a touch with the id -1. Events marked
      // SDL_TOUCH_MOUSEID are made by SDL from a finger that also arrives as a finger event, so
      // taking them would count that finger twice. Dividing by the window size gives the 0 to 1
      // range finger events use.
      if (b == SDL_BUTTON_LEFT && !mouseCaptured_ && e.button.which != SDL_TOUCH_MOUSEID) {
        Touch t{-1, float(e.button.x) / float(windowW_), float(e.button.y) / float(windowH_), down, !down};
        pendingTouches_.push_back(t);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (mouseCaptured_) {
        mouseDx_ += float(e.motion.xrel);
        mouseDy_ += float(e.motion.yrel);
      } else if ((e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID) {
        pendingTouches_.push_back({-1, float(e.motion.x) / float(windowW_), float(e.motion.y) / float(windowH_)});
      }
      break;
    case SDL_MOUSEWHEEL: {
      // A flipped wheel reports its steps with the sign reversed, and negating them gives back the
      // usual direction. wheelDown_ counts upwards: y = -2 adds 2 to it.
      int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (y > 0) wheelUp_ += y;
      if (y < 0) wheelDown_ -= y;
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      pendingTouches_.push_back({int64_t(e.tfinger.fingerId), e.tfinger.x, e.tfinger.y, e.type == SDL_FINGERDOWN,
                                 e.type == SDL_FINGERUP});
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // For this event `which` is a device index, as SDL_GameControllerOpen wants. In the removal
      // event below it is an instance id, hence the different lookup there.
      if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) {
        pads_.push_back(p);
        log::info("Input: game controller \"{}\" connected", SDL_GameControllerName(p) ? SDL_GameControllerName(p) : "?");
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      for (auto it = pads_.begin(); it != pads_.end(); ++it)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
          SDL_GameControllerClose(*it);
          // The erase invalidates `it`, so the loop has to stop here.
          pads_.erase(it);
          break;
        }
      break;
    case SDL_CONTROLLERBUTTONDOWN: {
      int b = e.cbutton.button;
      // Notes the press so a tap shorter than a poll isn't lost. There is no case for the release,
      // because poll asks SDL whether the button is still down.
      if (b >= 0 && b < int(padButtonsSincePoll_.size())) padButtonsSincePoll_[size_t(b)] = true;
      lastDevice_ = Device::Gamepad;
      if (b == SDL_CONTROLLER_BUTTON_DPAD_UP) menu_.moveY = 1;
      if (b == SDL_CONTROLLER_BUTTON_DPAD_DOWN) menu_.moveY = -1;
      if (b == SDL_CONTROLLER_BUTTON_DPAD_LEFT) menu_.moveX = -1;
      if (b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) menu_.moveX = 1;
      if (b == SDL_CONTROLLER_BUTTON_A) menu_.submit = true;
      if (b == SDL_CONTROLLER_BUTTON_B) menu_.cancel = true;
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      // A trigger pulled or a stick pushed well past its rest.
      if (std::abs(int(e.caxis.value)) > 16000) lastDevice_ = Device::Gamepad;
      break;
    default: break;
  }
}

float SdlInput::padAxis(int axis) const {
  // The strongest reading over all pads, so a second pad lying idle does
  // not cancel the first.
  float best = 0;
  for (auto* p : pads_) {
    float v = float(SDL_GameControllerGetAxis(p, SDL_GameControllerAxis(axis))) / 32767.0f;
    // Compared by size with the sign kept: readings of 0.2 and -0.8 give -0.8. SDL's lowest value,
    // -32768, falls just below -1 and is clamped. Without pads the result is 0.
    if (std::fabs(v) > std::fabs(best)) best = std::clamp(v, -1.0f, 1.0f);
  }
  return best;
}

void SdlInput::stick(int axisX, int axisY, float& x, float& y) const {
  x = padAxis(axisX);
  y = padAxis(axisY);
  float m = std::sqrt(x * x + y * y);
  float dz = table_.stickDeadZone;
  // Leaving here also avoids dividing by zero for a centred stick.
  if (m <= dz) {
    x = y = 0;
    return;
  }
  // Rescaling makes the output start from 0 at the edge of the dead zone instead of jumping. With
  // a dead zone of 0.15, a push of 0.575 gives 0.425 / 0.85 = 0.5. The cap matters on diagonals,
  // where the length can exceed 1. The dead zone must stay below 1.
  float scaled = std::min(1.0f, (m - dz) / (1 - dz));
  x = x / m * scaled;
  y = y / m * scaled;
}

// Buttons are only ever set to true here, so `out` should arrive with them cleared unless earlier
// presses are meant to stay. The bound axes and the two look axes are overwritten.
void SdlInput::poll(double, InputState& out) {
  for (auto& r : buttons_) {
    bool held = false;
    switch (r.kind) {
      case ControlKind::Key: held = keys_[size_t(r.code)] || keysSincePoll_[size_t(r.code)]; break;
      case ControlKind::MouseButton:
        held = !touchMode_ && (mouse_[size_t(r.code)] || mouseSincePoll_[size_t(r.code)]);
        break;
      // A wheel has no held state: steps in a direction read as held for one poll, and several
      // steps between polls count as one press.
      case ControlKind::MouseWheel: held = r.code == 1 ? wheelUp_ > 0 : wheelDown_ > 0; break;
      case ControlKind::PadButton:
        held = padButtonsSincePoll_[size_t(r.code)];
        for (auto* p : pads_) held |= SDL_GameControllerGetButton(p, SDL_GameControllerButton(r.code)) != 0;
        break;
      case ControlKind::PadTrigger: held = padAxis(r.code) > table_.triggerThreshold; break;
    }
    if (held) out.buttons[size_t(r.button)] = true;
  }
  // Two axes share a stick; read each stick once with its radial dead zone.
  float lx = 0, ly = 0, rx = 0, ry = 0;
  stick(SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, lx, ly);
  stick(SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, rx, ry);
  for (auto& a : axes_) {
    float v = 0;
    // Opposite keys held together cancel to 0.
    if (a.negative >= 0 && keys_[size_t(a.negative)]) v -= 1;
    if (a.positive >= 0 && keys_[size_t(a.positive)]) v += 1;
    if (a.padAxis >= 0) {
      float p = a.padAxis == SDL_CONTROLLER_AXIS_LEFTX ? lx
                : a.padAxis == SDL_CONTROLLER_AXIS_LEFTY ? ly
                : a.padAxis == SDL_CONTROLLER_AXIS_RIGHTX ? rx
                : a.padAxis == SDL_CONTROLLER_AXIS_RIGHTY ? ry
                                                          : padAxis(a.padAxis);
      if (a.invertPad) p = -p;
      // The stronger of keys and stick wins and they are not added: a key at 1 beats a stick at
      // -0.4. On a tie the key's value stays.
      if (std::fabs(p) > std::fabs(v)) v = p;
    }
    out.axes[size_t(a.axis)] = std::clamp(v, -1.0f, 1.0f);
  }
  // Look is an angle for this poll and is not clamped: 30 pixels at 0.1 give 3 degrees. The y
  // value is negated because SDL's y grows downwards.
  out.axes[size_t(InputAxis::LookX)] = mouseDx_ * table_.mouseDegreesPerPixel;
  out.axes[size_t(InputAxis::LookY)] = -mouseDy_ * table_.mouseDegreesPerPixel;
  mouseDx_ = mouseDy_ = 0;
  // Cleared only after the loops above have read them. A key that is still down goes on reading as
  // held through keys_.
  keysSincePoll_.fill(false);
  mouseSincePoll_.fill(false);
  padButtonsSincePoll_.fill(false);
  wheelUp_ = wheelDown_ = 0;

  // Touches: lifted ones are reported for one poll, then dropped.
  std::erase_if(touches_, [](const Touch& t) { return t.ended; });
  for (auto& t : touches_) t.began = false;
  for (auto& p : pendingTouches_) {
    // Events are merged by id in the order they came, so several motions in one poll leave just
    // the last position. A tap that lands and lifts between two polls ends with both `began` and
    // `ended` set.
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == p.id; });
    if (it == touches_.end()) {
      // A touch not seen before counts as begun even if its first event here is a motion.
      if (!p.ended) touches_.push_back({p.id, p.x, p.y, true, false});
      else touches_.push_back(p);
    } else {
      it->x = p.x;
      it->y = p.y;
      it->ended |= p.ended;
      it->began |= p.began;
    }
  }
  pendingTouches_.clear();
}

// Reading resets the edges, so each is handed out once, and a second caller before the next event
// would get none.
SdlInput::MenuEdges SdlInput::takeMenuEdges() {
  MenuEdges e = menu_;
  menu_ = {};
  return e;
}

std::string SdlBindingNames::padName(const std::string& n) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"a", "A"},           {"b", "B"},           {"x", "X"},          {"y", "Y"},
      {"leftshoulder", "LB"}, {"rightshoulder", "RB"}, {"lefttrigger", "LT"}, {"righttrigger", "RT"},
      {"leftstick", "L3"},  {"rightstick", "R3"}, {"dpup", "Up"},      {"dpdown", "Down"},
      {"dpleft", "Left"},   {"dpright", "Right"}, {"back", "Back"},    {"start", "Start"}};
  for (auto& [sdl, shown] : kNames)
    if (n == sdl) return std::string("Pad ") + shown;
  // A name without an entry is shown as SDL spells it, after "Pad ".
  return "Pad " + n;
}

// Follows the device used last. After a pad press, Reload gives "Pad X" by default, while
// Flashlight, which has no pad control, gives "L".
std::string SdlBindingNames::describe(InputButton b) const {
  Device d = input_.lastDevice();
  std::vector<Control> cs = controlsOf(input_.bindings(), buttonName(b), d);
  if (d == Device::Gamepad && cs.empty()) {
    // Nothing on the pad for it: the keyboard's control is still an answer.
    d = Device::KeyboardMouse;
    cs = controlsOf(input_.bindings(), buttonName(b), d);
  }
  if (d == Device::Gamepad)
    for (auto& c : cs) c.name = padName(c.name);
  return sdlinput::describe(cs);
}

}  // namespace eng::sdlinput
