#include "platform/input/sdl/Bindings.h"

namespace eng::sdlinput {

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
    bind(InputButton::Drop, {{K::Key, "Backspace"}});
    bind(InputButton::ViewToggle, {{K::Key, "V"}, {K::PadButton, "back"}});
    bind(InputButton::OrderFollowers, {{K::Key, "T"}});
    bind(InputButton::BulletTime, {{K::Key, "Left Ctrl"}});
    bind(InputButton::Pause, {{K::Key, "Escape"}, {K::PadButton, "start"}});
    t.axes.push_back({InputAxis::MoveX, "A", "D", "leftx", false});
    t.axes.push_back({InputAxis::MoveY, "S", "W", "lefty", true});
    t.axes.push_back({InputAxis::StickLookX, "", "", "rightx", false});
    t.axes.push_back({InputAxis::StickLookY, "", "", "righty", true});
    return t;
  }();
  return table;
}

}  // namespace eng::sdlinput
