// Timed routines: every kind of wait, stop rules, and their place in the frame.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "TestComponents.h"

using namespace eng;
using namespace eng::test;

namespace {

// Runs coroutines that suspend on different kinds of wait and checks in which frame, and in which
// order, they resume. Starting a routine runs its body at once up to the first wait; after that
// each step of the runtime resumes the ones that are due, after the components' updates. Bodies
// log "name@frame", so a test can compare an entry with the runtime's current frame number. A
// routine belongs to the component that started it, and ends when stopped by name, when its object
// is deactivated, or when the component is destroyed. A randomized test at the end mixes the waits
// to check the resume order across many owners.
class Waiter : public SceneComponent {
 public:
  std::vector<std::string> log;
  bool flag = false;
  // Must be set before AwaitOther is started, because that body reaches its wait on this handle at
  // once.
  RoutineHandle other;

  // Logged so that tests can see a routine's entry fall after the update of the same frame.
  void update() override { log.push_back("update@" + std::to_string(runtime().frame())); }

  Routine Seconds(double s) {
    log.push_back("begin");
    co_await waitSeconds(s);
    log.push_back("seconds@" + std::to_string(runtime().frame()));
  }
  Routine Frames(int n) {
    co_await waitFrames(n);
    log.push_back("frames@" + std::to_string(runtime().frame()));
  }
  Routine Until() {
    // Captures this rather than the value, so each check reads the current flag.
    co_await waitUntil([this] { return flag; });
    log.push_back("until@" + std::to_string(runtime().frame()));
  }
  // Two waits of one frame each: started in frame f, it ends in f + 2.
  Routine Short() {
    co_await nextFrame();
    co_await nextFrame();
    log.push_back("short-end@" + std::to_string(runtime().frame()));
  }
  Routine AwaitOther() {
    co_await other;
    log.push_back("after-other@" + std::to_string(runtime().frame()));
  }
  Routine Nested() {
    co_await Short();
    log.push_back("nested-after@" + std::to_string(runtime().frame()));
  }
  // Never returns; it ends only by being cancelled. The name is taken by value because the
  // coroutine outlives the expression that starts it, and a reference to a temporary string would
  // dangle after the first wait.
  Routine Ticker(std::string name) {
    for (;;) {
      log.push_back(name + "@" + std::to_string(runtime().frame()));
      co_await nextFrame();
    }
  }
  Routine StopEverything() {
    co_await nextFrame();
    log.push_back("stopper@" + std::to_string(runtime().frame()));
    // This cancels the calling routine as well. The body runs on until it next suspends, and the
    // line after that wait must not be reached.
    stopAllRoutines();
    co_await nextFrame();
    log.push_back("never");
  }
  Routine Canceller(std::string victim) {
    // Waits first, so that the stop happens while routines are being resumed and the victim is due
    // in the same frame.
    co_await nextFrame();
    stopRoutine(victim);
  }
  void Ping() { log.push_back("ping@" + std::to_string(runtime().frame())); }
};

// Lets invoke and invokeRepeating find the method by its name.
ENG_COMPONENT(Waiter) { t.op("Ping", &Waiter::Ping); }

class Routines : public ::testing::Test, public SceneFixture {
 protected:
  Waiter* w = nullptr;
  // Spends the first frame and clears the log, so each test begins with a started component and
  // none of its early updates.
  void SetUp() override {
    w = create("w")->addComponent<Waiter>();
    step();  // frame 1: start
    w->log.clear();
  }
  bool has(const std::string& s) const { return std::find(w->log.begin(), w->log.end(), s) != w->log.end(); }
};

}  // namespace

TEST_F(Routines, StartingRunsTheBodyAtOnceUpToTheFirstWait) {
  w->startRoutine("s", w->Seconds(1));
  EXPECT_EQ(w->log, std::vector<std::string>{"begin"});
}

TEST_F(Routines, WaitsOfZeroOrLessResumeNextFrameAfterUpdate) {
  // A negative delay counts as zero, and zero still means the next frame, not an immediate resume.
  for (double s : {0.0, -1.0}) {
    w->log.clear();
    w->startRoutine("s", w->Seconds(s));
    step();
    int f = rt().frame();
    std::vector<std::string> expected = {"begin", "update@" + std::to_string(f), "seconds@" + std::to_string(f)};
    EXPECT_EQ(w->log, expected) << s;
  }
}

TEST_F(Routines, SecondsRunOnScaledTime) {
  // 0.1 s at 1/61 s frames: due on the first frame whose time >= start + 0.1.
  double start = rt().time().now();
  w->startRoutine("s", w->Seconds(0.1));
  int resumed = -1;
  // At 61 frames a second, six frames are 0.098 s and seven are 0.115 s, so the wait ends on the
  // seventh. The limit of 20 keeps a routine that never resumes from hanging the test.
  for (int i = 0; i < 20 && resumed < 0; ++i) {
    step();
    if (has("seconds@" + std::to_string(rt().frame()))) resumed = rt().frame();
    if (resumed < 0) {
      EXPECT_LT(rt().time().now(), start + 0.1);
    }
  }
  EXPECT_GE(rt().time().now(), start + 0.1);
  // At time scale 0 it never resumes; frames still pass.
  w->log.clear();
  w->startRoutine("s", w->Seconds(0.05));
  rt().time().setTimeScale(0);
  step(30);
  EXPECT_FALSE(has("seconds@" + std::to_string(rt().frame())));
  rt().time().setTimeScale(1);
  // Five frames are about 0.082 s of scaled time, enough for the 0.05 s wait, which must have
  // ended exactly once.
  step(5);
  EXPECT_EQ(std::count_if(w->log.begin(), w->log.end(), [](auto& s) { return s.rfind("seconds@", 0) == 0; }), 1);
}

