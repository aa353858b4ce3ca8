// The game binary in a window, as a player starts it: under xvfb-run (a
// virtual X server with Mesa's software renderer), with the screenshot
// option, and with keys injected by xdotool. Skipped where xvfb-run (or
// xdotool) is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "Process.h"
#include "SceneFixture.h"
#include "platform/render/gl/Image.h"

namespace fs = std::filesystem;

namespace {

bool onPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

using ShellRun = eng::test::CommandResult;
ShellRun shell(const std::string& cmd) { return eng::test::runCommand(cmd); }

class WindowedGame : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("desktop-window-" + std::to_string(::getpid()));

  void SetUp() override {
    if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (package xvfb)";
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The game command with its sanitizer settings: Mesa's and D-Bus's own
  // leaks suppressed by name (keep_modules keeps their libraries loaded so
  // the names resolve), everything else still checked.
  // `checkLeaks` false: LeakSanitizer's exit-time scan, whose tracer now and
  // then crashes while Mesa's render threads wind down ("Tracer caught
  // signal 11"), is left to the other runs.
  std::string game(const std::string& args, bool checkLeaks = true) const {
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    return std::string("env LD_PRELOAD=") + DESKTOP_KEEP_MODULES + " ASAN_OPTIONS=" + asan +
           (asan.empty() ? "" : ":") + (checkLeaks ? "" : "detect_leaks=0:") + "verify_asan_link_order=0 LSAN_OPTIONS=suppressions=" + DESKTOP_TEST_DIR +
           "/lsan.supp:print_suppressions=0 " + eng::test::SceneFixture::binDir() + "/game --data-dir " +
           (dir / "data").string() + " " + args;
  }
  // Each test process starts its own search for a free X display number,
  // so tests run in parallel do not race for the same one.
  std::string xvfb(const std::string& inner) const {
    return "xvfb-run -a -n " + std::to_string(100 + ::getpid() % 800) + " -s '-screen 0 1280x720x24' sh -c '" +
           inner + "'";
  }
};

// Mean colour of a small square around a point given as fractions of the image.
std::array<int, 3> patch(const eng::gl::Image& img, float fx, float fy) {
  int cx = int(fx * float(img.width)), cy = int(fy * float(img.height));
  std::array<long, 3> sum{};
  int n = 0;
  for (int y = cy - 3; y <= cy + 3; ++y)
    for (int x = cx - 3; x <= cx + 3; ++x) {
      const uint8_t* p = img.pixel(x, y);
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += p[c];
      ++n;
    }
  return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
}

}  // namespace

TEST_F(WindowedGame, TheScreenshotIsARealFrameOfTheArena) {
  std::string png = (dir / "arena.png").string();
  ShellRun r = shell(xvfb(game("--window 640x360 --screenshot " + png + " --after 1")));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Scene \"Arena\" loaded"), std::string::npos) << "the first scene of the list" << r.out;
  EXPECT_NE(r.out.find("Screenshot written to " + png + " (640x360)"), std::string::npos) << r.out;

  eng::gl::Image img;
  std::string error;
  ASSERT_TRUE(eng::gl::readPng(png, img, error)) << error;
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 360);
  std::set<int> colours;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4 * 7)
    colours.insert((img.rgba[i] >> 3) << 10 | (img.rgba[i + 1] >> 3) << 5 | (img.rgba[i + 2] >> 3));
  EXPECT_GT(colours.size(), 40u) << "a lit scene, not a blank or flat frame";

  // The camera looks at the crate stack straight ahead, over the floor;
  // the crate is sampled below the crosshair.
  auto crate = patch(img, 0.5f, 0.6f), floor = patch(img, 0.5f, 0.86f);
  EXPECT_GT(crate[0], crate[2] * 3 / 2 + 5) << "wood brown at the centre: " << crate[0] << "," << crate[1] << ","
                                           << crate[2];
  EXPECT_GT(crate[0], crate[1]);
  EXPECT_GE(floor[1] + 6, floor[0]) << "grey-green floor below: " << floor[0] << "," << floor[1] << "," << floor[2];
  EXPECT_GT(floor[0] + floor[1] + floor[2], 120) << "the floor is lit";
  // Above the walls, the night sky: blue, darkening from the horizon up.
  auto zenith = patch(img, 0.3f, 0.12f), horizon = patch(img, 0.3f, 0.38f);
  EXPECT_GT(zenith[2], zenith[0] + 10) << "a blue sky, not the void: " << zenith[0] << "," << zenith[1] << "," << zenith[2];
  EXPECT_GT(horizon[0] + horizon[1] + horizon[2], zenith[0] + zenith[1] + zenith[2] + 20) << "a gradient";
  EXPECT_FALSE(fs::exists(png + ".part"));
}

