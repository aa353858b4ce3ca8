#pragma once
// Draws the immediate-mode GUI's passes (platform/ui/Gui.h) with Dear
// ImGui: boxes as filled rectangles, buttons as ImGui buttons (so the
// mouse, the arrow keys with Enter and the pad's stick with A all work,
// and a click is one press and release), texts through the TextPainter at
// each style's font size. The pass is one borderless full-screen window
// that takes the keyboard focus, on its first button, when it appears.
#include <functional>
#include <string>

#include "platform/ui/Gui.h"

struct ImDrawList;

namespace eng::imgui {

class TextPainter;

class GuiPainterImGui : public GuiPainter {
 public:
  explicit GuiPainterImGui(TextPainter& text) : text_(text) {}
  // Needs an ImGui frame. Runs the runtime's GUI pass through this painter;
  // `extra` draws more widgets into the pass's window (so keys and pads
  // move between them and the pass's buttons).
  void pass(Runtime& rt, int width, int height, const std::function<void()>& extra = {});
  // The pass drew something this frame.
  bool shown() const { return shownLastFrame_; }
  TextPainter& text() const { return text_; }

  void box(const GuiCommand& cmd, int index) override;
  bool button(const GuiCommand& cmd, int index) override;

 private:
  TextPainter& text_;
  ImDrawList* dl_ = nullptr;
  bool shownLastFrame_ = false;
  bool focusFirst_ = false;
};

}  // namespace eng::imgui