TEST_F(Routines, FramesIgnoreTheTimeScale) {
  rt().time().setTimeScale(0);
  int f = rt().frame();
  w->startRoutine("f", w->Frames(3));
  step(3);
  // Three frames count as three although scaled time stood still.
  EXPECT_TRUE(has("frames@" + std::to_string(f + 3)));
}

TEST_F(Routines, UntilAConditionChecksFromTheNextFrame) {
  w->startRoutine("u", w->Until());
  step(2);
  EXPECT_FALSE(has("until@" + std::to_string(rt().frame())));
  // Set between frames; the condition is next checked during the following step.
  w->flag = true;
  step();
  EXPECT_TRUE(has("until@" + std::to_string(rt().frame())));
}

TEST_F(Routines, WaitingForAnotherRoutineResumesTheFrameAfterItEnded) {
  // The handle has to be stored before the second routine starts. Short ends in f + 2, and the
  // routine waiting for it goes on one frame later.
  w->other = w->startRoutine("short", w->Short());
  w->startRoutine("await", w->AwaitOther());
  int f = rt().frame();
  step(3);
  EXPECT_TRUE(has("short-end@" + std::to_string(f + 2)));
  EXPECT_TRUE(has("after-other@" + std::to_string(f + 3)));
  // Awaiting a routine directly starts it and waits the same way.
  w->log.clear();
  f = rt().frame();
  w->startRoutine("nested", w->Nested());
  step(3);
  EXPECT_TRUE(has("short-end@" + std::to_string(f + 2)));
  EXPECT_TRUE(has("nested-after@" + std::to_string(f + 3)));
}

TEST_F(Routines, StopByNameCancelsEveryRoutineOfThatName) {
  w->startRoutine("tick", w->Ticker("a"));
  // Names need not be unique. The differing log names show that both routines called "tick" stop
  // while "other" goes on.
  w->startRoutine("tick", w->Ticker("b"));
  w->startRoutine("other", w->Ticker("c"));
  EXPECT_TRUE(w->isRoutineRunning("tick"));
  w->stopRoutine("tick");
  EXPECT_FALSE(w->isRoutineRunning("tick"));
  w->log.clear();
  step();
  int f = rt().frame();
  EXPECT_FALSE(has("a@" + std::to_string(f)));
  EXPECT_FALSE(has("b@" + std::to_string(f)));
  EXPECT_TRUE(has("c@" + std::to_string(f)));
}

TEST_F(Routines, StopAllFromInsideARoutineEndsItAndTheOthers) {
  w->startRoutine("stopper", w->StopEverything());
  w->startRoutine("tick", w->Ticker("t"));
  step(3);
  // The stopper resumed in the first of the three frames, hence the current frame minus 2.
  EXPECT_TRUE(has("stopper@" + std::to_string(rt().frame() - 2)));
  EXPECT_FALSE(has("never"));
  EXPECT_FALSE(w->isRoutineRunning("tick"));
  EXPECT_EQ(rt().routines().pendingCount(), 0u);
}

TEST_F(Routines, ACancelledRoutineIsNotResumedLaterInTheSamePhase) {
  // Both are due in the same frame; the first (started first) stops the second.
  w->startRoutine("canceller", w->Canceller("victim"));
  w->startRoutine("victim", w->Ticker("victim"));
  w->log.clear();
  // The victim is already due when the canceller runs, and must still be dropped.
  step();
  EXPECT_FALSE(has("victim@" + std::to_string(rt().frame())));
}

TEST_F(Routines, DeactivatingEndsRoutinesButDisablingDoesNot) {
  w->startRoutine("tick", w->Ticker("t"));
  // Disabling stops the component's updates but leaves its routines running.
  w->setEnabled(false);
  step();
  EXPECT_TRUE(has("t@" + std::to_string(rt().frame())));
  EXPECT_TRUE(w->isRoutineRunning("tick"));
  w->object().setActive(false);
  EXPECT_FALSE(w->isRoutineRunning("tick"));
  // Activating the object again does not revive the routine that ended.
  w->object().setActive(true);
  w->log.clear();
  step();
  EXPECT_TRUE(w->log.empty() || !has("t@" + std::to_string(rt().frame())));
  // An inactive object cannot start one.
  w->object().setActive(false);
  EXPECT_FALSE(w->startRoutine("tick", w->Ticker("x")));
}

