#include "platform/input/sdl/Bindings.h"

namespace eng::sdlinput {

const BindingTable& defaultBindings() {
  using K = ControlKind;
  static const BindingTable table = [] {
    BindingTable t;
    auto bind = [&](Button b, std::vector<Control> c) { t.buttons.push_back({b, std::move(c)}); };
    bind(Button::Fire, {{K::MouseButton, "Mouse Left"}, {K::PadTrigger, "righttrigger"}});
    bind(Button::Zoom, {{K::MouseButton, "Mouse Right"}, {K::PadTrigger, "lefttrigger"}});
    bind(Button::Reload, {{K::Key, "R"}, {K::PadButton, "x"}});
    bind(Button::FireMode, {{K::Key, "B"}});
    bind(Button::DpadUp, {{K::PadButton, "dpup"}});
    bind(Button::Melee, {{K::Key, "X"}, {K::MouseButton, "Mouse Middle"}, {K::PadButton, "rightstick"}});
    bind(Button::Flashlight, {{K::Key, "L"}});
    bind(Button::Grenade, {{K::Key, "G"}, {K::PadButton, "rightshoulder"}});
    bind(Button::Jump, {{K::Key, "Space"}, {K::PadButton, "a"}});
    bind(Button::Crouch, {{K::Key, "C"}, {K::PadButton, "b"}});
    bind(Button::Prone, {{K::Key, "Z"}, {K::PadButton, "dpdown"}});
    bind(Button::Sprint, {{K::Key, "Left Shift"}, {K::PadButton, "leftstick"}});
    bind(Button::LeanLeft, {{K::Key, "Q"}, {K::PadButton, "dpleft"}});
    bind(Button::LeanRight, {{K::Key, "E"}, {K::PadButton, "dpright"}});
    bind(Button::Use, {{K::Key, "F"}, {K::PadButton, "leftshoulder"}});
    bind(Button::NextWeapon, {{K::MouseWheel, "Wheel Down"}, {K::Key, "]"}, {K::PadButton, "y"}});
    bind(Button::PrevWeapon, {{K::MouseWheel, "Wheel Up"}, {K::Key, "["}});
    bind(Button::Drop, {{K::Key, "Backspace"}});
    bind(Button::ViewToggle, {{K::Key, "V"}, {K::PadButton, "back"}});
    bind(Button::OrderFollowers, {{K::Key, "T"}});
    bind(Button::BulletTime, {{K::Key, "Left Ctrl"}});
    bind(Button::Pause, {{K::Key, "Escape"}, {K::PadButton, "start"}});
    t.axes.push_back({Axis::MoveX, "A", "D", "leftx", false});
    t.axes.push_back({Axis::MoveY, "S", "W", "lefty", true});
    t.axes.push_back({Axis::StickLookX, "", "", "rightx", false});
    t.axes.push_back({Axis::StickLookY, "", "", "righty", true});
    return t;
  }();
  return table;
}

}  // namespace eng::sdlinput