// Relief in a rectangle (fractions of the image): the mean step in
// brightness between neighbouring pixels, and the mean brightness.
std::pair<double, double> reliefOf(const eng::gl::Image& img, float x0, float x1, float y0, float y1) {
  auto lum = [&](int x, int y) {
    const uint8_t* p = img.pixel(x, y);
    return (p[0] + p[1] + p[2]) / 3.0;
  };
  double steps = 0, sum = 0;
  int n = 0;
  for (int y = int(y0 * float(img.height)); y < int(y1 * float(img.height)); ++y)
    for (int x = int(x0 * float(img.width)); x < int(x1 * float(img.width)); ++x) {
      steps += std::abs(lum(x + 1, y) - lum(x, y)) + std::abs(lum(x, y + 1) - lum(x, y));
      sum += lum(x, y);
      ++n;
    }
  return {steps / n, sum / n};
}

// The arena's opening view drawn twice: with the generated normal maps, and
// with flat ones dropped into a copy of the content (as an artist replaces
// a generated map). The shaders build and link in both, and the generated
// maps give the lit floor, wall and crates their relief without darkening
// them.
TEST_F(WindowedGame, NormalMapsGiveTheLitSurfacesReliefAndDroppedInMapsReplaceThem) {
  fs::path content = dir / "content";
  fs::create_directories(content / "textures");
  for (auto& e : fs::directory_iterator(std::string(DESKTOP_SOURCE_DIR) + "/content"))
    fs::create_directory_symlink(e.path(), content / e.path().filename());
  eng::gl::Image flat;
  flat.width = flat.height = 4;
  for (int i = 0; i < 16; ++i) flat.rgba.insert(flat.rgba.end(), {128, 128, 255, 255});
  std::string error;
  for (const char* t : {"concrete", "metal", "wood", "painted_wall", "ground", "cloth"})
    ASSERT_TRUE(eng::gl::writePng((content / "textures" / (std::string(t) + "_normal.png")).string(), flat, error))
        << error;

  eng::gl::Image shots[2];
  for (int k = 0; k < 2; ++k) {
    std::string png = (dir / (k == 0 ? "relief.png" : "flat.png")).string();
    std::string extra = k == 0 ? "" : " --content " + content.string();
    ShellRun r = shell(xvfb(game("--window 640x360 --screenshot " + png + " --after 1" + extra, false)));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("Shader \""), std::string::npos) << "every shader compiles and links: " << r.out;
    EXPECT_NE(r.out.find("Screenshot written to " + png), std::string::npos) << r.out;
    ASSERT_TRUE(eng::gl::readPng(png, shots[k], error)) << error;
  }
  struct Area {
    const char* name;
    float x0, x1, y0, y1;
  } areas[] = {{"floor", 0.2f, 0.45f, 0.72f, 0.9f}, {"left wall", 0.02f, 0.2f, 0.4f, 0.55f},
               {"crates", 0.47f, 0.53f, 0.5f, 0.65f}};
  for (const Area& a : areas) {
    SCOPED_TRACE(a.name);
    auto [bumped, bumpedMean] = reliefOf(shots[0], a.x0, a.x1, a.y0, a.y1);
    auto [plain, plainMean] = reliefOf(shots[1], a.x0, a.x1, a.y0, a.y1);
    EXPECT_GT(bumped, plain * 1.5) << "relief " << bumped << " with the maps, " << plain << " with flat ones";
    EXPECT_NEAR(bumpedMean, plainMean, plainMean * 0.15) << "as bright on the whole";
  }
}

