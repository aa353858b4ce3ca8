// Patrol routes: the next-waypoint rule, routes walked to their end once,
// one- and two-waypoint routes, waypoints taken off a route, route commands
// and the generated route.
#include "AIWorld.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

class Patrolling : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, -25});
    manager();
  }
  // `more` runs last and so can override the values set here. It is tested first because calling
  // an empty std::function throws.
  AI* patroller(WaypointGroup* group, const std::function<void(AI&)>& more = {}) {
    return npc("Patroller", {0, 0, 0}, [&](AI& a) {
      a.waypointGroup = group;
      a.runSpeed = 4;
      a.walkSpeed = 3;
      a.pickNextDestDist = 1;
      if (more) more(a);
    });
  }
  // Compares objects, not positions. The result is -1 while the NPC has no waypoint from the
  // route, also when its waypoint has been taken off. The NPC must have a group.
  int indexOf(AI* ai) {
    for (size_t i = 0; i < ai->waypointGroup->wayPoints.size(); ++i)
      if (ai->waypointGroup->wayPoints[i].get() == ai->state.curWayPoint.get()) return int(i);
    return -1;
  }
};

}  // namespace

TEST_F(Patrolling, NextWaypointGoesBackAndForth) {
  WaypointGroup* group = route("Route", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  AI* ai = patroller(group);
  struct Case {
    int count;
    bool backwards;
    int n;
    int next;
    bool backwardsAfter;
  };
  // At either end the direction flips: from 3 of four going forwards the next is 2, now backwards,
  // and from 0 going backwards it is 1, now forwards. A single waypoint leads to itself and still
  // flips to backwards.
  const Case cases[] = {
      {4, false, 0, 1, false}, {4, false, 2, 3, false}, {4, false, 3, 2, true},  {4, true, 3, 2, true},
      {4, true, 1, 0, true},   {4, true, 0, 1, false},  {2, false, 0, 1, false}, {2, false, 1, 0, true},
      {2, true, 0, 1, false},  {1, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " waypoints, " << (c.backwards ? "backwards" : "forwards")
                                    << " from " << c.n);
    // The route is only ever cut shorter, from four to two to one, so rows have to stay in falling
    // order of count. Growing it again would add empty references.
    group->wayPoints.resize(size_t(c.count));
    ai->state.countBackwards = c.backwards;
    ObjectRef next = ai->PickNextWaypoint(ai->state.curWayPoint, c.n);
    EXPECT_EQ(next.get(), group->wayPoints[size_t(c.next)].get());
    EXPECT_EQ(ai->state.countBackwards, c.backwardsAfter);
  }
}

TEST_F(Patrolling, ATwoWaypointRouteAlternates) {
  WaypointGroup* group = route("Route", {{-4, 0, 4}, {4, 0, 4}});
  AI* ai = patroller(group);
  std::vector<int> visited;
  runUntil(
      [&] {
        const int i = indexOf(ai);
        // A waypoint is noted only when it differs from the last one, so the many frames spent
        // walking to it count once.
        if (i >= 0 && (visited.empty() || visited.back() != i)) visited.push_back(i);
        return visited.size() >= 5;
      },
      20);
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_EQ(running(ai, "Patrol"), 1);
}

TEST_F(Patrolling, ARouteWalkedOnceEndsWithOneEventAndGuardsTheLastWaypoint) {
  WaypointGroup* group = route("Route", {{0, 0, 4}, {4, 0, 4}, {4, 0, 8}});
  int completed = 0;
  AI* ai = patroller(group, [&](AI& a) {
    a.patrolOnce = true;
    a.OnPatrolComplete.addListener([&] { ++completed; });
  });
  // The route is 12 m long, about 4 s at walkSpeed 3. The time left over would show a second event
  // or a patrol that starts again.
  simulate(15);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(running(ai, "Patrol"), 0);
  EXPECT_EQ(running(ai, "StandWatch"), 1);
  // The last waypoint becomes the place the NPC guards. It may stop short of it, since it has
  // arrived once within pickNextDestDist, here 1 m.
  EXPECT_EQ(ai->state.startPosition, (Vec3{4, 0, 8}));
  EXPECT_LT(flat(ai->object().position(), {4, 0, 8}), 1.5f);
}

// patrolOnce is not set here: a route of one waypoint turns into guarding by itself, and
// OnPatrolComplete stays silent.
TEST_F(Patrolling, AOneWaypointRouteEndsInGuardingItWithoutTheEvent) {
  WaypointGroup* group = route("Route", {{3, 0, 6}});
  int completed = 0;
  AI* ai = patroller(group, [&](AI& a) { a.OnPatrolComplete.addListener([&] { ++completed; }); });
  simulate(6);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(running(ai, "StandWatch"), 1);
  EXPECT_EQ(ai->state.startPosition, (Vec3{3, 0, 6}));
  EXPECT_LT(flat(ai->object().position(), {3, 0, 6}), 1.5f);
}

TEST_F(Patrolling, AWaypointTakenOffTheRouteIsStillWalkedToButLeadsNowhere) {
  WaypointGroup* group = route("Route", {{0, 0, 6}, {6, 0, 6}});
  AI* ai = patroller(group);
  simulate(0.5);
  ASSERT_EQ(indexOf(ai), 0);
  SceneObject* orphan = ai->state.curWayPoint.get();
  // Only the route's list changes. The object stays in the scene and the NPC still holds it as its
  // current waypoint, so it walks there, but finds no next one and stays with its Patrol routine
  // running.
  group->wayPoints.erase(group->wayPoints.begin());
  simulate(5);
  EXPECT_EQ(ai->state.curWayPoint.get(), orphan);
  EXPECT_LT(flat(ai->object().position(), orphan->position()), 1.2f);
  EXPECT_EQ(running(ai, "Patrol"), 1);
  EXPECT_EQ(log().countLevel(LogLevel::Error), 0) << log().dump();
}

TEST_F(Patrolling, RouteCommandsRestartTheLoopsAndEndTheSideRoutines) {
  WaypointGroup* first = route("First", {{0, 0, 5}, {5, 0, 5}});
  WaypointGroup* other = route("Other", {{-8, 0, -8}, {-8, 0, 0}});
  AI* ai = patroller(first, [&](AI& a) { a.OtherWaypointGroup = other; });
  simulate(0.5);
  ASSERT_EQ(running(ai, "PlayFootSteps"), 1);
  // The switch to OtherWaypointGroup restarts the loops after a while, so 1.2 s pass before the
  // state is read. Exactly one Patrol must be running then, which shows that the old loop was
  // ended.
  ai->ChangeWayPoint();
  simulate(1.2);
  EXPECT_EQ(ai->waypointGroup.get(), other);
  EXPECT_EQ(ai->state.curWayPoint.get(), other->wayPoints[0].get());
  EXPECT_EQ(running(ai, "Patrol"), 1);
  EXPECT_EQ(running(ai, "PlayFootSteps"), 0) << "until the NPC is activated again";

  // Without a route the NPC falls back to standing watch, and a route given to it later gets it
  // patrolling again.
  ai->RemoveWayPoint();
  simulate(1.2);
  EXPECT_FALSE(ai->waypointGroup);
  EXPECT_EQ(running(ai, "StandWatch"), 1);
  EXPECT_EQ(running(ai, "Patrol"), 0);

  ai->ChangeWayPointParameter(first);
  simulate(1.2);
  EXPECT_EQ(running(ai, "Patrol"), 1);
}

TEST_F(Patrolling, ARouteChangeClearsWhatACutShortRoutineLeftSet) {
  WaypointGroup* group = route("Route", {{0, 0, 6}, {6, 0, 6}});
  AI* ai = patroller(nullptr);
  simulate(0.5);
  // An attack, a turn and a retreat cut short leave these behind.
  ai->state.attackFinished = false;
  // Each flag is normally reset by the routine that set it. An unfinished attack is the worst to
  // leave behind, as move requests are refused while attackFinished is false and the NPC would
  // never start on its route.
  ai->state.turning = true;
  ai->state.cancelRotate = true;
  ai->state.isRetreating = true;
  ai->ChangeWayPointParameter(group);
  simulate(1.2);
  EXPECT_TRUE(ai->state.attackFinished);
  EXPECT_FALSE(ai->state.turning);
  EXPECT_FALSE(ai->state.cancelRotate);
  EXPECT_FALSE(ai->state.isRetreating);
  // The flags alone do not prove that moves are accepted again, so the distance covered in a
  // second is measured too.
  const Vec3 before = ai->object().position();
  simulate(1);
  EXPECT_GT(flat(ai->object().position(), before), 1) << "it walks its new route";
}

TEST_F(Patrolling, ReactivationClearsWhatACutShortRoutineLeftSet) {
  AI* ai = patroller(route("Route", {{0, 0, 6}, {6, 0, 6}}));
  simulate(0.5);
  ai->state.attackFinished = false;
  ai->state.turning = true;
  ai->state.isRetreating = true;
  ai->object().setActive(false);
  // The flags are read without a frame in between, so they must be cleared during the activation
  // itself, before the restarted routines depend on them.
  ai->object().setActive(true);
  EXPECT_TRUE(ai->state.attackFinished);
  EXPECT_FALSE(ai->state.turning);
  EXPECT_FALSE(ai->state.isRetreating);
  simulate(1);
  EXPECT_EQ(running(ai, "Patrol"), 1);
}

TEST_F(Patrolling, ARandomRouteIsMadeAroundTheSpawnPoint) {
  AI* ai = npc("Wanderer", {0, 0, 0}, [](AI& a) {
    a.RandomPatrol = true;
    a.numberOfChildren = 4;
    a.radius = 5;
  });
  simulate(1.5);
  ASSERT_TRUE(ai->waypointGroup);
  EXPECT_EQ(ai->waypointGroup->wayPoints.size(), 4u);
  // The limit is twice the radius of 5, measured from the spawn point.
  for (auto& w : ai->waypointGroup->wayPoints) EXPECT_LE(flat(w->position(), {0, 0, 0}), 10.0f);
  EXPECT_FALSE(ai->state.ChildNewWayPointGroup) << "the template goes once copied";
  EXPECT_EQ(running(ai, "Patrol"), 1);
}
