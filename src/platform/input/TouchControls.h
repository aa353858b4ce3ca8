#pragma once
// The on-screen touch controls as game code asks about them: the panel is
// shown or hidden as a whole, and a button is held by its name ("Fire",
// "Jump", ...). The buttons read the runtime's Input, whatever source fills
// it: the desktop player's touches and keys, or a ScriptedInput in tests and
// headless runs, so there is one way for a press to arrive.
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputSource.h"

namespace eng {

class TouchControls : public RuntimeModule {
 public:
  explicit TouchControls(Runtime& runtime) : runtime_(runtime) {}
  static TouchControls& of(Runtime& rt) { return rt.module<TouchControls>(); }

  // Held this frame; names match the input names without regard to case.
  // An unknown name reads as released (logged once per name).
  bool GetButton(std::string_view name);
  bool GetButtonDown(std::string_view name);

  bool panelShown() const { return panelShown_; }
  void showPanel(bool shown) { panelShown_ = shown; }

 private:
  bool lookUp(std::string_view name, InputButton& out);
  Runtime& runtime_;
  bool panelShown_ = true;
  std::vector<std::string> unknown_;  // names already reported
};

}  // namespace eng