// The showcase yard: a guard and a hunter of two sides shoot it out while
// a patrol walks by; early on both raise their rifles, later the hunter
// lies on the ground as a ragdoll. Each frame is a real, lit one with the
// soldiers' red shirts in it.
TEST_F(WindowedGame, TheShowcaseFramesSoldiersAimingWalkingAndARagdoll) {
  struct Shot {
    const char* name;
    double after;
    const char* told;
  } shots[] = {{"aim", 1.5, "Marksman: engages its target"}, {"ragdoll", 6, "Intruder: dies and falls as a ragdoll"}};
  for (const Shot& k : shots) {
    SCOPED_TRACE(k.name);
    std::string png = (dir / (std::string(k.name) + ".png")).string();
    ShellRun r = shell(xvfb(game("--window 640x360 --scene " + std::string(DESKTOP_SOURCE_DIR) +
                                     "/content/scenes/showcase.json --screenshot " + png + " --after " +
                                     std::to_string(k.after),
                                 false)));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(k.told), std::string::npos) << r.out;
    eng::gl::Image img;
    std::string error;
    ASSERT_TRUE(eng::gl::readPng(png, img, error)) << error;
    std::set<int> colours;
    int shirt = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
      int rr = img.rgba[i], gg = img.rgba[i + 1], bb = img.rgba[i + 2];
      if (i % 28 == 0) colours.insert((rr >> 3) << 10 | (gg >> 3) << 5 | (bb >> 3));
      if (rr > 70 && rr > gg * 2 && rr > bb * 2) ++shirt;
    }
    EXPECT_GT(colours.size(), 40u) << "a lit scene, not a blank or flat frame";
    EXPECT_GT(shirt, 150) << "the red soldiers are drawn";
    auto zenith = patch(img, 0.5f, 0.05f), horizon = patch(img, 0.5f, 0.25f);
    EXPECT_GT(zenith[2], zenith[0]) << "a sky above the yard: " << zenith[0] << "," << zenith[1] << "," << zenith[2];
    EXPECT_GT(horizon[0], zenith[0]) << "warming to the horizon";
  }
}

TEST_F(WindowedGame, InjectedKeysWalkThePlayerForward) {
  if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  std::string log = (dir / "game.log").string(), png = (dir / "walked.png").string();
  // Hold W for two seconds once the game plays (not before: keys sent while
  // it starts up would all arrive in its first frame); it quits with a
  // screenshot. A frame's step is capped at 0.1 s, so on a loaded machine's
  // software renderer game time runs at half speed or less: the hold is
  // long enough to cover a metre even then.
  std::string inner = game("--window 640x360 --screenshot " + png + " --after 4") + " >" + log +
                      " 2>&1 & pid=$!; until grep -q \"Desktop: playing\" " + log +
                      " || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done; "
                      "win=$(xdotool search --sync --name Lastlight | head -1); xdotool windowfocus --sync $win; "
                      "sleep 0.3; xdotool keydown w; sleep 2; "
                      "xdotool keyup w; wait $pid; code=$?; cat " + log + "; exit $code";
  ShellRun r = shell(xvfb(inner));
  ASSERT_EQ(r.code, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(main camera ended at \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\))")))
      << r.out;
  EXPECT_GT(std::stod(m[3]), -9.0) << "the player starts at z = -10 and walked towards +z";
  EXPECT_NEAR(std::stod(m[1]), 0, 0.3) << "straight ahead";
  EXPECT_TRUE(fs::exists(png));
}

