#include "platform/input/InputSource.h"

#include <string>

namespace eng {

namespace {
constexpr const char* kButtonNames[kButtonCount] = {
    "fire", "zoom", "reload", "fireMode", "dpadUp", "melee", "flashlight", "grenade",
    "jump", "crouch", "prone", "sprint", "leanLeft", "leanRight", "use",
    "nextWeapon", "prevWeapon", "drop", "viewToggle", "orderFollowers", "bulletTime", "pause"};
constexpr const char* kAxisNames[kAxisCount] = {"moveX", "moveY", "lookX", "lookY", "stickLookX", "stickLookY"};
}  // namespace

bool buttonFromName(std::string_view name, Button& out) {
  for (int i = 0; i < kButtonCount; ++i)
    if (name == kButtonNames[i]) {
      out = Button(i);
      return true;
    }
  return false;
}

bool axisFromName(std::string_view name, Axis& out) {
  for (int i = 0; i < kAxisCount; ++i)
    if (name == kAxisNames[i]) {
      out = Axis(i);
      return true;
    }
  return false;
}

const char* buttonName(Button b) { return int(b) >= 0 && int(b) < kButtonCount ? kButtonNames[int(b)] : "?"; }
const char* axisName(Axis a) { return int(a) >= 0 && int(a) < kAxisCount ? kAxisNames[int(a)] : "?"; }

void Input::input() {
  previous_ = current_;
  current_ = InputState{};
  if (source_) source_->poll(runtime_.time().unscaledTime(), current_);
}

}  // namespace eng
