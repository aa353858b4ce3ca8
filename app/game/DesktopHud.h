#pragma once
// The player's HUD on the desktop: the framework's HUD model (PlayerHud)
// drawn over the scene with ImGui's draw lists: pain flash, crosshair, hit
// marker, health (unless a UI text of the canvas mirrors it), help text,
// drawn under the scene's canvases (a loading or game-over screen covers
// them); the camera's eyelid blink and the level fade (LevelLoadFade) over
// the canvases; the pause menu's drawn
// form while it is open without a panel of its own (Resume, Restart, Menu,
// Settings, Exit, calling the menu's operations; Settings opens the
// settings screen); and the notice while the window is in the background.
namespace eng {
class Runtime;
namespace imgui {
class TextPainter;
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
  // The pause menu's Exit was chosen.
  bool exitRequested() const { return exit_; }
  // Its Settings button opens this screen (drawn instead of the menu while open).
  void setSettingsScreen(DesktopSettings* s) { settings_ = s; }

 private:
  DesktopSettings* settings_ = nullptr;
  void pauseMenu(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height);
  bool exit_ = false;
};

}  // namespace app
