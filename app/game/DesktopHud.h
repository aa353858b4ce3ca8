#pragma once
// The player's HUD on the desktop: the framework's HUD model (PlayerHud)
// drawn over the scene with ImGui's draw lists: pain flash, crosshair, hit
// marker, health (unless a UI text of the canvas mirrors it), help text,
// drawn under the scene's canvases (a loading or game-over screen covers
// them); the camera's eyelid blink and the level fade (LevelLoadFade) over
// the canvases; the runtime's GUI pass (the pause menu draws itself there)
// with a Settings button of the desktop's own under the menu, which opens
// the settings screen; and the notice while the window is in the background.
#include <memory>

namespace eng {
class Runtime;
namespace imgui {
class TextPainter;
class GuiPainterImGui;
}
}  // namespace eng

namespace app {

class DesktopSettings;

class DesktopHud {
 public:
  // Before the scene's canvases are drawn: the player's HUD.
  void drawPlayer(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height);
  // After them: blink, fade, pause menu, the background notice.
  void draw(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height, bool windowPaused);
  DesktopHud();
  ~DesktopHud();
  // Its Settings button opens this screen (drawn instead of the menu while open).
  void setSettingsScreen(DesktopSettings* s) { settings_ = s; }

 private:
  DesktopSettings* settings_ = nullptr;
  void pauseMenu(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height);
  std::unique_ptr<eng::imgui::GuiPainterImGui> painter_;
};

}  // namespace app
