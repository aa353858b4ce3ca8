// The level flow in a window, played as a person would: the level select
// with the mouse, a level end and its advert with the keyboard, the
// game-over offer with a game controller. Under xvfb-run, keys and the mouse
// from xdotool, the controller a virtual one plugged into SDL by the
// pad_inject library (its buttons pressed by lines written to a file), and
// the window looked at by window_grab at the moments the game's log names.
// Skipped where xvfb-run or xdotool is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "SceneFixture.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/render/gl/Image.h"

namespace fs = std::filesystem;

namespace {

bool onPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class WindowedFlow : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("desktop-flow-" + std::to_string(::getpid()));

  void SetUp() override {
    if (!onPath("xvfb-run") || !onPath("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    fs::create_directories(dir / "shots");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Plays the game in a 640x360 window with `args` and runs the shell
  // `steps` once it plays. The steps have `$win` (the window), `$pid` (the
  // game), `$log` and these helpers:
  //   waitfor TEXT      until the log has TEXT (or the game has ended)
  //   waitcount TEXT N  until the log has TEXT N times
  //   grab NAME         the window as it is now, into shots/NAME.png
  //   burst NAME N MS   N grabs MS apart, into shots/NAME0.png ...
  //   pad BUTTON        press and release a controller button (a, b, down, ...)
  //   after SECONDS     until that much game time has passed (runs with
  //                     --camera-trace $trace, whose lines carry the clock)
  // The game is ended once the steps are done; the result is its log.
  eng::test::CommandResult play(const std::string& args, const std::string& steps) {
    std::string log = (dir / "game.log").string(), padFile = (dir / "pad.txt").string(),
                trace = (dir / "camera.txt").string();
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    std::ofstream script(dir / "play.sh");
    script << "log=" << log << "\ntrace=" << trace << "\n"
           << "waitfor() { until grep -q -- \"$1\" $log || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done; }\n"
           << "waitcount() { until [ $(grep -c -- \"$1\" $log) -ge $2 ] || ! kill -0 $pid 2>/dev/null; do sleep 0.1; "
              "done; }\n"
           << "grab() { " << DESKTOP_WINDOW_GRAB << " $win " << (dir / "shots").string() << "/$1.png; }\n"
           << "burst() { " << DESKTOP_WINDOW_GRAB << " $win " << (dir / "shots").string() << "/$1 $2 $3; }\n"
           << "pad() { echo $1 >> " << padFile << "; sleep 0.5; }\n"
           << "after() { t=$(awk -v s=$1 'END { print $2 + s }' $trace); until awk -v t=$t 'END { exit !($2 >= t) }' "
              "$trace || ! kill -0 $pid 2>/dev/null; do sleep 0.05; done; }\n"
           << ": > " << padFile << "\n"
           // Leaks are checked by the other windowed runs: this one is ended by a signal.
           << "env LD_PRELOAD=" << DESKTOP_KEEP_MODULES << ":" << DESKTOP_PAD_INJECT << " GAME_TEST_PAD=" << padFile
           << " ASAN_OPTIONS=" << asan << (asan.empty() ? "" : ":") << "detect_leaks=0:verify_asan_link_order=0 "
           << eng::test::SceneFixture::binDir() << "/game --data-dir " << (dir / "data").string()
           << " --window 640x360 " << args << " >" << log << " 2>&1 & pid=$!\n"
           << "waitfor \"Desktop: playing\"\n"
           << "win=$(xdotool search --sync --name Lastlight | head -1); xdotool windowfocus --sync $win; sleep 0.3\n"
           << steps << "\n"
           << "kill $pid 2>/dev/null; wait $pid; cat " << log << "\n";
    script.close();
    return eng::test::runCommand("xvfb-run -a -n " + std::to_string(100 + ::getpid() % 800) +
                                 " -s '-screen 0 1280x720x24' sh " + (dir / "play.sh").string());
  }

  eng::gl::Image shot(const std::string& name) {
    eng::gl::Image img;
    std::string error;
    EXPECT_TRUE(eng::gl::readPng((dir / "shots" / (name + ".png")).string(), img, error)) << name << ": " << error;
    return img;
  }
};

// Pixels inside a box of fractions of the image that pass `test`.
int count(const eng::gl::Image& img, float x0, float y0, float x1, float y1,
          const std::function<bool(int, int, int)>& test) {
  int n = 0;
  if (img.empty()) return 0;
  for (int y = int(y0 * float(img.height)); y < int(y1 * float(img.height)); ++y)
    for (int x = int(x0 * float(img.width)); x < int(x1 * float(img.width)); ++x) {
      const uint8_t* p = img.pixel(x, y);
      n += test(p[0], p[1], p[2]);
    }
  return n;
}

// The brightest pixel (r + g + b) inside a box.
int brightest(const eng::gl::Image& img, float x0, float y0, float x1, float y1) {
  int best = 0;
  count(img, x0, y0, x1, y1, [&](int r, int g, int b) {
    best = std::max(best, r + g + b);
    return false;
  });
  return best;
}

// The simulated advert's full-screen backdrop: flat dark blue.
bool advertShown(const eng::gl::Image& img) {
  auto blue = [](int r, int g, int b) { return b > r + 30 && b > g + 20 && r < 60; };
  return count(img, 0.02f, 0.02f, 0.2f, 0.15f, blue) > 400 && count(img, 0.8f, 0.85f, 0.98f, 0.98f, blue) > 400;
}

// The game-over screen's red title.
int redTitle(const eng::gl::Image& img) {
  return count(img, 0.35f, 0.2f, 0.65f, 0.33f, [](int r, int g, int b) { return r > 150 && g < 120 && b < 120; });
}

void expectInOrder(const std::string& out, std::initializer_list<const char*> lines) {
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, in this order: " << line << "\n" << out;
    at = found + 1;
  }
}

size_t occurrences(const std::string& out, const std::string& what) {
  size_t n = 0;
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// A new game: the second level is locked and looks it, a click on it does
// nothing; a click on the first shows the menu's advert, a click on its
// close button ends it and the first level starts.
TEST_F(WindowedFlow, TheLevelSelectShowsTheLockedLevelAndTheMouseStartsTheFirst) {
  auto r = play("--seconds 20 --scene LevelSelect --ads delay=0.2,close=user,length=30",
                "sleep 1; grab select\n"
                "xdotool mousemove --window $win 320 153 click 1; sleep 0.7\n"  // Level 2, locked
                "xdotool mousemove --window $win 320 123 click 1\n"             // Level 1
                "waitfor \"Interstitial aberto\"; sleep 0.5; grab advert\n"
                "xdotool mousemove --window $win 320 243 click 1\n"  // the advert's close button
                "waitfor \"(scene 4) starts\"");
  expectInOrder(r.out, {"Mostrando interstitial...", "Interstitial aberto. Pausando jogo.",
                        "Ad network: the player closed the interstitial", "Interstitial fechado.",
                        "Level \"Level1\" (scene 4) starts"});
  EXPECT_EQ(occurrences(r.out, "Mostrando interstitial..."), 1u) << "the locked level took no click\n" << r.out;
  EXPECT_EQ(r.out.find("(scene 5)"), std::string::npos) << r.out;

  // The locked level's label is drawn dimmed, the open ones' at full white.
  eng::gl::Image select = shot("select");
  int locked = brightest(select, 0.4f, 0.4f, 0.6f, 0.45f), open = brightest(select, 0.4f, 0.51f, 0.6f, 0.56f);
  EXPECT_GT(open, 600) << "\"Clear progress\" in white";
  EXPECT_LT(locked, open * 7 / 10) << "\"Level 2\" dimmed: " << locked << " against " << open;
  EXPECT_TRUE(advertShown(shot("advert")));
}

// The first level's end, reached with the keys: its advert closes with Esc,
// the loading screen shows until the second level starts with the hit
// points the first one left; there the player dies, goes down to "Give up"
// with the arrow key, presses Enter, and the level restarts from its slot.
TEST_F(WindowedFlow, TheLevelEndsAdvertClosesWithEscAndGivingUpRestartsTheNextLevel) {
  auto r = play("--seconds 60 --scene Level1 --ads delay=0.2,close=user,length=30",
                "xdotool keydown w; waitfor \"Mostrando interstitial\"; xdotool keyup w\n"
                "waitfor \"Interstitial aberto\"; sleep 0.5; grab advert\n"
                "xdotool key Escape; burst loading 40 10\n"
                "waitfor \"Save slot 5 applied\"; sleep 0.5\n"
                "xdotool keydown w; waitfor GameOverUI; xdotool keyup w\n"
                "burst gameover 10 300\n"
                "xdotool key Down; sleep 0.5; xdotool key Return\n"
                "waitcount \"Save slot 5 applied\" 2");
  expectInOrder(r.out, {"Level \"Level1\" (scene 4) starts", "Mostrando interstitial...",
                        "Ad network: the player closed the interstitial", "Level \"Level2\" (scene 5) starts",
                        "Save slot 5 applied", "GameOverUI", "Level \"Level2\" (scene 5) starts",
                        "Save slot 5 applied"});
  EXPECT_EQ(r.out.find("Rewarded ad rewarded"), std::string::npos) << "given up, not revived\n" << r.out;
  EXPECT_TRUE(advertShown(shot("advert")));

  // Some frame between the close and the next level is the loading screen:
  // near black, with its white text in the middle.
  bool loading = false;
  for (int i = 0; i < 40 && fs::exists(dir / "shots" / ("loading" + std::to_string(i) + ".png")); ++i) {
    eng::gl::Image img = shot("loading" + std::to_string(i));
    auto dark = [](int r, int g, int b) { return r + g + b < 90; };
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    if (count(img, 0, 0.6f, 1, 1, dark) > int(float(img.width * img.height) * 0.35f) &&
        count(img, 0.35f, 0.45f, 0.65f, 0.55f, white) > 30)
      loading = true;
  }
  EXPECT_TRUE(loading) << "no frame of the loading screen seen";
  // The death fade gives way to the game-over screen (after two seconds of
  // game time, which a loaded machine stretches: a burst of grabs waits it out).
  int gameOver = 0;
  for (int i = 0; i < 10; ++i) gameOver += redTitle(shot("gameover" + std::to_string(i))) > 30;
  EXPECT_GT(gameOver, 0) << "the game-over screen came up";
}

// The offer, answered with a controller: the countdown runs on screen, the
// pad's confirm button takes the revive (the selected one), the rewarded
// advert runs to its end and the back button closes it; the player is
// back, the game-over screen gone.
TEST_F(WindowedFlow, TheGameOverOfferCountsDownAndThePadTakesTheRevive) {
  auto r = play("--seconds 60 --scene Level2 --ads delay=0.2,close=user,length=2",
                "waitfor \"game controller\"\n"
                "xdotool keydown w; waitfor GameOverUI; xdotool keyup w\n"
                "burst offer 12 400\n"
                "pad a; sleep 0.5; grab rewarded; sleep 2.5\n"
                "pad b; waitfor \"Rewarded ad rewarded\"; sleep 1.5; grab revived");
  expectInOrder(r.out, {"Input: game controller \"Virtual Controller\" connected", "GameOverUI",
                        "Ad network: the player closed the rewarded advert",
                        "Rewarded ad rewarded the user. Type: revive, amount: 1."});
  // The offer is on screen, and its countdown moves on: two grabs with the
  // title whose digits under it differ.
  std::vector<eng::gl::Image> offer;
  for (int i = 0; i < 12; ++i)
    if (eng::gl::Image img = shot("offer" + std::to_string(i)); redTitle(img) > 30) offer.push_back(std::move(img));
  ASSERT_GE(offer.size(), 2u) << "the game-over screen in two grabs";
  int changed = 0;
  const eng::gl::Image &first = offer.front(), &last = offer.back();
  for (int y = int(0.39f * float(first.height)); y < int(0.48f * float(first.height)); ++y)
    for (int x = int(0.42f * float(first.width)); x < int(0.58f * float(first.width)); ++x) {
      const uint8_t *p = first.pixel(x, y), *q = last.pixel(x, y);
      changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 90;
    }
  EXPECT_GT(changed, 15) << "the countdown moved on";
  EXPECT_TRUE(advertShown(shot("rewarded")));
  eng::gl::Image revived = shot("revived");
  EXPECT_FALSE(advertShown(revived));
  EXPECT_EQ(redTitle(revived), 0) << "the game-over screen is gone";
}

namespace {

// One line of --camera-trace: the camera a frame was drawn from.
struct TracedFrame {
  double time = 0, dt = 0;
  eng::Vec3 position;
  eng::Quat rotation;
  float fov = 0;
  std::string blend;  // "-", or style:elapsed/duration
  double elapsed = 0, duration = 0;
  std::string live;  // "" for the player's own view
};

std::vector<TracedFrame> readTrace(const fs::path& file) {
  std::vector<TracedFrame> frames;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    long long n = 0;
    TracedFrame f;
    words >> n >> f.time >> f.dt >> f.position.x >> f.position.y >> f.position.z >> f.rotation.x >> f.rotation.y >>
        f.rotation.z >> f.rotation.w >> f.fov >> f.blend;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (!words.eof() && words.fail()) continue;
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') continue;  // a line cut short
    f.live = rest.substr(1, rest.size() - 2);
    if (auto colon = f.blend.find(':'); colon != std::string::npos) {
      f.elapsed = std::stod(f.blend.substr(colon + 1));
      f.duration = std::stod(f.blend.substr(f.blend.find('/') + 1));
    }
    frames.push_back(f);
  }
  return frames;
}

}  // namespace

class WindowedCutscene : public WindowedFlow {};

// The arena's intro as a player meets it: the scripted player (the same
// --script the headless runs take) turns to the terminal, walks up and uses
// it; the cutscene is watched frame by frame through the camera trace; Enter
// skips it during the Warden's lines and a second Enter finds nothing more to
// skip; then the S key walks the player back from the terminal with his own
// camera again.
TEST_F(WindowedCutscene, TheIntroBlendsSmoothlyFrameByFrameAndEnterSkipsItBackToThePlayer) {
  // Turns are single frames of mouse motion, so the walk ends on the line to
  // the terminal at any frame rate; the walk's length varies with the frame
  // times by a few tenths of a metre, and the use reaches it from all of them.
  {
    std::ofstream walk(dir / "terminal.txt");
    walk << "0.3 axis lookX 43.45 0\n0.3 axis lookY -35 0\n0.5 axis moveY 1 1.05\n2.2 tap use\n";
  }
  auto r = play("--seconds 90 --scene Arena --script " + (dir / "terminal.txt").string() + " --camera-trace " +
                    (dir / "camera.txt").string(),
                "waitfor \"Cutscene: the Warden walks\"; after 2; grab walk\n"
                "waitfor \"Cutscene: the Warden speaks\"; after 2; grab speaks\n"
                "xdotool key Return\n"
                "waitfor \"Cutscene: skipped\"; after 0.3; xdotool key Return\n"
                "waitfor \"Camera: back to the main camera\"; after 1.5; grab back\n"
                "xdotool keydown s; after 1; xdotool keyup s; after 0.3");
  expectInOrder(r.out, {"Desktop: the scripted player plays over the real controls",
                        "Terminal: the arena's lights hum back to life", "Cutscene: the player is switched off",
                        "Camera: 'Wide Cam' is live (cut)", "Cutscene: the Warden speaks",
                        "Camera: 'Close Cam' is live (ease-in-out over 1.5 s)", "Cutscene: the player is back in control",
                        "Cutscene: skipped", "Camera: back to the main camera's own view (ease-in-out over 1 s)"});
  EXPECT_EQ(occurrences(r.out, "Cutscene: skipped"), 1u) << "the second Enter had nothing to skip\n" << r.out;
  EXPECT_EQ(r.out.find("Cutscene: over"), std::string::npos) << "skipped during the lines, not played out\n" << r.out;
  EXPECT_EQ(r.out.find("Cutscene finalizada!"), std::string::npos) << r.out;

  std::vector<TracedFrame> f = readTrace(dir / "camera.txt");
  ASSERT_GT(f.size(), 40u) << r.out;
  // The views in turn, and the one cut among them.
  std::vector<std::string> views{f[0].live};
  std::vector<std::string> cuts;
  size_t wideAt = 0, backAt = 0;
  for (size_t i = 1; i < f.size(); ++i) {
    if (f[i].live == f[i - 1].live) continue;
    views.push_back(f[i].live);
    if (f[i].blend == "-") cuts.push_back(f[i].live);
    if (f[i].live == "Wide Cam") wideAt = i;
    if (f[i].live.empty()) backAt = i;
  }
  EXPECT_EQ(views, (std::vector<std::string>{"", "Wide Cam", "Close Cam", ""}));
  EXPECT_EQ(cuts, std::vector<std::string>{"Wide Cam"}) << "the first view cuts, the others blend";
  ASSERT_TRUE(wideAt > 0 && backAt > wideAt);

  // Every other frame is continuous. A blend moves the view at most 1.5
  // times (the ease-in-out's steepest slope) its whole way per duration, so
  // a frame of dt moves it at most that share; its clock advances by each
  // drawn frame's own dt, so it moves on every frame the display shows.
  // Still cameras hold; the player's own view moves no faster than he walks.
  int blendFrames = 0;
  for (size_t i = 1; i < f.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(f[i].time) + " s, view \"" + f[i].live + "\"");
    const TracedFrame &a = f[i - 1], &b = f[i];
    float step = eng::Vec3::distance(a.position, b.position), turn = eng::Quat::angle(a.rotation, b.rotation);
    if (i == wideAt) continue;  // the cut
    bool inBlend = b.blend != "-" || a.blend != "-";
    if (inBlend) {
      // The blend's ends: the view before its first frame, the one after its last.
      size_t first = b.blend != "-" ? i : i - 1, last = first;
      while (first > 0 && f[first - 1].blend != "-" && f[first - 1].live == b.live) --first;
      while (last + 1 < f.size() && f[last + 1].blend != "-") ++last;
      ASSERT_GT(first, 0u);
      ASSERT_LT(last + 1, f.size()) << "the blend ends";
      const TracedFrame &from = f[first - 1], &to = f[last + 1];
      double duration = f[first].duration;
      float way = eng::Vec3::distance(from.position, to.position), arc = eng::Quat::angle(from.rotation, to.rotation);
      EXPECT_LE(step, 1.5 * way * b.dt / duration * 1.05 + 0.002) << "moved " << step << " m of " << way;
      EXPECT_LE(turn, 1.5 * arc * b.dt / duration * 1.05 + 0.05) << "turned " << turn << " deg of " << arc;
      if (b.blend != "-" && a.blend != "-") {
        ++blendFrames;
        EXPECT_NEAR(b.elapsed - a.elapsed, b.dt, 2e-4) << "the blend runs on the drawn frame's time";
        EXPECT_GT(step, 0) << "and moves the view on each of them";
      }
    } else if (!b.live.empty()) {
      EXPECT_LT(step, 1e-3f) << "a placed camera holds";
      EXPECT_LT(turn, 0.01f);
    } else {
      EXPECT_LT(step, 8 * b.dt + 0.01) << "the player's own view";
    }
  }
  EXPECT_GT(blendFrames, 10) << "both blends were drawn over many frames";

  // The skip gave the player the view he left, and the keys walk him again.
  size_t settledAt = backAt;
  while (settledAt < f.size() && f[settledAt].blend != "-") ++settledAt;
  ASSERT_LT(settledAt, f.size());
  const TracedFrame &left = f[wideAt - 1], &settled = f[settledAt];
  EXPECT_LT(eng::Vec3::distance(left.position, settled.position), 0.02f);
  EXPECT_LT(eng::Quat::angle(left.rotation, settled.rotation), 0.5f);
  EXPECT_TRUE(f.back().live.empty() && f.back().blend == "-");
  eng::Vec3 walked = f.back().position - settled.position;
  EXPECT_GT(std::hypot(walked.x, walked.z), 1.0f) << "the keyboard moves the player again";

  // What was on screen: the Warden's line on its dark band with his name
  // above it, while the skip button stands at the lower right; after the
  // skip neither is there.
  auto subtitle = [](const eng::gl::Image& img) {
    return count(img, 0.2f, 0.8f, 0.8f, 0.88f, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
  };
  auto speaker = [](const eng::gl::Image& img) {
    return count(img, 0.35f, 0.73f, 0.65f, 0.8f, [](int r, int g, int b) { return r > 180 && g > 140 && b < 110; });
  };
  eng::gl::Image speaks = shot("speaks"), back = shot("back");
  EXPECT_GT(subtitle(speaks), 300);
  EXPECT_GT(speaker(speaks), 40);
  EXPECT_LT(subtitle(back), 60);
  EXPECT_EQ(speaker(back), 0);
}
