#pragma once
// Dear ImGui on an SDL2 window with an OpenGL 3.3 context: context, ImGui's
// own font (debug overlay), the text painter and its glyph atlas texture,
// the frame, and the SDL events it consumes. SDL and ImGui headers stay in
// the .cpp; the window and context are passed as opaque pointers.
#include <memory>
#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace eng::imgui {

class FontSet;
class TextPainter;

class ImGuiLayer {
 public:
  ImGuiLayer();
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  bool init(SDL_Window* window, void* glContext);
  void shutdown();
  bool ready() const { return ready_; }

  // True when ImGui took the event (a click on a debug window, typing).
  bool processEvent(const SDL_Event& e);
  bool wantsMouse() const;
  bool wantsKeyboard() const;

  void newFrame();
  // Uploads the glyphs baked while the frame was drawn, then renders it.
  void render();

  FontSet& fonts() { return *fonts_; }
  TextPainter& text() { return *text_; }

 private:
  void uploadGlyphs();
  std::unique_ptr<FontSet> fonts_;
  std::unique_ptr<TextPainter> text_;
  unsigned glyphTexture_ = 0;
  uint64_t uploadedVersion_ = 0;
  bool ready_ = false;
  bool sdlBackend_ = false, glBackend_ = false;
};

}  // namespace eng::imgui
