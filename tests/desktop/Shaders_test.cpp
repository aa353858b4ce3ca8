// The renderer's shader programs built by the driver: in an OpenGL 3.3 core
// context and in an OpenGL ES 3.0 one (the phones' API), each drawing one
// frame of a lit, textured, normal-mapped box and a normal-mapped mesh. The
// test runs itself again inside a virtual display (xvfb-run, Mesa's
// software renderer).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Process.h"
#include "platform/animation/AssetLibrary.h"
#include "platform/core/Log.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/GlRenderer.h"

using namespace eng::gl;

namespace {

bool onPath(const char* tool) {
  return eng::test::runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").code == 0;
}

// Builds the renderer in a context of the given profile and draws a frame;
// empty when all went well, else what went wrong.
std::string drawWith(bool es) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("shaders", 0, 0, 160, 120, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return std::string("no window: ") + SDL_GetError();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    SDL_DestroyWindow(window);
    return std::string("no context: ") + SDL_GetError();
  }
  std::string problem;
  {
    eng::LogCapture log;
    GlRenderer r;
    std::string driver = r.driverInfo();
    bool isEs = driver.find("OpenGL ES") != std::string::npos;
    if (isEs != es) problem = "asked for " + std::string(es ? "GL ES" : "desktop GL") + ", got " + driver;
    else if (!r.init()) problem = "the renderer did not build on " + driver + ": " + log.dump();
    else {
      std::string maps = eng::AssetLibrary::generatedDir() + "/textures/";
      Surface s;
      s.texture = r.texture(maps + "concrete.png");
      s.normalMap = r.texture(maps + "concrete_normal.png");
      s.boxMapped = true;
      FrameSettings f;
      f.sky = true;
      CameraView cam;
      cam.position = {0, 1, -3};
      r.beginFrame(160, 120, cam, f);
      RenderLight sun;
      sun.direction = eng::Vec3(0.3f, -1, 0.4f).normalized();
      sun.shadows = eng::LightShadows::Soft;
      r.addLight(sun);
      r.drawPrimitive(Primitive::Box, {0, 1, 0}, eng::Quat::identity(), {2, 2, 2}, s);
      Surface onUv = s;
      onUv.boxMapped = false;
      MeshData sphere = makeSphere();
      computeTangents(sphere);
      r.drawMesh(&sphere, 1, sphere, {1, 1, 0}, eng::Quat::identity(), {1, 1, 1}, onUv);
      r.endFrame();
      GLenum e = glGetError();
      if (!s.texture || !s.normalMap) problem = "the generated textures did not load: " + log.dump();
      else if (e != GL_NO_ERROR) problem = "GL error " + std::to_string(e) + " drawing on " + driver;
      else if (r.stats().drawCalls < 2) problem = "nothing drawn";
      else if (log.countLevel(eng::LogLevel::Error) > 0) problem = log.dump();
    }
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  return problem;
}

}  // namespace

TEST(WindowedShaders, TheRenderersProgramsBuildAndDrawOnDesktopGlAndGlEs) {
  if (!std::getenv("GAME_TEST_IN_DISPLAY")) {
    if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (package xvfb)";
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // Mesa's own allocations are the leak checker's concern in the game's
    // windowed runs; here only the drivers' answers are.
    auto r = eng::test::runCommand("xvfb-run -a -n " + std::to_string(100 + ::getpid() % 800) +
                                   " -s '-screen 0 640x480x24' env GAME_TEST_IN_DISPLAY=1 ASAN_OPTIONS=" + asan +
                                   (asan.empty() ? "" : ":") + "detect_leaks=0 /proc/" + std::to_string(::getpid()) +
                                   "/exe --gtest_filter=WindowedShaders.* 2>&1");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    return;
  }
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  EXPECT_EQ(drawWith(false), "");
  EXPECT_EQ(drawWith(true), "");
  SDL_Quit();
}
