/*
 * Owns the ImGui context, its SDL2 and OpenGL3 backends, and a one-channel texture that mirrors
 * the text painter's atlas. After init(), a frame runs as processEvent() for the events,
 * newFrame(), the drawing, then render(). uploadedVersion_ records which state of the atlas the
 * texture holds, so pixels are sent only after a change. ready_ is set at the end of a successful
 * init(), and until then events and frame calls do nothing.
 */
#include "platform/ui/imgui/ImGuiLayer.h"

#ifndef GL_GLEXT_PROTOTYPES
// Must come before glext.h, which declares its function prototypes only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "platform/core/Log.h"
#include "platform/ui/imgui/FontSet.h"
#include "platform/ui/imgui/TextPainter.h"

namespace eng::imgui {

ImGuiLayer::ImGuiLayer() : fonts_(std::make_unique<FontSet>()), text_(std::make_unique<TextPainter>()) {}

ImGuiLayer::~ImGuiLayer() { shutdown(); }

bool ImGuiLayer::init(SDL_Window* window, void* glContext) {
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
  fonts_->build(FontFiles::system());
  sdlBackend_ = ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  // True only if both backends started, so this one flag is enough for the test below.
  glBackend_ = sdlBackend_ && ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!glBackend_) {
    log::error("UI: ImGui's SDL2/OpenGL3 backends did not start");
    // Also undoes a half-finished start: the two flags tell it which backend to stop.
    shutdown();
    return false;
  }
  // The glyph atlas holds coverage only; the swizzle makes it white with
  // that coverage as alpha, which ImGui's shader tints like its own font.
  glGenTextures(1, &glyphTexture_);
  glBindTexture(GL_TEXTURE_2D, glyphTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  int size = text_->atlas().size();
  // Rows are tightly packed single bytes. With the default alignment of 4, a 2050-pixel row would
  // be read as 2052 bytes and the image would skew.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, text_->atlas().pixels().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  uploadedVersion_ = text_->atlas().version();
  // ImTextureID is a pointer type here; the OpenGL backend casts it back to the texture name.
  text_->setTexture(reinterpret_cast<ImTextureID>(uintptr_t(glyphTexture_)));
  ready_ = true;
  return true;
}

void ImGuiLayer::uploadGlyphs() {
  const auto& atlas = text_->atlas();
  // One new glyph is enough to change the version, and then the whole atlas is sent again.
  if (!glyphTexture_ || atlas.version() == uploadedVersion_) return;
  // The caller's texture binding is put back afterwards.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, glyphTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlas.size(), atlas.size(), GL_RED, GL_UNSIGNED_BYTE, atlas.pixels().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  uploadedVersion_ = atlas.version();
}

void ImGuiLayer::shutdown() {
  // Needs the GL context still current. The backends go before the ImGui context they are attached
  // to. Zeroed handles and flags make a second call harmless, as when the destructor follows an
  // explicit shutdown().
  if (glyphTexture_) {
    glDeleteTextures(1, &glyphTexture_);
    glyphTexture_ = 0;
    text_->setTexture(nullptr);
  }
  if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  glBackend_ = sdlBackend_ = ready_ = false;
}

bool ImGuiLayer::processEvent(const SDL_Event& e) {
  if (!ready_) return false;
  // ImGui sees every event, also those reported as not taken. The answer below rests on flags
  // ImGui last worked out in NewFrame().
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
// WantTextInput rather than WantCaptureKeyboard: the latter is also set by keyboard navigation,
// which would take keys from the game whenever an ImGui window has the focus.
bool ImGuiLayer::wantsKeyboard() const { return ready_ && ImGui::GetIO().WantTextInput; }

void ImGuiLayer::newFrame() {
  if (!ready_) return;
  text_->beginFrame();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Enter activates the selected item as Space does (ImGui maps Enter only
  // to text input); the same for the keypad's Enter. Not while a text field
  // has the keyboard: there Enter ends the line.
  ImGuiIO& io = ImGui::GetIO();
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  // Sits between the two calls on purpose: the SDL2 backend's NewFrame rewrites NavInputs, and
  // ImGui::NewFrame reads them.
  if (keys && !io.WantTextInput && (keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER]))
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
  ImGui::NewFrame();
}

void ImGuiLayer::render() {
  if (!ready_) return;
  ImGui::Render();
  // By now the frame's texts have baked their glyphs, and the draw call below samples the texture.
  uploadGlyphs();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace eng::imgui
