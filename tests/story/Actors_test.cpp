// Cutscene actors on a real navmesh: agent loops with pauses, walking and
// running to marks, frozen animation states, direct mode and root motion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "SceneFixture.h"
#include "StoryTest.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/SceneObject.h"
#include "story/NPCActorCutscene.h"
#include "story/NPCCutsceneActorPro.h"

using namespace eng;
using namespace game;

namespace {

class Actors : public ::testing::Test, public test::SceneFixture {
 protected:
  Actors() : SceneFixture(1, 0.02) {}
  void SetUp() override {
    NavMeshInput level;
    // The slab is 0.2 m thick and centred at -0.1, so its top lies at y = 0, where the marks and
    // actors stand. It reaches 20 m from the origin each way.
    level.addBox({0, -0.1f, 0}, {40, 0.2f, 40});
    rt().module<NavMeshWorld>().setExtraInput(level);
    // The navmesh has to exist before an agent is activated on it. A fatal failure in SetUp makes
    // the test framework skip the test body.
    ASSERT_TRUE(rt().module<NavMeshWorld>().build()) << log().dump();
  }
  SceneObject* mark(const std::string& name, Vec3 p) {
    auto* o = create(name);
    o->setPosition(p);
    return o;
  }
  // A character at `feet` with an agent and animation parameters; `setup`
  // runs before it is activated, as scene fields would be set.
  template <class Actor>
  Actor* actor(Vec3 feet, const std::function<void(Actor&)>& setup = {}) {
    auto* o = create("Warden");
    // Inactive while it is put together, so that the agent and the actor first wake at the right
    // place, with their partner components present and the setup applied. Without this they would
    // start at the origin with default fields.
    o->setActive(false);
    o->setPosition(feet);
    o->addComponent<NavAgent>();
    o->addComponent<AnimParams>();
    auto* a = o->addComponent<Actor>();
    if (setup) setup(*a);
    o->setActive(true);
    step();  // first frame
    return a;
  }
  // In the checks below 0 is standing, 1 walking and 2 running; other numbers are poses set by
  // hand.
  static int animState(SceneComponent* c) { return c->object().getComponent<AnimParams>()->GetInteger("AnimState"); }
  // Height is left out, so a small vertical offset between the agent and the floor does not count
  // as distance from a mark.
  static float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
  template <class F>
  bool runUntil(F done, double seconds) {
    // The limit is in game seconds. The condition is tested after a step, not before the first
    // one, so a state that already holds still costs one frame.
    for (double end = rt().time().now() + seconds; rt().time().now() < end;) {
      step();
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(Actors, AgentLoopPausesAtEachWaypointStandingAndWraps) {
  std::vector<SceneObject*> wps = {mark("A", {4, 0, 0}), mark("B", {4, 0, 4}), mark("C", {0, 0, 4})};
  auto* a = actor<NPCActorCutscene>({0, 0, 0}, [&](NPCActorCutscene& c) {
    for (auto* w : wps) c.AgentWaypoints.push_back(w);
    c.FollowWaypoint = c.StopInWaypoint = true;
    c.TimeInWaypoint = 1.5f;
  });
  for (int lap = 0; lap < 4; ++lap) {
    // Four arrivals on three waypoints: 0, 1, 2 and then 0 again, which proves the wrap.
    int expected = lap % 3;
    SCOPED_TRACE("waypoint " + std::to_string(expected));
    ASSERT_TRUE(runUntil([&] { return a->isWaiting(); }, 10)) << log().dump();
    EXPECT_EQ(a->currentAgentWaypointIndex(), expected);
    EXPECT_LT(flat(a->object().position(), wps[size_t(expected)]->position()), 0.15f);
    // Timed from the frame in which waiting is first seen to the frame in which it ends, hence a
    // tolerance of a few 0.02 s frames around 1.5 s.
    double from = rt().time().now();
    step();
    EXPECT_EQ(animState(a), 0) << "stands while pausing";
    ASSERT_TRUE(runUntil([&] { return !a->isWaiting(); }, 5));
    EXPECT_NEAR(rt().time().now() - from, 1.5, 0.05);
    // Waiting for the walk keeps the next lap from starting before the actor has left this
    // waypoint.
    ASSERT_TRUE(runUntil([&] { return animState(a) == 1; }, 1)) << "walks on";
  }
  // The index moves on when a pause ends, not on arrival: it was still 0 during the fourth pause
  // and is 1 after it.
  EXPECT_EQ(a->currentAgentWaypointIndex(), 1) << "wrapped from the third to the first and on";
}

TEST_F(Actors, RunningToAMarkSwitchesTheAgentOnAndStandsOnArrival) {
  auto* dest = mark("Mark", {6, 0, 0});
  auto* a = actor<NPCActorCutscene>({0, 0, 0});
  // The agent is switched off first, so that finding it on after the run order shows the order
  // itself did that.
  a->DisableAi();
  step();
  EXPECT_FALSE(a->agentOn());
  a->CorrerPara(dest);
  EXPECT_TRUE(a->agentOn());
  EXPECT_FALSE(a->BlockAnimStates);
  EXPECT_FLOAT_EQ(a->object().getComponent<NavAgent>()->speed, 5);
  // The gait follows actual movement, so it takes some frames to appear after the order; the same
  // holds for standing on arrival.
  ASSERT_TRUE(runUntil([&] { return animState(a) == 2; }, 1)) << "runs once it is moving";
  ASSERT_TRUE(runUntil([&] { return animState(a) == 0; }, 5));
  EXPECT_LT(flat(a->object().position(), dest->position()), 0.15f);

  // Walking there again: the flag and the walking speed.
  a->CaminharPara(mark("Back", {0, 0, 0}));
  EXPECT_FALSE(a->isRunning);
  ASSERT_TRUE(runUntil([&] { return animState(a) == 1; }, 1));
  // Time to get up to speed but not to arrive: 6 m at 2 m/s takes about 3 s.
  simulate(0.8);
  EXPECT_NEAR(a->object().getComponent<NavAgent>()->velocity().magnitude(), 2, 0.2);

  // A null destination is logged and must not crash.
  a->CaminharPara(nullptr);
  EXPECT_TRUE(test::logHas(log(), "CaminharPara without a destination"));
}

TEST_F(Actors, PlayAnimStateFreezesTheStateWhileDirectModeSlidesTheActor) {
  auto* target = mark("Target", {0, 0, 3});
  auto* a = actor<NPCActorCutscene>({0, 0, 0}, [&](NPCActorCutscene& c) { c.waypoints.push_back(target); });
  simulate(0.5);
  // Direct mode has a waypoint from the start but may not move the actor while the agent is on;
  // otherwise the two would compete for its position.
  EXPECT_EQ(a->object().position().z, 0) << "the agent is on: direct mode idles";
  // Playing a state also switches the agent off, and that is what lets direct mode begin. In 1 s
  // at speed 2 the actor covers 2 of the 3 m, and the state stays 5 although the actor is moving.
  a->PlayAnimState(5);
  EXPECT_FALSE(a->agentOn());
  simulate(1);
  EXPECT_EQ(animState(a), 5);
  EXPECT_NEAR(a->object().position().z, 2, 0.05) << "slid at speed 2";
}

TEST_F(Actors, DirectPatrolOnceStopsAtTheLastEntryAndNewSpeedRestartsIt) {
  std::vector<SceneObject*> wps = {mark("A", {0, 0, 0}), mark("B", {2, 0, 0})};
  auto* a = actor<NPCActorCutscene>({0, 0, 0}, [&](NPCActorCutscene& c) {
    for (auto* w : wps) c.waypoints.push_back(w);
    c.PatrolOnce = true;
  });
  a->DisableAi();
  // Direct patrol marks its end by setting the speed to 0, which is what the test waits for. The
  // actor starts on A, so the 2 m leg to B fits easily in the 3 s.
  ASSERT_TRUE(runUntil([&] { return a->speed == 0; }, 3));
  EXPECT_LT(Vec3::distance(a->object().position(), wps[1]->position()), 0.1f);
  simulate(0.5);
  EXPECT_LT(Vec3::distance(a->object().position(), wps[1]->position()), 0.1f) << "stopped for good";
  // Setting a speed both ends the stop and picks the first entry again: 0.5 s at 2 m/s from x = 2
  // leads to x = 1.
  a->NewSpeed(2);
  simulate(0.5);
  EXPECT_NEAR(a->object().position().x, 1, 0.1) << "one call heads it back to the first";
  EXPECT_EQ(a->speed, 2);
}

TEST_F(Actors, ProRootMotionPatrolOnceAdvancesWithinReachAndStopsAtTheLast) {
  std::vector<SceneObject*> wps = {mark("A", {0, 0, 5}), mark("B", {5, 0, 5})};
  auto* a = actor<NPCCutsceneActorPro>({0, 0, 0}, [&](NPCCutsceneActorPro& c) {
    for (auto* w : wps) c.waypoints.push_back(w);
    c.FollowWaypoint = c.PatrolOnce = true;
  });
  // Switching to root motion also clears direct movement, so two systems do not both move the
  // actor.
  a->ConfigurarModoMovimentoRaiz(true);
  EXPECT_FALSE(a->MoveToWaypoint);
  EXPECT_TRUE(a->object().getComponent<AnimParams>()->applyRootMotion);
  simulate(1);
  EXPECT_FALSE(a->object().getComponent<NavAgent>()->updatePosition) << "the agent only plans";
  // The forward vector's z above 0.9 means a heading within about 26 degrees of +z, where waypoint
  // 0 lies.
  EXPECT_GT((a->object().rotation() * Vec3::forward()).z, 0.9f) << "turned towards waypoint 0";
  EXPECT_EQ(animState(a), 1) << "the gait comes from the configured speed";
  // Root motion is the animation's: here the test carries the actor.
  a->object().setPosition({0, 0, 4.75f});
  // The actor stands 0.25 m short of A, and that is near enough for the index to advance; it need
  // not hit the point exactly.
  step();
  EXPECT_EQ(a->currentWaypointIndex(), 1);
  a->object().setPosition({4.8f, 0, 5});
  step();
  // At 0.2 m from B, the last entry, patrolling once ends the loop by clearing the flag instead of
  // returning to A.
  EXPECT_FALSE(a->FollowWaypoint);
  simulate(0.5);
  EXPECT_EQ(animState(a), 0) << "off the loop the gait follows the agent, which has stopped";
}

TEST_F(Actors, ProPausesAtEveryWaypointTheAgentReaches) {
  std::vector<SceneObject*> wps = {mark("A", {3, 0, 0}), mark("B", {3, 0, 3})};
  auto* a = actor<NPCCutsceneActorPro>({0, 0, 0}, [&](NPCCutsceneActorPro& c) {
    for (auto* w : wps) c.waypoints.push_back(w);
    c.FollowWaypoint = true;
    c.waitTime = 1;
  });
  // The third arrival is at the first waypoint again. Unlike the other actor's loop above, no
  // separate stop flag is set here: the wait time alone gives the pause.
  for (int expected : {0, 1, 0}) {
    ASSERT_TRUE(runUntil([&] { return a->isWaiting(); }, 8)) << expected;
    EXPECT_EQ(a->currentWaypointIndex(), expected);
    step();
    EXPECT_EQ(animState(a), 0);
    ASSERT_TRUE(runUntil([&] { return !a->isWaiting(); }, 2));
  }
}

TEST_F(Actors, WaypointsOverheadMissingOrAbsentAreSkippedWithoutHarm) {
  // Pro: a waypoint straight above leaves the rotation as it was.
  auto* above = mark("Above", {0, 5, 0});
  // The way to a point straight overhead has no horizontal part, so it gives no heading to turn
  // to. The look-at target is the same point, which puts both ways of turning to the test.
  auto* pro = actor<NPCCutsceneActorPro>({0, 0, 0}, [&](NPCCutsceneActorPro& c) {
    c.waypoints.push_back(above);
    c.FollowWaypoint = true;
    c.ConfigurarModoMovimentoRaiz(true);
    c.ObjectToLookAt = above;
  });
  // A yaw other than 0 is needed: a rotation reset to the identity would be 30 degrees off and be
  // noticed.
  pro->object().setEulerAngles({0, 30, 0});
  Quat before = pro->object().rotation();
  simulate(0.5);
  EXPECT_LT(Quat::angle(before, pro->object().rotation()), 0.01f);

  // A missing agent waypoint is passed over with a warning.
  auto* a = actor<NPCActorCutscene>({5, 0, 0}, [&](NPCActorCutscene& c) {
    // The gap sits between two real waypoints, so the index can reach 2 just by passing over entry
    // 1.
    c.AgentWaypoints = {mark("A", {8, 0, 0}), Ref<SceneObject>(), mark("C", {8, 0, 3})};
    c.FollowWaypoint = true;
  });
  ASSERT_TRUE(runUntil([&] { return a->currentAgentWaypointIndex() == 2; }, 6)) << log().dump();
  EXPECT_TRUE(test::logHas(log(), "agent waypoint 1 is not set"));

  // Loops asked for without waypoints.
  actor<NPCActorCutscene>({0, 0, -5}, [](NPCActorCutscene& c) { c.FollowWaypoint = true; });
  actor<NPCCutsceneActorPro>({0, 0, -8}, [](NPCCutsceneActorPro& c) { c.FollowWaypoint = true; });
  // Both messages come from the actors' first frame, which the helper has already stepped through.
  EXPECT_TRUE(test::logHas(log(), "Por favor, atribua pelo menos um Waypoint no Inspetor para usar o FollowWaypoint!"));
  EXPECT_TRUE(test::logHas(log(), "Por favor, atribua pelo menos um Waypoint para iniciar!"));
}

TEST_F(Actors, AMarkFiresOnceWhenItsActorFirstComesClose) {
  auto* a = actor<NPCActorCutscene>({0, 0, 0});
  auto* markObj = mark("Mark", {3, 0, 0});
  auto* m = markObj->addComponent<OnNpcWaypoint>();
  m->minDistance = 0.3f;
  m->NPCActorCutscene = a;
  int fired = 0;
  m->OnWaypointReached.addListener([&] { ++fired; });
  a->CaminharPara(markObj);
  ASSERT_TRUE(runUntil([&] { return fired > 0; }, 4));
  a->CaminharPara(mark("Away", {0, 0, 0}));
  // The 3 m back take about 1.5 s at 2 m/s, so in 2.5 s the actor is well clear of the mark before
  // it returns.
  simulate(2.5);
  a->CaminharPara(markObj);
  simulate(2.5);
  // This shows that the actor really did come close a second time; without it the count of 1 would
  // prove nothing.
  EXPECT_LT(m->distance(), 0.3f);
  EXPECT_EQ(fired, 1);

  auto* lonely = mark("Lonely", {9, 0, 9})->addComponent<OnNpcWaypoint>();
  step(3);
  // Three frames but one line: the missing actor is reported once, not per frame.
  EXPECT_EQ(log().count("OnNpcWaypoint on \"Lonely\": no actor to watch; the mark never fires"), 1);
  EXPECT_FALSE(lonely->invoked());
}

}  // namespace
