#pragma once
// Draws the UI model with Dear ImGui's draw lists: every active canvas, in
// sorting order, its elements in hierarchy order (images as tinted
// rectangles with their fill, texts shaped by TextPainter with their
// fonts, colours, sizes and alignment, buttons with their selected, hovered and disabled looks), and
// turns pointer presses into the event system's presses on the topmost
// button under the pointer.
//
// Canvas units map to the window with one uniform scale (the canvas fits
// inside the window, centred), and canvas y up becomes window y down here.
#include <vector>

#include "platform/scene/Handle.h"

struct ImDrawList;

namespace eng {
class Runtime;
class SceneObject;
class Canvas;
}  // namespace eng

namespace eng::imgui {

class TextPainter;

struct UiDrawStats {
  int canvases = 0, texts = 0, images = 0, buttons = 0;
};

class UiDraw {
 public:
  // Needs an ImGui frame; draws behind ImGui's own windows.
  UiDrawStats draw(Runtime& rt, TextPainter& painter, int width, int height);
  // Where the free pointer is (for hover), in window pixels; hidden while
  // the mouse is captured.
  void setPointer(float x, float y, bool visible) { px_ = x; py_ = y; pointerVisible_ = visible; }
  // A press at window pixels: the topmost interactable button drawn there
  // last frame is selected and clicked; elsewhere the selection clears.
  // True when a button took it.
  bool pointerPress(Runtime& rt, float x, float y);
  // Subtitles off (the player's setting): their lines are not drawn; the
  // objects that hold them still show and hide as the scene says.
  void setSubtitlesShown(bool shown) { subtitlesShown_ = shown; }
  // A menu is open: the event system has a selection to navigate.
  static bool menuOpen(Runtime& rt);
  // Pad or arrow-key navigation and confirm, when a menu has a selection.
  void navigate(Runtime& rt, int moveX, int moveY, bool submit);

 private:
  int subtitles_ = 0;  // drawn this frame, stacked upwards
  bool subtitlesShown_ = true;
  struct Hit {
    Ref<SceneObject> object;
    float x0, y0, x1, y1;  // window pixels
  };
  void drawCanvas(Canvas& canvas, TextPainter& painter, ImDrawList& dl, int width, int height, UiDrawStats& stats,
                  SceneObject* selected);
  std::vector<Hit> hits_;  // this frame's buttons, bottom to top
  float px_ = -1, py_ = -1;
  bool pointerVisible_ = false;
};

}  // namespace eng::imgui