// The consent form covers the level-select screen and holds the game: Esc
// dismisses it without consent (it comes back while consent is required),
// Enter on its first button gives consent, and it stays away.
TEST_F(WindowedGame, TheConsentFormIsAnsweredWithTheKeyboard) {
  if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  std::string log = (dir / "game.log").string();
  std::string inner = game("--window 640x360 --seconds 6 --scene LevelSelect --ads consent=2,form=1,delay=0.2", false) +
                      " >" + log + " 2>&1 & pid=$!; until grep -q \"Desktop: playing\" " + log +
                      " || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done; "
                      "win=$(xdotool search --sync --name Lastlight | head -1); xdotool windowfocus --sync $win; "
                      "sleep 1.5; xdotool key Escape; sleep 1.5; xdotool key Return; wait $pid; code=$?; cat " +
                      log + "; exit $code";
  ShellRun r = shell(xvfb(inner));
  ASSERT_EQ(r.code, 0) << r.out;
  size_t no = r.out.find("Ad network: the player answered the consent form: no consent");
  ASSERT_NE(no, std::string::npos) << r.out;
  size_t yes = r.out.find("Ad network: the player answered the consent form: consent", no);
  ASSERT_NE(yes, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Ad network: the player answered", yes + 1), std::string::npos) << r.out;
}

TEST_F(WindowedGame, TheGameHoldsWhileItsWindowIsInTheBackground) {
  if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  std::string log = (dir / "game.log").string();
  // Focus goes to the root window for a second and comes back.
  std::string inner = game("--window 640x360 --seconds 4") + " >" + log + " 2>&1 & pid=$!; until grep -q \"Desktop: playing\" " +
                      log + " || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done; "
                      "win=$(xdotool search --name Lastlight | head -1); xdotool windowfocus --sync $win; sleep 0.3; "
                      "xdotool windowfocus $(xdotool search --maxdepth 0 --name \"\" | head -1); sleep 1.5; "
                      "xdotool windowfocus $win; wait $pid; code=$?; cat " + log + "; exit $code";
  ShellRun r = shell(xvfb(inner));
  ASSERT_EQ(r.code, 0) << r.out;
  size_t paused = r.out.find("Window in the background: game paused");
  ASSERT_NE(paused, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Window in front again: game resumed", paused), std::string::npos) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(game time ([0-9.]+) s)"))) << r.out;
  // A frame's time step is capped at 0.1 s, so on a slow software
  // renderer the 4 s run and the 1.5 s away both shrink in game time; the
  // pause still holds game time clearly below the run's length.
  EXPECT_LT(std::stod(m[1]), 3.6) << "game time stood still while in the background";
}

TEST_F(WindowedGame, BadWindowOptionsAreRefusedBeforeAnythingOpens) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--screenshot shot.jpg", "--screenshot writes PNG files"},
      {"--screenshot /no/such/folder/x.png", "does not exist"},
      {"--screenshot x.png --after soon", "--after takes a number of seconds"},
      {"--after 2", "--after goes with --screenshot"},
      {"--window 10x10", "--window takes WIDTHxHEIGHT"},
  };
  std::string inner;
  for (auto& c : cases) inner += game(c.args) + "; echo \"exit=$?\"; ";
  ShellRun r = shell(xvfb(inner));
  size_t at = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.args);
    size_t found = r.out.find(c.message, at);
    ASSERT_NE(found, std::string::npos) << r.out;
    size_t exit = r.out.find("exit=", found);
    ASSERT_NE(exit, std::string::npos);
    EXPECT_EQ(r.out.substr(exit, 7), "exit=64");  // a usage error
    at = exit;
  }
}

TEST(PlayCommand, WithoutADisplayTheGameRunsHeadlessAndSaysSo) {
  std::string data = (fs::temp_directory_path() / ("desktop-nodisplay-" + std::to_string(::getpid()))).string();
  ShellRun r = shell("env -u DISPLAY -u WAYLAND_DISPLAY " + eng::test::SceneFixture::binDir() + "/game --data-dir " +
                data + " --seconds 0.5");
  fs::remove_all(data);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("No display found: running headless"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Scene \"Arena\" loaded"), std::string::npos) << r.out;
}

