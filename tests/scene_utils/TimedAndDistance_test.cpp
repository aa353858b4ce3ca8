// Timed and distance-driven scene helpers.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "scene_utils/DistanceTriggers.h"
#include "scene_utils/TimedEvents.h"

using namespace eng;
using namespace game;

namespace {

class SceneUtils : public ::testing::Test, public test::SceneFixture {
 protected:
  // Frames of 0.05 s. The 0.051 tolerances below allow a fire to land one frame late, plus
  // rounding.
  SceneUtils() : SceneFixture(1, 0.05) {}
  // Runs until `seconds` of game time and returns the times the counter rose.
  std::vector<double> firesUntil(SceneEvent& e, double seconds) {
    // The limit is a point on the game clock, not a duration from now, and the recorded times are
    // on the same clock. The loop's 1e-9 margin keeps rounding in the summed frame times from
    // adding an extra frame.
    std::vector<double> at;
    e.addListener([this, &at] { at.push_back(rt().time().now()); });
    while (rt().time().now() < seconds - 1e-9) step();
    return at;
  }
};

TEST_F(SceneUtils, RepeatingTimedEventFiresEveryPeriodOncePerChain) {
  struct Case { int calls; std::vector<double> expected; };
  // Calls do not replace or merge with each other: two calls start two chains side by side, so
  // each period gives two fires, at 2, 2, 4, 4, 6, 6.
  for (Case c : {Case{1, {2, 4, 6}}, Case{2, {2, 2, 4, 4, 6, 6}}}) {
    // A fresh fixture gives each case a clock that starts at 0 and no timers from the case before.
    test::SceneFixture f(1, 0.05);
    auto* timer = f.create("Timer")->addComponent<SceneEventWithTimeDelay>();
    timer->waitTime = 2;
    std::vector<double> at;
    timer->TimedEvent.addListener([&] { at.push_back(f.rt().time().now()); });
    for (int i = 0; i < c.calls; ++i) timer->Enable();
    while (f.rt().time().now() < 7) f.step();
    // Sizes must agree before the loop below indexes both lists.
    ASSERT_EQ(at.size(), c.expected.size()) << c.calls << " calls";
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], c.expected[i], 0.051) << c.calls << " calls, fire " << i;

    timer->object().setActive(false);  // ends every chain
    timer->object().setActive(true);
    size_t before = at.size();
    // Five seconds cover two periods of 2 s, so a chain that outlived the deactivation would show
    // itself.
    f.simulate(5);
    EXPECT_EQ(at.size(), before);
  }
}

TEST_F(SceneUtils, TimedEventFiresOncePerCall) {
  auto* timer = create("Timer")->addComponent<SceneEventWithTime>();
  timer->waitTime = 3;
  timer->Enable();
  simulate(1);
  // The second call comes 1 s in and keeps its own wait: the fires are due at 3 and at 1 + 3 = 4.
  // Running on to 10 shows that neither repeats.
  timer->Enable();
  auto at = firesUntil(timer->TimedEvent, 10);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[0], 3, 0.051);
  EXPECT_NEAR(at[1], 4, 0.051);
}

TEST_F(SceneUtils, DestroyObjectWithTimeShowsThenDestroysBoth) {
  auto* shown = create("Smoke");
  shown->setActive(false);
  auto* d = create("Timer")->addComponent<DestroyObjectWithTime>();
  d->ObjectDestroy = shown;
  d->waitTime = 2;
  // Refs turn false once their object is destroyed, so they can be tested afterwards, when the raw
  // pointers may no longer be used.
  Ref<SceneObject> smoke(shown), timer(&d->object());
  step();
  EXPECT_TRUE(shown->activeSelf());
  // The clock is at about 1.95 s after this, just short of the 2 s wait; the 0.2 s below takes it
  // to about 2.15 s, past the wait even when counted from the first frame.
  simulate(1.9);
  EXPECT_TRUE(smoke && timer);
  simulate(0.2);
  EXPECT_FALSE(smoke);
  EXPECT_FALSE(timer);
}

TEST_F(SceneUtils, DistanceTriggerFiresEveryFrameInRangeOrOncePerLifetime) {
  for (bool once : {false, true}) {
    auto* trigger = create("Trigger")->addComponent<DistanceEventTrigger>();
    auto* target = create("Player");
    target->setPosition({3, 0, 0});
    trigger->target = target;
    trigger->triggerOnce = once;
    int fired = 0;
    trigger->onDistanceReached.addListener([&] { ++fired; });
    // Ten frames at 3 m give ten fires, three at 30 m give none, and one at 5 m gives one more:
    // 11, or 1 when the trigger fires once.
    step(10);
    target->setPosition({30, 0, 0});
    step(3);
    target->setPosition({5, 0, 0});  // the boundary counts as in range
    step();
    EXPECT_EQ(fired, once ? 1 : 11) << "triggerOnce " << once;
    // The listener holds a reference to this round's counter, so the trigger has to be gone before
    // the round ends.
    rt().destroy(&trigger->object());
    rt().destroy(target);
    step();
  }
}

TEST_F(SceneUtils, DistanceTriggerWithoutTargetDoesNothing) {
  auto* trigger = create("Trigger")->addComponent<DistanceEventTrigger>();
  int fired = 0;
  trigger->onDistanceReached.addListener([&] { ++fired; });
  step(3);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(trigger->eventTriggered());
}

TEST_F(SceneUtils, ObjectsSwitchOnAndOffAtTheTenMetreBoundary) {
  auto* switcher = create("Switcher")->addComponent<EnableDisableByDistance>();
  auto* player = create("Player");
  auto* lamp = create("Lamp");
  switcher->player = player;
  // The null entry must not keep the lamp from being switched.
  switcher->targetObjects = {lamp, nullptr};
  struct Case { float x; bool active; };
  // The cases run in order on one lamp: on at exactly 10 m, off just past it, still off at 25 m,
  // and on again at -3, which is a distance of 3 m on the other side.
  for (Case c : {Case{10, true}, Case{10.01f, false}, Case{25, false}, Case{-3, true}}) {
    player->setPosition({c.x, 0, 0});
    step();
    EXPECT_EQ(lamp->activeSelf(), c.active) << "player at " << c.x << " m";
  }
}

}  // namespace
