// The windowed player. One loop drives the runtime exactly as the headless
// run does, with real frame times, and shows it:
//
//   [options]   --screenshot/--after/--fullscreen/--window/--vsync
//               (--script and --camera-trace are the headless run's too)
//   [start-up]  SDL window + OpenGL 3.3 core context, renderer, ImGui,
//               OpenAL (null output without a sound card), SDL input
//   [events]    quit, focus (the game pauses while the window is in the
//               background), resize, F3 overlay, F11 fullscreen, UI presses
//   [frame]     audio clock, runtime step, scene, UI model, HUD, overlay
//   [exit]      screenshot, frame-time summary, orderly shutdown
//
// No game logic lives here: everything the player does goes through the
// framework's input source and the UI model's event system.
#include "Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CameraTrace.h"
#include "DesktopAds.h"
#include "DesktopHud.h"
#include "DesktopOverlay.h"
#include "DesktopSettings.h"
#include "platform/audio/AudioSystem.h"
#include "platform/device/Application.h"
#include "platform/audio/openal/AlAudio.h"
#include "platform/core/Log.h"
#include "platform/device/QualitySettings.h"
#include "platform/localization/LocalizationService.h"
#include "platform/input/InputSource.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/Image.h"
#include "platform/render/gl/SceneDraw.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Content.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/imgui/ImGuiLayer.h"
#include "platform/ui/imgui/TextPainter.h"
#include "platform/ui/TouchControls.h"
#include "platform/ui/imgui/UiDraw.h"
#include "player/GameSettings.h"
#include "player/ScriptedPlayer.h"

namespace fs = std::filesystem;

namespace app {

namespace {

// ---- [options] -------------------------------------------------------------

struct DesktopOptions {
  std::string screenshot;
  double after = 2;
  bool fullscreen = false;
  int width = 1280, height = 720;
  bool vsync = true;
  bool vsyncGiven = false;  // --vsync overrides the game's quality settings
  bool touch = false;       // --touch: the on-screen touch controls, the mouse standing in for a finger
};

bool parseDesktopOptions(const Options& o, DesktopOptions& d, std::string& error) {
  bool afterGiven = false;
  for (auto& [name, value] : o.extra) {
    if (name == "screenshot") {
      if (value.empty()) {
        error = "--screenshot needs a file name ending in .png";
        return false;
      }
      fs::path p(value);
      std::string ext = p.extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if (ext != ".png") {
        error = "--screenshot writes PNG files: \"" + value + "\" does not end in .png";
        return false;
      }
      std::error_code ec;
      fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
      if (!fs::is_directory(dir, ec)) {
        error = "--screenshot: the folder \"" + dir.string() + "\" does not exist";
        return false;
      }
      d.screenshot = value;
    } else if (name == "after") {
      double v = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), v);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !(v >= 0) || v > 86400) {
        error = "--after takes a number of seconds >= 0, not \"" + value + "\"";
        return false;
      }
      d.after = v;
      afterGiven = true;
    } else if (name == "fullscreen") {
      d.fullscreen = true;
    } else if (name == "window") {
      int w = 0, h = 0;
      auto x = value.find('x');
      bool ok = x != std::string::npos;
      if (ok) {
        auto r1 = std::from_chars(value.data(), value.data() + x, w);
        auto r2 = std::from_chars(value.data() + x + 1, value.data() + value.size(), h);
        ok = r1.ec == std::errc() && r1.ptr == value.data() + x && r2.ec == std::errc() &&
             r2.ptr == value.data() + value.size() && w >= 160 && h >= 120 && w <= 16384 && h <= 16384;
      }
      if (!ok) {
        error = "--window takes WIDTHxHEIGHT in pixels (at least 160x120), not \"" + value + "\"";
        return false;
      }
      d.width = w;
      d.height = h;
    } else if (name == "touch") {
      d.touch = true;
    } else if (name == "vsync") {
      if (value != "0" && value != "1") {
        error = "--vsync takes 0 or 1";
        return false;
      }
      d.vsync = value == "1";
      d.vsyncGiven = true;
    }
  }
  if (afterGiven && d.screenshot.empty()) {
    error = "--after goes with --screenshot FILE.png";
    return false;
  }
  return true;
}

