#pragma once
// The player's HUD on the desktop: the framework's HUD model (PlayerHud)
// drawn over the scene with ImGui's draw lists: pain flash, crosshair, hit
// marker, health, help text, and the notice while the window is in the
// background.
namespace eng {
class Runtime;
namespace imgui {
class FontSet;
}
}  // namespace eng

namespace app {

class DesktopHud {
 public:
  void draw(eng::Runtime& rt, eng::imgui::FontSet& fonts, int width, int height, bool windowPaused);
};

}  // namespace app