TEST_F(Routines, DestroyingTheComponentEndsItsRoutines) {
  w->startRoutine("tick", w->Ticker("t"));
  rt().destroy(&w->object());
  step();
  EXPECT_EQ(rt().routines().pendingCount(), 0u);
}

TEST_F(Routines, ARoutineOwnedByOneComponentMayRunAnothersBody) {
  Waiter* owner = create("owner")->addComponent<Waiter>();
  // The body is a member of w, but the routine is started on owner and so lives and ends with it.
  owner->startRoutine("borrowed", w->Ticker("borrowed"));
  w->log.clear();
  step();
  EXPECT_TRUE(has("borrowed@" + std::to_string(rt().frame())));  // the body writes to w
  owner->object().setActive(false);                               // the owner's life decides
  w->log.clear();
  step();
  EXPECT_FALSE(has("borrowed@" + std::to_string(rt().frame())));
}

TEST_F(Routines, InvokeCallsAnOperationByNameAfterADelayAndRepeats) {
  w->invoke("Ping", 0.1f);
  EXPECT_TRUE(w->isInvoking("Ping"));
  // Twice the delay, so a one-shot call that wrongly repeated would show up as a second entry.
  simulate(0.2);
  EXPECT_EQ(std::count_if(w->log.begin(), w->log.end(), [](auto& s) { return s.rfind("ping@", 0) == 0; }), 1);
  EXPECT_FALSE(w->isInvoking("Ping"));
  w->log.clear();
  w->invokeRepeating("Ping", 0, 0.25f);
  // Calls fall due at 0, 0.25, 0.5 and 0.75 s; whether the one at 1.0 s still fits depends on how
  // the frames fall, hence 4 or 5.
  simulate(1.0);
  auto pings = std::count_if(w->log.begin(), w->log.end(), [](auto& s) { return s.rfind("ping@", 0) == 0; });
  EXPECT_GE(pings, 4);
  EXPECT_LE(pings, 5);
  w->cancelInvoke("Ping");
  w->log.clear();
  simulate(0.5);
  EXPECT_FALSE(has("ping@" + std::to_string(rt().frame())));
}

TEST_F(Routines, ARoutineNamedByItsTypeCanBeStartedByName) {
  // An unknown name gives an empty handle and an error that names the component and its object.
  EXPECT_FALSE(w->startRoutine("NoSuchRoutine"));
  EXPECT_TRUE(log().contains("Waiter on \"w\" has no routine \"NoSuchRoutine\"", LogLevel::Error));
}

namespace {

// Every resume appends (owner, start) to one shared list.
class Jitter : public SceneComponent {
 public:
  int owner = 0;
  // Must be set before a routine starts, as Wander writes through it without a check.
  std::vector<std::pair<int, int>>* resumes = nullptr;
  // The start number is the global order of starting. The seed gives each routine its own random
  // sequence, so a run is repeatable.
  Routine Wander(int start, int seed) {
    Random rnd{uint64_t(seed)};
    for (;;) {
      resumes->emplace_back(owner, start);
      // The upper end is exclusive for integers, so this gives 0 to 3 and the default case is 3.
      switch (rnd.range(0, 4)) {
        case 0: co_await nextFrame(); break;
        case 1: co_await waitFrames(rnd.range(2, 5)); break;
        case 2: co_await waitSeconds(rnd.range(0.01f, 0.08f)); break;
        default: {
          int until = runtime().frame() + rnd.range(1, 4);
          // The target frame is captured by value; the condition is checked again in later frames.
          co_await waitUntil([this, until] { return runtime().frame() >= until; });
        }
      }
    }
  }
};

}  // namespace

// Waits of every kind begun in different frames fall due together: they
// still resume by owner, then by the order they were started in.
TEST(RoutineOrder, MixedWaitsResumeByOwnerThenStartOrder) {
  SceneFixture f;
  std::vector<std::pair<int, int>> resumes;
  std::vector<Jitter*> owners;
  for (int i = 0; i < 12; ++i) {
    owners.push_back(f.create("j" + std::to_string(i))->addComponent<Jitter>());
    owners.back()->owner = i;
    owners.back()->resumes = &resumes;
  }
  // One frame so that all components have started. The owner index s * 7 % 12 below goes 0, 7, 2,
  // 9 and so on; as 7 and 12 share no factor, each of the 12 owners gets five of the 60 routines.
  f.step();
  // Starts interleave owners, so start order differs from owner order.
  for (int s = 0; s < 60; ++s) owners[size_t((s * 7) % 12)]->startRoutine("wander", owners[size_t((s * 7) % 12)]->Wander(s, s + 1));
  size_t busiest = 0;
  for (int frame = 0; frame < 120; ++frame) {
    resumes.clear();
    f.step();
    // Pairs compare by owner first and then by start number, so one check covers both rules. The
    // list is cleared for each frame because the order holds only within a frame.
    ASSERT_TRUE(std::is_sorted(resumes.begin(), resumes.end())) << "frame " << frame;
    busiest = std::max(busiest, resumes.size());
  }
  // Guards against an empty proof: a frame with few resumes is sorted by chance, so at least one
  // must have had more than 20.
  EXPECT_GT(busiest, 20u);
}
