#pragma once
// The immediate-mode GUI: components that draw themselves (a pause menu
// laid out in screen pixels) register a drawer while they are enabled, and
// in each GUI pass every drawer calls box() and button() with a screen
// rectangle, a text and a style. What a pass draws is recorded (tests read
// it back headless); a painter set by the desktop also draws it, with Dear
// ImGui, and answers its buttons.
//
// Screen pixels, y down, origin at the top left of the window.
//
// One click per press: a button reports a click once for each press that
// lands on it (the press is consumed by the first button it hits in the
// pass), never again while the pointer is held. Headless, press() queues a
// press at a point for the next pass, and pressButton() one at the centre
// of the button of that text drawn in the last pass.
//
// Styles carry their own font size (0: the skin's) and the text colours for
// the button's looks; the pass-wide tint (`color`) multiplies every colour
// drawn, as a menu fading in would use it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/scene/Handle.h"

namespace eng {

class Runtime;
class SceneComponent;

struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;  // [px], y down
  bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

struct GuiStyle {
  int fontSize = 0;                     // [px]; 0: the skin's fontSize
  Color4 background{0.1f, 0.1f, 0.12f, 0.8f};
  Color4 normalText = Color4::white();  // text colour, resting
  Color4 hoverText = Color4::white();   // under the pointer or selected by keys or pad
  Color4 activeText = Color4::white();  // being pressed
};

struct GuiSkin {
  std::string font;  // font asset name; empty: the default face
  int fontSize = 14; // [px, > 0]
  GuiStyle box;
  GuiStyle button;
  GuiSkin();
};

struct GuiCommand {
  enum class Kind { Box, Button } kind = Kind::Box;
  GuiRect rect;
  std::string text;
  GuiStyle style;     // with the tint applied and fontSize resolved
  std::string font;
  bool clicked = false;  // a button that reported a click this pass
};

// Draws a pass's commands on a real screen. The painter answers whether a
// button was clicked (its own pointer, keys and pad); the recorder's
// queued presses count too.
class GuiPainter {
 public:
  virtual ~GuiPainter() = default;
  virtual void box(const GuiCommand& cmd, int index) = 0;
  virtual bool button(const GuiCommand& cmd, int index) = 0;
};

class Gui {
 public:
  static Gui& of(Runtime& rt);

  // ---- during a pass (for drawers) -------------------------------------
  GuiSkin skin;
  Color4 color = Color4::white();  // tint of everything drawn; reset to white at each pass
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  void box(GuiRect rect, std::string_view text, const GuiStyle& style);
  void box(GuiRect rect, std::string_view text) { box(rect, text, skin.box); }
  // True once for the press that clicked it.
  bool button(GuiRect rect, std::string_view text, const GuiStyle& style);
  bool button(GuiRect rect, std::string_view text) { return button(rect, text, skin.button); }

  // ---- drawers ----------------------------------------------------------
  // `owner` draws through `draw` while it is active and enabled; the
  // registration ends with removeDrawer or the owner's destruction.
  void addDrawer(SceneComponent& owner, std::function<void(Gui&)> draw);
  void removeDrawer(const SceneComponent& owner);
  bool hasDrawers() const;

  // ---- the pass ---------------------------------------------------------
  // Runs every live drawer in registration order. `painter` may be null
  // (headless): the pass is only recorded.
  void pass(int width, int height, GuiPainter* painter = nullptr);
  const std::vector<GuiCommand>& drawn() const { return drawn_; }
  // The command of that text drawn in the last pass, or null.
  const GuiCommand* find(std::string_view text, GuiCommand::Kind kind = GuiCommand::Kind::Button) const;

  // ---- headless input -----------------------------------------------------
  void press(float x, float y);
  // Queues a press on the button of that text drawn in the last pass; false
  // when there was none.
  bool pressButton(std::string_view text);

 private:
  struct Drawer {
    Ref<SceneComponent> owner;
    const SceneComponent* key = nullptr;
    std::function<void(Gui&)> draw;
  };
  struct Press {
    float x, y;
  };
  GuiStyle resolved(const GuiStyle& style) const;
  std::vector<Drawer> drawers_;
  std::vector<GuiCommand> drawn_;
  std::vector<Press> pending_, current_;
  GuiPainter* painter_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace eng
