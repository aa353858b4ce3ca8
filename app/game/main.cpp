// The game: loads the content index, opens the first (or given) scene and
// runs the frame loop, headless with a fixed 1/61 s step when asked or when
// there is no display. Exit codes (Options.h): 0 success, 2 content errors,
// 64 a bad command line, 1 anything else.
//
// Everything that can refuse the run is checked before anything is built or
// written: the options and their values, the scene list and the scene, the
// string tables and --locale, the player script. A refused run leaves the
// data folder untouched.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "CameraTrace.h"
#include "Desktop.h"
#include "Options.h"
#include "flow/LevelFlow.h"
#include "platform/ads/AdNetwork.h"
#include "platform/device/Application.h"
#include "locale/LocaleOptions.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/openal/AlAudio.h"
#include "platform/audio/openal/SpokenLines.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/localization/LocalizationInstall.h"
#include "platform/localization/LocalizationService.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Content.h"
#include "platform/scene/Runtime.h"
#include "player/GameSettings.h"
#include "player/ScriptedPlayer.h"

namespace fs = std::filesystem;

namespace {

std::string findContentDir(const std::string& given, const char* argv0) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("GAME_CONTENT_DIR"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  // build/bin/game -> <repo>/content
  for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
    if (fs::exists(p / "content" / "scenes.json", ec)) return (p / "content").string();
  return "content";
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "game: %s\n%s", message.c_str(), app::usage());
  return app::kExitUsage;
}

int contentErrors(const std::vector<eng::ContentError>& errors) {
  for (auto& e : errors) std::fprintf(stderr, "%s\n", e.text().c_str());
  return app::kExitContent;
}

// The values of the subsystems' options, checked without side effects.
bool checkSubsystemOptions(const app::Options& opt, std::string& error) {
  std::vector<std::string> errors;
  eng::DeviceInfo probe;
  probe.applyOptions(opt.extra, errors);
  if (!errors.empty()) {
    error = errors.front();
    return false;
  }
  if (const std::string* value = opt.find("ads")) {
    eng::AdSettings settings;
    if (!eng::AdSettings::parse(*value, settings, error)) return false;
  }
  if (!app::CameraTrace::check(opt, error)) return false;
  return app::checkDesktopOptions(opt, error);
}

// The player script: --script FILE, else (headless only) the scene's own
// tour (scripts/<scene name>.txt), else the general one. In a window only a
// given script plays, over the real controls.
struct PlayerScript {
  std::string path;
  bool given = false;
};
PlayerScript playerScriptOf(const app::Options& opt, const std::string& contentDir, const std::string& sceneName) {
  if (const std::string* s = opt.find("script")) return {*s, true};
  fs::path scripts = fs::path(contentDir) / "scripts";
  std::error_code ec;
  if (fs::path own = scripts / (sceneName + ".txt");
      !sceneName.empty() && sceneName.find('/') == std::string::npos && fs::is_regular_file(own, ec))
    return {own.string(), false};
  return {(scripts / "headless_player.txt").string(), false};
}

void installConsoleLog() {
  eng::log::addSink([](const eng::LogLine& l) {
    FILE* out = l.level == eng::LogLevel::Error ? stderr : stdout;
    const char* prefix = l.level == eng::LogLevel::Info ? "" : (l.level == eng::LogLevel::Warning ? "warning: " : "error: ");
    std::fprintf(out, "%s%s\n", prefix, l.text.c_str());
    std::fflush(out);
  });
}

}  // namespace

