#pragma once
// Dear ImGui on an SDL2 window with an OpenGL 3.3 context: context, fonts,
// the frame, and the SDL events it consumes. SDL and ImGui headers stay in
// the .cpp; the window and context are passed as opaque pointers.
#include <memory>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace eng::imgui {

class FontSet;

class ImGuiLayer {
 public:
  ImGuiLayer();
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  // `sampleText`: characters to bake into the font atlas from the start.
  bool init(SDL_Window* window, void* glContext, std::string_view sampleText);
  void shutdown();
  bool ready() const { return ready_; }

  // True when ImGui took the event (a click on a debug window, typing).
  bool processEvent(const SDL_Event& e);
  bool wantsMouse() const;
  bool wantsKeyboard() const;

  void newFrame();
  void render();

  FontSet& fonts() { return *fonts_; }

 private:
  std::unique_ptr<FontSet> fonts_;
  bool ready_ = false;
  bool sdlBackend_ = false, glBackend_ = false;
};

}  // namespace eng::imgui