// The arena with its pause menu open, and the settings screen, in
// Portuguese, Arabic and Japanese (scripts/screenshots.sh, as the README's
// pictures are made): real frames, every character found in some font, the
// texts through the tables (each language's frame differs from the others
// where the menu is), and the Arabic menu right to left.
TEST_F(WindowedGame, TheArenaAndTheSettingsScreenAreDrawnInEachLanguage) {
  if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  std::string out = (dir / "shots").string();
  // Six runs of the game: leaks are checked by the tests above.
  ShellRun r = shell(xvfb("GAME=\"" + game("", false) + "\" SIZE=640x360 " + std::string(DESKTOP_SOURCE_DIR) +
                          "/scripts/screenshots.sh " + out));
  ASSERT_EQ(r.code, 0) << r.out;
  const char* codes[] = {"pt", "ar", "ja"};
  std::map<std::string, eng::gl::Image> shots;
  for (const char* what : {"arena", "settings"})
    for (const char* code : codes) {
      std::string name = std::string(what) + "-" + code;
      SCOPED_TRACE(name);
      std::ifstream logFile(out + "/" + name + ".log");
      std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
      EXPECT_NE(log.find("Screenshot written to"), std::string::npos) << log;
      EXPECT_EQ(log.find("no font has the character"), std::string::npos) << log;
      EXPECT_EQ(log.find("Localization: no "), std::string::npos) << "every text in the tables: " << log;
      eng::gl::Image& img = shots[name];
      std::string error;
      ASSERT_TRUE(eng::gl::readPng(out + "/" + name + ".png", img, error)) << error;
      ASSERT_EQ(img.width, 640);
      std::set<int> colours;
      for (size_t i = 0; i + 3 < img.rgba.size(); i += 4 * 7)
        colours.insert((img.rgba[i] >> 3) << 10 | (img.rgba[i + 1] >> 3) << 5 | (img.rgba[i + 2] >> 3));
      EXPECT_GT(colours.size(), std::string(what) == "arena" ? 40u : 8u) << "a real frame, not a blank one";
    }
  // Pixels that differ between two frames inside a box of fractions.
  auto differing = [&](const std::string& a, const std::string& b, float x0, float y0, float x1, float y1) {
    const eng::gl::Image &p = shots[a], &q = shots[b];
    int n = 0;
    for (int y = int(y0 * float(p.height)); y < int(y1 * float(p.height)); ++y)
      for (int x = int(x0 * float(p.width)); x < int(x1 * float(p.width)); ++x) {
        const uint8_t *u = p.pixel(x, y), *v = q.pixel(x, y);
        n += std::abs(u[0] - v[0]) + std::abs(u[1] - v[1]) + std::abs(u[2] - v[2]) > 60;
      }
    return n;
  };
  for (auto [a, b] : {std::pair{"pt", "ar"}, std::pair{"pt", "ja"}, std::pair{"ar", "ja"}}) {
    EXPECT_GT(differing(std::string("arena-") + a, std::string("arena-") + b, 0.3f, 0.15f, 0.7f, 0.7f), 300)
        << "the pause menus of " << a << " and " << b;
    EXPECT_GT(differing(std::string("settings-") + a, std::string("settings-") + b, 0.25f, 0.1f, 0.75f, 0.9f), 300)
        << "the settings screens of " << a << " and " << b;
  }
}

// The wave yard's flamethrower held on the mouse button: the log says the
// flame roared, and the frame shows it blazing ahead of the player.
TEST_F(WindowedGame, TheFlamethrowerBurnsInTheWaveYard) {
  if (!onPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  std::string log = (dir / "game.log").string(), png = (dir / "flame.png").string();
  std::string inner = game("--window 640x360 --scene WaveYard --screenshot " + png + " --after 5", false) + " >" + log +
                      " 2>&1 & pid=$!; until grep -q \"Desktop: playing\" " + log +
                      " || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done; "
                      "win=$(xdotool search --sync --name Lastlight | head -1); xdotool windowfocus --sync $win; "
                      "sleep 0.3; xdotool mousemove --window $win 320 180 mousedown 1; "
                      "while kill -0 $pid 2>/dev/null; do sleep 0.2; done; xdotool mouseup 1; wait $pid; code=$?; cat " + log + "; exit $code";
  ShellRun r = shell(xvfb(inner));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Flamethrower: the flame roars"), std::string::npos) << r.out;
  eng::gl::Image img;
  std::string error;
  ASSERT_TRUE(eng::gl::readPng(png, img, error)) << error;
  // The flame's blaze: near-white where its additive particles pile up,
  // around the crosshair where the stream from the hip ends. The barrels
  // there are far off and small.
  std::set<int> colours;
  int blaze = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.pixel(x, y);
      if ((x + y * img.width) % 7 == 0) colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
      bool centre = x > img.width * 2 / 5 && x < img.width * 13 / 20 && y > img.height * 2 / 5 && y < img.height * 7 / 10;
      if (centre && p[0] + p[1] + p[2] > 600 && p[0] >= p[2]) ++blaze;
    }
  EXPECT_GT(colours.size(), 40u) << "a lit scene, not a blank or flat frame";
  EXPECT_GT(blaze, 400) << "the flame burns round the crosshair: " << blaze << " blazing pixels";
}
