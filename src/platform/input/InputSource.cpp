/*
 * Converts between controls and their script names, and advances the input state by one frame.
 * Lookups in both directions share the same two tables.
 */
#include "platform/input/InputSource.h"

#include <string>

namespace eng {

namespace {
// Both tables are indexed by enum value, so their order must follow InputButton and InputAxis.
constexpr const char* kButtonNames[kButtonCount] = {
    "fire", "zoom", "reload", "fireMode", "dpadUp", "melee", "flashlight", "grenade",
    "jump", "crouch", "prone", "sprint", "leanLeft", "leanRight", "use",
    "nextWeapon", "prevWeapon", "drop", "viewToggle", "orderFollowers", "bulletTime", "pause",
    "slot1", "slot2", "slot3", "slot4", "slot5", "slot6", "slot7", "slot8", "slot9",
    "weaponWheel"};
constexpr const char* kAxisNames[kAxisCount] = {"moveX", "moveY", "lookX", "lookY", "stickLookX", "stickLookY"};
}  // namespace

// Matching is case-sensitive, and an unknown name leaves out untouched.
bool buttonFromName(std::string_view name, InputButton& out) {
  for (int i = 0; i < kButtonCount; ++i)
    if (name == kButtonNames[i]) {
      out = InputButton(i);
      return true;
    }
  return false;
}

bool axisFromName(std::string_view name, InputAxis& out) {
  for (int i = 0; i < kAxisCount; ++i)
    if (name == kAxisNames[i]) {
      out = InputAxis(i);
      return true;
    }
  return false;
}

const char* buttonName(InputButton b) { return int(b) >= 0 && int(b) < kButtonCount ? kButtonNames[int(b)] : "?"; }
const char* axisName(InputAxis a) { return int(a) >= 0 && int(a) < kAxisCount ? kAxisNames[int(a)] : "?"; }

void Input::input() {
  // Save the old state before clearing it: pressed() and released() compare the two, and would
  // miss their edges otherwise.
  previous_ = current_;
  current_ = InputState{};
  if (source_) source_->poll(runtime_.time().unscaledTime(), current_);
}

}  // namespace eng
