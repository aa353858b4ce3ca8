#pragma once
// The settings screen of the desktop player, opened from the pause menu:
// every GameSettings value (view, gamepad, sound, subtitles, display), the
// language, and the key and button bindings, each applied and stored the
// moment it changes. Mouse, keyboard (arrows, Enter, Esc) and gamepad
// (d-pad, A, B) all work it through ImGui's navigation.
//
// Rebinding: choosing a control's cell waits for the next key, mouse button
// or gamepad button (Esc cancels); a control another action has is refused
// with that action's name, and "Clear" frees an action's control so it can
// move. "Reset to defaults" puts every setting and binding back.
#include <string>

#include "platform/input/sdl/Bindings.h"

union SDL_Event;

namespace eng {
class Runtime;
namespace imgui {
class TextPainter;
}
namespace sdlinput {
class SdlInput;
}
}  // namespace eng

namespace app {

class DesktopSettings {
 public:
  // Reads the stored bindings into `input` (the game's start-up).
  void attach(eng::Runtime& rt, eng::sdlinput::SdlInput& input);

  // Opening lets go of every held control: the game does not play under it.
  void open();
  void close() {
    open_ = false;
    capturing_ = -1;
  }
  bool isOpen() const { return open_; }

  // Sees every SDL event first; true when the screen took it (a control
  // being captured, Esc or the pad's B going back).
  bool handleEvent(eng::Runtime& rt, const SDL_Event& e);
  void draw(eng::Runtime& rt, eng::imgui::TextPainter& painter, int width, int height);

 private:
  void bind(eng::Runtime& rt, const eng::sdlinput::Control& control);
  void store(eng::Runtime& rt);

  eng::sdlinput::SdlInput* input_ = nullptr;
  eng::sdlinput::BindingTable table_;
  bool open_ = false;
  int capturing_ = -1;  // index into the rebindable actions
  eng::sdlinput::Device captureDevice_ = eng::sdlinput::Device::KeyboardMouse;
  std::string message_;
};

}  // namespace app