// Characters the UI will show, baked into the font atlas from the start:
// the string tables and the scene files (titles and labels live there).
double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---- [start-up] ------------------------------------------------------------

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool sdl = false;
  ~Window() {
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (sdl) SDL_Quit();
  }
};

bool openWindow(Window& w, const DesktopOptions& d) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl+C ends the game the usual way
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // our own mouse-as-touch, only off the captured view
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    eng::log::info("No window: SDL video does not start ({}): running headless", SDL_GetError());
    return false;
  }
  w.sdl = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    eng::log::warning("Game controllers unavailable: {}", SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (d.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w.window = SDL_CreateWindow("Lastlight", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, d.width, d.height, flags);
  if (!w.window) {
    eng::log::info("No window: {}: running headless", SDL_GetError());
    return false;
  }
  w.gl = SDL_GL_CreateContext(w.window);
  if (!w.gl) {
    eng::log::info("No window: no OpenGL 3.3 core context ({}): running headless", SDL_GetError());
    return false;
  }
  SDL_GL_MakeCurrent(w.window, w.gl);
  return true;
}

// ---- focus pause -----------------------------------------------------------

// While the window is in the background the game holds: time scale 0 and
// the audio paused, as the pause menu does. What the game had set is put
// back on return, unless the game changed it meanwhile.
class FocusPause {
 public:
  void lose(eng::Runtime& rt) {
    if (paused_) return;
    paused_ = true;
    savedScale_ = rt.time().timeScale();
    savedAudio_ = rt.time().audioPaused();
    rt.time().setTimeScale(0);
    if (auto* audio = rt.findModule<eng::AudioSystem>()) audio->setPaused(true);
    else rt.time().setAudioPaused(true);
    eng::log::info("Window in the background: game paused");
  }
  void regain(eng::Runtime& rt) {
    if (!paused_) return;
    paused_ = false;
    if (rt.time().timeScale() == 0) rt.time().setTimeScale(savedScale_);
    if (rt.time().audioPaused()) {
      if (auto* audio = rt.findModule<eng::AudioSystem>()) audio->setPaused(savedAudio_);
      else rt.time().setAudioPaused(savedAudio_);
    }
    eng::log::info("Window in front again: game resumed");
  }
  bool paused() const { return paused_; }

 private:
  bool paused_ = false;
  float savedScale_ = 1;
  bool savedAudio_ = false;
};

}  // namespace

bool checkDesktopOptions(const Options& options, std::string& error) {
  DesktopOptions d;
  return parseDesktopOptions(options, d, error);
}