int main(int argc, char** argv) {
  app::Options opt;
  std::string error;
  if (!app::parseOptions(argc, argv, opt, error)) return usageError(error);
  if (opt.help) {
    std::fputs(app::usage(), stdout);
    return app::kExitSuccess;
  }
  if (!checkSubsystemOptions(opt, error)) return usageError(error);
  eng::log::setMinimumLevel(opt.logLevel == "error" ? eng::LogLevel::Error
                            : opt.logLevel == "warning" ? eng::LogLevel::Warning
                                                        : eng::LogLevel::Info);

  std::vector<eng::ContentError> errors;
  std::string contentDir = findContentDir(opt.contentDir, argv[0]);
  auto content = eng::Content::open(contentDir, errors);
  if (!content) return contentErrors(errors);

  // The scene: a number, a name from the scene list, or a file path.
  std::shared_ptr<const eng::SceneDesc> scene;
  int number = -1;
  const std::string& s = opt.scene;
  auto r = std::from_chars(s.data(), s.data() + s.size(), number);
  std::error_code ec;
  if (s.empty()) {
    scene = content->scene(0, errors);
  } else if (r.ec == std::errc() && r.ptr == s.data() + s.size()) {
    scene = content->scene(number, errors);
  } else if (content->sceneNumber(s) >= 0) {
    scene = content->scene(s, errors);
  } else if (fs::exists(s, ec)) {
    scene = content->sceneFromFile(s, errors);
  } else {
    errors.push_back({"scenes.json", "", "unknown scene name \"" + s + "\""});
  }
  if (!scene) return contentErrors(errors);

  // The string tables, and the language asked for.
  auto tables = eng::loadLocalization(contentDir, errors);
  if (!errors.empty()) return contentErrors(errors);
  if (const std::string* code = opt.find("locale"); code && !tables->findLocale(*code)) {
    std::string known;
    for (auto& l : tables->availableLocales()) known += (known.empty() ? "" : ", ") + l.code;
    return usageError("--locale: no locale \"" + *code + "\" (available: " + known + ")");
  }

  // The player script (headless runs, and windowed runs that find no window).
  PlayerScript script = playerScriptOf(opt, contentDir, scene->name);
  std::optional<std::string> scriptText;
  {
    std::string text, why;
    if (!eng::readRegularFile(script.path, text, why, 1u << 20)) {
      if (script.given) return usageError("--script " + script.path + ": " + why);
      // no tour: the player stands still
    } else {
      std::vector<std::string> scriptErrors;
      if (!game::checkScriptedPlayer(text, scriptErrors)) {
        for (auto& e : scriptErrors) std::fprintf(stderr, "%s: %s\n", script.path.c_str(), e.c_str());
        return app::kExitContent;
      }
      scriptText = std::move(text);
    }
  }

  installConsoleLog();
  bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (!opt.headless && !display) {
    eng::log::info("No display found: running headless");
    opt.headless = true;
  }

  eng::Runtime runtime(opt.seed);
  runtime.setContent(content);
  runtime.setService(std::make_shared<eng::PrefsStore>(eng::PrefsStore::defaultPath("lastlight", opt.dataDir)));
  std::vector<std::string> deviceErrors;
  eng::installDeviceInfo(runtime, opt.extra, deviceErrors);
  if (!deviceErrors.empty()) return app::kExitUsage;  // checked above; each was logged
  if (!game::installLocalization(runtime, tables, opt.extra)) return app::kExitFailure;  // logged
  // The simulated ad network: --ads fill=0.8,delay=1.5,... (see AdNetwork.h),
  // checked with the other options above.
  // Headless, adverts and forms close themselves; in the window the player
  // closes them, unless close=auto is given.
  eng::AdNetwork& ads = eng::AdNetwork::of(runtime);
  ads.settings.autoClose = opt.headless || !display;
  if (const std::string* value = opt.find("ads")) {
    std::string adsError;
    if (!eng::AdSettings::parse(*value, ads.settings, adsError)) return usageError(adsError);
  }
  game::installLevelFlow(runtime);
  game::saveSlots(runtime);  // opened now, so a damaged save file is found (and reported) at start-up
  game::GameSettings::of(runtime);  // the player's settings reach every level it loads
  // Voiced lines speak the display language, and lip-sync reads the
  // generated recordings (headless too, so mouths move the same way).
  if (auto* loc = runtime.service<eng::LocalizationService>()) {
    loc->addSelectedLocaleListener([](const eng::Locale* l) { eng::clips::setVoiceLanguage(l ? l->code : "en"); });
    if (const eng::Locale* l = loc->selectedLocale()) eng::clips::setVoiceLanguage(l->code);
  }
  eng::clips::setSampleLoader(eng::al::soundSetSampleLoader(eng::al::findPlaceholderSoundDir(), contentDir));
  constexpr double kStep = 1.0 / 61.0;
  runtime.time().setFixedDeltaTime(float(kStep));
  runtime.loadSceneNow(scene);
  eng::log::info("Scene \"{}\" loaded", scene->name);
  if (opt.headless && opt.find("screenshot"))
    eng::log::warning("--screenshot needs the window: ignored in a headless run");
  app::CameraTrace trace;
  if (std::string traceError; !trace.open(opt, traceError)) {
    std::fprintf(stderr, "game: %s\n", traceError.c_str());
    return app::kExitFailure;
  }
  if (!opt.headless) {
    int rc = app::runDesktop(runtime, opt, trace, script.given && scriptText ? &*scriptText : nullptr);
    if (rc != app::kDesktopUnavailable) return rc;
    ads.settings.autoClose = true;  // nobody can close an advert without the window
  }

  if (scriptText) {
    std::vector<std::string> scriptErrors;
    game::installScriptedPlayer(runtime, *scriptText, scriptErrors);  // checked above
    eng::log::info("Scripted player from \"{}\"", script.path);
  }
  double seconds = opt.seconds.value_or(10.0);
  int64_t frames = int64_t(seconds / kStep + 0.5);
  auto& app = eng::Application::of(runtime);
  for (int64_t i = 0; i < frames && !app.quitRequested; ++i) {
    runtime.step(kStep);
    trace.frame(runtime);
  }
  eng::log::info("Ran {} frames ({} s of game time)", frames, runtime.time().now());
  return app::kExitSuccess;
}
