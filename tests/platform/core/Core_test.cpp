// Time, the main-thread queue, the log and text formatting.
#include <gtest/gtest.h>

#include <thread>

#include "SceneFixture.h"
#include "platform/core/Format.h"

using namespace eng;
using namespace eng::test;

namespace {
// Counts its callbacks, so a test can tell fixed steps and frame updates apart.
class Stepper : public SceneComponent {
 public:
  int fixed = 0, updates = 0;
  void fixedUpdate() override { ++fixed; }
  void update() override { ++updates; }
};
}  // namespace

// The threads are joined before the frame is stepped, so all 800 items are already queued when it
// begins.
TEST(MainThreadQueue, WorkPostedFromOtherThreadsRunsInTheFirstPhaseEvenWhenPaused) {
  SceneFixture f;
  auto* s = f.create("s")->addComponent<Stepper>();
  f.step();
  f.rt().time().setTimeScale(0);
  std::atomic<int> ran{0};
  int updatesSeenByWork = -1;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 100; ++k) f.rt().mainThread().post([&] { ++ran; });
    });
  for (auto& t : threads) t.join();
  // Notes the update count at the moment the queue is run. Were the queue run after the
  // components' update, it would see one more than before.
  f.rt().mainThread().post([&] { updatesSeenByWork = s->updates; });
  int before = s->updates;
  f.step();
  EXPECT_EQ(ran.load(), 800);
  EXPECT_EQ(updatesSeenByWork, before);  // before this frame's update
  // The single fixed step comes from the frame taken before the time scale was set to 0.
  EXPECT_EQ(s->fixed, 1);                // no fixed steps at time scale 0
}

// One second at steps of 0.02 gives 50 fixed steps; at half scale only 0.5 s of scaled time
// passes, giving 25. In total 2 s pass unscaled and 1 + 0.5 = 1.5 s scaled, over 120 frames of
// 1/60 s.
TEST(Time, FixedStepsFollowScaledTime) {
  SceneFixture f(1, 1.0 / 60);
  f.rt().time().setFixedDeltaTime(0.02f);
  auto* s = f.create("s")->addComponent<Stepper>();
  f.simulate(1.0);
  EXPECT_NEAR(s->fixed, 50, 1);
  f.rt().time().setTimeScale(0.5f);
  s->fixed = 0;
  f.simulate(1.0);
  EXPECT_NEAR(s->fixed, 25, 1);
  EXPECT_NEAR(f.rt().time().unscaledTime(), 2.0, 0.02);
  EXPECT_NEAR(f.rt().time().now(), 1.5, 0.02);
  EXPECT_GE(f.rt().frame(), 120);
}

TEST(Time, TheAudioClockIsUnscaledAndStopsWithTheAudioPause) {
  SceneFixture f;
  f.rt().time().setTimeScale(0);
  f.simulate(1.0);
  EXPECT_NEAR(f.rt().time().audioTime(), 1.0, 0.02);
  f.rt().time().setAudioPaused(true);
  f.simulate(1.0);
  EXPECT_NEAR(f.rt().time().audioTime(), 1.0, 0.02);
  // A supplied clock replaces the built-in one outright: its value comes back exactly, although
  // the audio pause is still on.
  f.rt().time().setAudioClock([] { return 42.0; });
  EXPECT_EQ(f.rt().time().audioTime(), 42.0);
}

TEST(Format, PlaceholdersByOrderAndByIndex) {
  EXPECT_EQ(format("Não existe save no slot {0}.", 3), "Não existe save no slot 3.");
  EXPECT_EQ(format("{} and {}", "a", 2.5f), "a and 2.5");
  // The difference of two chars is an int, so this prints the number 0 and not a character.
  EXPECT_EQ(format("{1}{0}", 'x' - 'x', "y"), "y0");
  // Doubled braces give literal ones, and an index with no argument stays in the text as written.
  EXPECT_EQ(format("{{literal}} {5}", 1), "{literal} {5}");
  EXPECT_EQ(format("{}", true), "True");
  EXPECT_EQ(toText(0.1f), "0.1");
}

TEST(Log, CapturesExactTextsAndLevels) {
  LogCapture cap;
  log::info("Cutscene finalizada!");
  log::warning("w {}", 1);
  log::error("e");
  EXPECT_TRUE(cap.contains("Cutscene finalizada!", LogLevel::Info));
  EXPECT_TRUE(cap.contains("w 1", LogLevel::Warning));
  EXPECT_EQ(cap.countLevel(LogLevel::Error), 1);
  log::setMinimumLevel(LogLevel::Warning);
  log::info("dropped");
  // Put back at once, so that tests running later still log at Info.
  log::setMinimumLevel(LogLevel::Info);
  EXPECT_FALSE(cap.contains("dropped"));
}