int runDesktop(eng::Runtime& rt, const Options& options, CameraTrace& trace, const std::string* script) {
  DesktopOptions d;
  std::string error;
  if (!parseDesktopOptions(options, d, error)) {
    std::fprintf(stderr, "game: %s\n%s", error.c_str(), usage());
    return kExitUsage;
  }
  Window win;
  if (!openWindow(win, d)) return kDesktopUnavailable;

  auto renderer = std::make_unique<eng::gl::GlRenderer>();
  if (!renderer->init()) {
    eng::log::info("No window: the OpenGL driver cannot run the renderer's shaders: running headless");
    return kDesktopUnavailable;
  }
  eng::log::info("Desktop: {} ({})", renderer->driverInfo(), SDL_GetCurrentVideoDriver());

  eng::imgui::ImGuiLayer imgui;
  if (!imgui.init(win.window, win.gl)) return kDesktopUnavailable;

  // Audio: the model's backend. Without a device the game plays on silently.
  {
    auto device = std::make_unique<eng::al::AlDevice>();
    if (device->open()) {
      eng::log::info("Audio: {}{}", device->name(), device->usingNullOutput() ? " (no sound card: null output)" : "");
      eng::al::AlAudioSettings s;
      s.contentRoot = rt.content() ? rt.content()->root() : std::string();
      s.soundDir = eng::al::findPlaceholderSoundDir();
      eng::AudioSystem::of(rt).setBackend(std::make_unique<eng::al::AlAudio>(rt, std::move(device), s));
    }
  }
  auto* audio = dynamic_cast<eng::al::AlAudio*>(eng::AudioSystem::of(rt).backend());

  auto input = std::make_shared<eng::sdlinput::SdlInput>();
  // Touch mode: asked for, or the machine has a touch screen. The scene's
  // touch panels then show their controls, fingers (and the mouse, which
  // stands in for one and never turns the view itself) drive them.
  const bool touchMode = d.touch || SDL_GetNumTouchDevices() > 0;
  eng::TouchInput::of(rt).enabled = touchMode;
  input->setTouchMode(touchMode);
  std::vector<int64_t> uiFingers;  // fingers whose press a UI button took
  int touchW = 1, touchH = 1;
  {
    auto touchSource = std::make_shared<eng::TouchInputSource>(rt, input);
    touchSource->feed = [&](eng::TouchInput& t) {
      std::vector<eng::TouchPoint> points;
      for (const auto& f : input->touches()) {
        eng::TouchPoint p{f.id, f.x, f.y, f.began, f.ended, false};
        p.onUi = std::find(uiFingers.begin(), uiFingers.end(), f.id) != uiFingers.end();
        points.push_back(p);
      }
      std::erase_if(uiFingers, [&](int64_t id) {
        return std::none_of(input->touches().begin(), input->touches().end(),
                            [&](const auto& f) { return f.id == id && !f.ended; });
      });
      t.setTouches(std::move(points), float(touchW), float(touchH));
    };
    rt.module<eng::Input>().setSource(touchSource);
    // A given player script walks its tour in the window too, on the same
    // game clock as headless, while the keyboard, mouse and pads still play.
    if (script) {
      std::vector<std::string> scriptErrors;
      if (auto scripted = game::installScriptedPlayer(rt, *script, scriptErrors)) {  // checked before the run
        scripted->playOver(touchSource);
        eng::log::info("Desktop: the scripted player plays over the real controls");
      }
    }
  }
  if (touchMode) eng::log::info("Desktop: touch controls on ({})", d.touch ? "--touch" : "a touch screen");
  // The HUD names the player's own bindings (rebinds included) on the device in use.
  eng::BindingNames::install(rt, std::make_shared<eng::sdlinput::SdlBindingNames>(*input));
  DesktopSettings settingsScreen;
  settingsScreen.attach(rt, *input);  // the player's own key bindings
  auto& settings = game::GameSettings::of(rt);

  eng::gl::SceneDraw scene;
  {
    // The quality settings' fixed-DPI scale draws fewer pixels on dense
    // screens; SDL reports nothing on some displays, and then none applies.
    float ddpi = 0;
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(win.window), &ddpi, nullptr, nullptr) == 0) scene.screenDpi = ddpi;
  }
  eng::imgui::UiDraw ui;
  DesktopHud hud;
  DesktopAds adScreen;
  hud.setSettingsScreen(&settingsScreen);
  DebugOverlay overlay;
  FocusPause focusPause;

  // ---- the loop --------------------------------------------------------
  {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win.window, &w, &h);
    eng::log::info("Desktop: playing in a {}x{} window (F3 debug overlay)", w, h);
  }
  bool running = true, focused = true, captured = false;
  int exitCode = 0;
  double last = nowSeconds(), started = last;
  double workSum = 0;
  int64_t frames = 0;
  // --fullscreen starts so; after that the setting (and F11) decide.
  bool fullscreen = d.fullscreen || settings.enabled("fullscreen");
  if (fullscreen && !d.fullscreen) SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  bool fullscreenSetting = settings.enabled("fullscreen");

  int swapInterval = -1;
  while (running) {
    double frameStart = nowSeconds();
    // Vertical sync and frame rate follow the game's quality settings
    // (its device-tier components set them), unless --vsync was given.
    auto* quality = rt.findModule<eng::QualitySettings>();
    int wantSwap = d.vsyncGiven || !quality ? (d.vsync ? 1 : 0) : quality->vSyncCount();
    if (wantSwap != swapInterval) {
      if (SDL_GL_SetSwapInterval(wantSwap) != 0 && wantSwap > 1) SDL_GL_SetSwapInterval(1);
      swapInterval = wantSwap;
    }
    // The player's cap, else the game's own target.
    int cap = int(settings.get("frameRateCap"));
    int targetFps = cap > 0 ? cap : (quality ? quality->targetFrameRate() : -1);
    if (settings.enabled("fullscreen") != fullscreenSetting) {
      fullscreenSetting = settings.enabled("fullscreen");
      if (fullscreenSetting != fullscreen) {
        fullscreen = fullscreenSetting;
        SDL_SetWindowFullscreen(win.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      }
    }
    double dt = std::clamp(frameStart - last, 0.0, 0.1);  // a long hitch must not explode physics
    last = frameStart;

    // ---- [events] ------------------------------------------------------
    int w = 1, h = 1;
    SDL_GL_GetDrawableSize(win.window, &w, &h);
    int winW = 1, winH = 1;
    SDL_GetWindowSize(win.window, &winW, &winH);
    float pixelScale = winW > 0 ? float(w) / float(winW) : 1.0f;
    input->setWindowSize(winW, winH);
    touchW = winW;
    touchH = winH;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) running = false;
      if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          focused = false;
          focusPause.lose(rt);
          input->releaseAll();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          focused = true;
          focusPause.regain(rt);
        }
      }
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        if (e.key.keysym.scancode == SDL_SCANCODE_F3) {
          overlay.toggle();
          continue;
        }
        // Esc closes an advert or form on screen, as the back key does on a phone.
        if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE && DesktopAds::cancel(rt)) continue;
        if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
          fullscreen = !fullscreen;
          SDL_SetWindowFullscreen(win.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          settings.set("fullscreen", fullscreen ? 1 : 0);
          fullscreenSetting = fullscreen;
          continue;
        }
      }
      // The settings screen first: a control being rebound reaches nothing else.
      if (settingsScreen.handleEvent(rt, e)) continue;
      if (imgui.processEvent(e)) continue;  // a click on the overlay is not a shot
      if (settingsScreen.isOpen()) continue;  // the game does not play under the settings
      if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && !captured &&
          e.button.which != SDL_TOUCH_MOUSEID) {
        // A click on the free pointer is the UI's press (mouse as touch).
        if (ui.pointerPress(rt, float(e.button.x) * pixelScale, float(e.button.y) * pixelScale)) uiFingers.push_back(-1);
      }
      if (e.type == SDL_FINGERDOWN && ui.pointerPress(rt, e.tfinger.x * float(w), e.tfinger.y * float(h)))
        uiFingers.push_back(int64_t(e.tfinger.fingerId));
      input->handleEvent(e);
    }
    auto edges = input->takeMenuEdges();
    if (edges.cancel) DesktopAds::cancel(rt);  // the pad's back button
    // What covers the screen takes the menu moves; the scene's menus wait under it.
    if (!adScreen.navigate(rt, edges.moveX, edges.submit)) ui.navigate(rt, edges.moveX, edges.moveY, edges.submit);

    // The mouse turns the view only while playing: focused, not paused by
    // the game or the window, no menu with a selection, no overlay open.
    bool menuOpen = eng::imgui::UiDraw::menuOpen(rt);
    bool wantCapture = !touchMode && focused && !focusPause.paused() && rt.time().timeScale() > 0 &&
                       !overlay.visible() && !menuOpen && !DesktopAds::covering(rt);
    if (wantCapture != captured) {
      captured = wantCapture;
      SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
      input->setMouseCaptured(captured);
    }
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    ui.setPointer(float(mx) * pixelScale, float(my) * pixelScale, !captured);

    // ---- [frame] -------------------------------------------------------
    if (audio) audio->tick();
    rt.step(dt);
    trace.frame(rt);

    scene.drawColliders = overlay.showColliders();
    scene.drawNavMesh = overlay.showNavMesh();
    auto sceneStats = scene.draw(rt, *renderer, w, h, rt.time().unscaledTime());
    overlay.addWorldLines(rt, renderer->lines());
    renderer->endFrame();

    imgui.newFrame();
    {
      // The selected language picks the CJK face and the shaping rules.
      auto* loc = rt.service<eng::LocalizationService>();
      const eng::Locale* selected = loc ? loc->selectedLocale() : nullptr;
      imgui.text().setLanguage(selected ? selected->code : std::string(), selected && selected->rightToLeft);
    }
    ui.setSubtitlesShown(settings.enabled("subtitles"));
    hud.drawPlayer(rt, imgui.text(), w, h);  // under the canvases: a loading or game-over screen covers it
    ui.draw(rt, imgui.text(), w, h);
    hud.draw(rt, imgui.text(), w, h, focusPause.paused());
    adScreen.draw(rt, imgui.text(), w, h);
    if (eng::Application::of(rt).quitRequested) running = false;  // a Quit button of the game
    overlay.draw(rt, renderer->stats(), sceneStats.lights, renderer->driverInfo());
    imgui.render();

    // ---- [exit] --------------------------------------------------------
    bool last_frame = false;
    if (!d.screenshot.empty() && rt.time().unscaledTime() >= d.after) {
      eng::gl::Image img = eng::gl::readFramebuffer(w, h);
      if (eng::gl::writePng(d.screenshot, img, error)) {
        eng::log::info("Screenshot written to {} ({}x{})", d.screenshot, w, h);
      } else {
        eng::log::error("Screenshot not written: {}", error);
        exitCode = 1;
      }
      last_frame = true;
    }
    if (options.seconds && rt.time().unscaledTime() >= *options.seconds) last_frame = true;
    SDL_GL_SwapWindow(win.window);

    double work = nowSeconds() - frameStart;
    // Without vertical sync, or under the player's cap, the loop keeps to
    // the target frame rate itself.
    if ((swapInterval == 0 || cap > 0) && targetFps > 0 && work < 1.0 / targetFps)
      SDL_Delay(Uint32((1.0 / targetFps - work) * 1000));
    workSum += work;
    ++frames;
    overlay.addFrameTime(float(work), float(dt));
    if (last_frame) running = false;
  }

  double wall = nowSeconds() - started;
  if (frames > 0)
    eng::log::info("Desktop: {} frames in {} s (game time {} s), mean frame time {} ms ({} frames per second of work)",
                   frames, std::round(wall * 10) / 10, std::round(rt.time().now() * 10) / 10,
                   std::round(workSum / double(frames) * 1e5) / 100,
                   std::round(double(frames) / std::max(workSum, 1e-9)));

  if (eng::Camera* cam = eng::Camera::main(rt)) {
    eng::Vec3 p = cam->object().position();
    eng::log::info("Desktop: the main camera ended at ({}, {}, {})", std::round(p.x * 100) / 100,
                   std::round(p.y * 100) / 100, std::round(p.z * 100) / 100);
  }

  // Everything GL and AL goes before its context: the audio backend first
  // (it owns the device), then the renderer and ImGui.
  rt.module<eng::Input>().setSource(nullptr);
  eng::BindingNames::install(rt, nullptr);
  eng::AudioSystem::of(rt).setBackend(nullptr);
  imgui.shutdown();
  renderer.reset();
  if (captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  return exitCode;
}

}  // namespace app
