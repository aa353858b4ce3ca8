#include "platform/ui/imgui/ImGuiLayer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "platform/core/Log.h"
#include "platform/ui/imgui/FontSet.h"

namespace eng::imgui {

ImGuiLayer::ImGuiLayer() : fonts_(std::make_unique<FontSet>()) {}

ImGuiLayer::~ImGuiLayer() { shutdown(); }

bool ImGuiLayer::init(SDL_Window* window, void* glContext, std::string_view sampleText) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to wherever the game was started
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 4;
  style.FrameRounding = 3;
  style.Colors[ImGuiCol_WindowBg].w = 0.86f;
  fonts_->build(FontFiles::system(), sampleText);
  sdlBackend_ = ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  glBackend_ = sdlBackend_ && ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!glBackend_) {
    log::error("UI: ImGui's SDL2/OpenGL3 backends did not start");
    shutdown();
    return false;
  }
  ready_ = true;
  return true;
}

void ImGuiLayer::shutdown() {
  if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  glBackend_ = sdlBackend_ = ready_ = false;
}

bool ImGuiLayer::processEvent(const SDL_Event& e) {
  if (!ready_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEMOTION: return wantsMouse();
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: return wantsKeyboard();
    default: return false;
  }
}

bool ImGuiLayer::wantsMouse() const { return ready_ && ImGui::GetIO().WantCaptureMouse; }
bool ImGuiLayer::wantsKeyboard() const { return ready_ && ImGui::GetIO().WantTextInput; }

void ImGuiLayer::newFrame() {
  if (!ready_) return;
  if (fonts_->rebuildIfNeeded()) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void ImGuiLayer::render() {
  if (!ready_) return;
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace eng::imgui
