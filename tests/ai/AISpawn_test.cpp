// Activation, the spawn routine and the loop it picks; hunters; spawning
// twice; a scene without its NPC Manager; the random spawn chance; the
// audio sources.
#include "AIWorld.h"
#include "platform/audio/AudioSource.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// The player stands 20 m behind NPCs that keep the default yaw. He is made before the NPC Manager
// so that the registry knows him.
class Spawn : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, -20});
    manager();
  }
};

// A route of 0 waypoints is a group that exists but is empty, while -1 leaves the NPC's group
// null. Both must end in standing watch.
struct RouteCase {
  const char* name;
  int waypoints;  // -1: no route at all
  int firstWaypoint;
  bool standWatch;
  int expectedWaypoint;  // 1-based; 0: stands watch
};

// The first waypoint counts from 1, so with three waypoints only 1 to 3 are valid; 0 and 4 fall
// back to standing watch. The stand-watch flag wins even over a valid route.
const RouteCase kRouteCases[] = {
    {"first waypoint of three", 3, 1, false, 1},
    {"second waypoint of three", 3, 2, false, 2},
    {"last waypoint of three", 3, 3, false, 3},
    {"waypoint past the end", 3, 4, false, 0},
    {"waypoint zero", 3, 0, false, 0},
    {"guard with a route", 3, 1, true, 0},
    {"empty route", 0, 1, false, 0},
    {"no route", -1, 1, false, 0},
};

}  // namespace

TEST_F(Spawn, PicksPatrolFromTheFirstWaypointOrStandsWatch) {
  for (const RouteCase& c : kRouteCases) {
    SCOPED_TRACE(c.name);
    WaypointGroup* group = nullptr;
    if (c.waypoints >= 0) {
      std::vector<Vec3> points;
      // Three waypoints get x = -4, 0 and 4 at z = 8, well inside the 60 m floor.
      for (int i = 0; i < c.waypoints; ++i) points.push_back({float(i) * 4 - 4, 0, 8});
      group = route(std::string("Route ") + c.name, points);
    }
    AI* ai = npc(std::string("Npc ") + c.name, {0, 0, 0}, [&](AI& a) {
      a.waypointGroup = group;
      a.firstWaypoint = c.firstWaypoint;
      a.standWatch = c.standWatch;
    });
    simulate(0.2);
    if (c.expectedWaypoint > 0) {
      EXPECT_EQ(running(ai, "Patrol"), 1);
      EXPECT_EQ(running(ai, "StandWatch"), 0);
      // The list counts from 0, so expected waypoint 2 is entry 1. The start position must move to
      // that waypoint as well, away from where the NPC was placed.
      EXPECT_EQ(ai->state.curWayPoint.get(), group->wayPoints[size_t(c.expectedWaypoint - 1)].get());
      EXPECT_EQ(ai->state.startPosition, group->wayPoints[size_t(c.expectedWaypoint - 1)]->position());
    } else {
      EXPECT_EQ(running(ai, "StandWatch"), 1);
      EXPECT_EQ(running(ai, "Patrol"), 0);
    }
    rt().destroy(&ai->object());
    step();
  }
}

TEST_F(Spawn, OffTheNavmeshItSaysSoOnceAndStaysIdle) {
  // The floor reaches only 30 m from the origin, so there is no navmesh near this spot. The spawn
  // routine must end before it starts any loop, footsteps included.
  AI* ai = npc("Lost", {500, 0, 500});
  simulate(1);
  EXPECT_EQ(log().count("<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition "
                        "NPC closer to navmesh."),
            1)
      << log().dump();
  EXPECT_EQ(running(ai, "StandWatch"), 0);
  EXPECT_EQ(running(ai, "Patrol"), 0);
  EXPECT_EQ(running(ai, "PlayFootSteps"), 0);
}

TEST_F(Spawn, AHunterGoesForThePlayerWithOneFootstepsRoutine) {
  AI* ai = npc("Hunter", {0, 0, 0}, [](AI& a) { a.huntPlayer = true; });
  // Sight changes nothing in the first second, so a target after 0.3 s comes from the hunting
  // setup and not from perception.
  simulate(0.3);
  EXPECT_EQ(ai->factionNum, 3);
  EXPECT_EQ(ai->attackRange, 2048);
  EXPECT_EQ(ai->state.target.get(), player_);
  EXPECT_FLOAT_EQ(ai->state.targetEyeHeight, 1.8f * 0.25f);
  EXPECT_EQ(running(ai, "AttackTarget"), 1);
  EXPECT_EQ(running(ai, "PlayFootSteps"), 1);
  EXPECT_EQ(running(ai, "StandWatch") + running(ai, "Patrol"), 0);
}

TEST_F(Spawn, AGuardToldToHuntSpawnsAgainWithoutDoublingItsSideRoutines) {
  AI* ai = npc("Guard", {0, 0, 0}, [&](AI& a) {
    // The model is a separate child object, which gives the NPC a yaw routine besides the
    // footsteps one. Both are at risk of being started twice.
    eng::SceneObject* model = create("Model", &a.object());
    a.objectWithAnims = model;
  });
  simulate(0.5);
  ASSERT_EQ(running(ai, "StandWatch"), 1);
  ai->huntPlayer = true;  // takes effect at the next tick
  // The running guard notices the flag and spawns again as a hunter. The counts of exactly 1 below
  // show that the second pass did not add to the side routines of the first, and that the old
  // watch loop ended.
  simulate(0.6);
  EXPECT_EQ(ai->factionNum, 3);
  EXPECT_EQ(ai->attackRange, 2048);
  EXPECT_EQ(running(ai, "PlayFootSteps"), 1);
  EXPECT_EQ(running(ai, "UpdateModelYaw"), 1);
  EXPECT_EQ(running(ai, "StandWatch"), 0);
}

TEST_F(Spawn, ASpawnerThatStartsTheSpawnRoutineAgainGetsOneSetUp) {
  // The spawner instantiates a template whose flag is still clear (so
  // activation starts a spawn routine), then sets the flag and starts the
  // routine itself; and once through the one entry point.
  for (bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "spawner starts the routine itself" : "spawner uses StartSpawnNPC");
    AI* ai = npc(direct ? "Spawned A" : "Spawned B", {2, 0, 2}, [&](AI& a) {
      a.objectWithAnims = create("Model", &a.object());
    });
    // Activation inside npc() has already started a spawn routine by now, and no frame has run
    // since, so the second start comes while the first is still pending.
    ai->spawned = true;
    if (direct) {
      ai->startRoutine("SpawnNPC", ai->SpawnNPC());
    } else {
      ai->StartSpawnNPC();
      // This is checked before any frame runs: the entry point must leave one spawn routine, not
      // the pending one plus another.
      EXPECT_EQ(running(ai, "SpawnNPC"), 1);
    }
    simulate(0.5);
    EXPECT_EQ(running(ai, "PlayFootSteps"), 1);
    EXPECT_EQ(running(ai, "UpdateModelYaw"), 1);
    EXPECT_EQ(running(ai, "StandWatch"), 1);
  }
}

TEST_F(Spawn, AudioSourcesAreMadeOnceAndReused) {
  AI* ai = npc("Talker", {0, 0, 0});
  for (int i = 0; i < 3; ++i) {
    // Switching the object off and on repeats its activation, so sources added without looking for
    // existing ones would pile up beyond the five: four for the voice and one for footsteps.
    ai->object().setActive(false);
    ai->object().setActive(true);
    step();
  }
  EXPECT_EQ(ai->object().getComponents<AudioSource>().size(), 5u);
  EXPECT_TRUE(ai->vocalFx && ai->vocalFxHit && ai->vocalFxStand && ai->vocalFxPatrol && ai->footstepsFx);
  EXPECT_FLOAT_EQ(ai->footstepsFx->maxDistance, 10);
  EXPECT_FLOAT_EQ(ai->vocalFx->maxDistance, 40);
  EXPECT_FALSE(ai->vocalFx->playOnAwake);

  // A copy of a live NPC reuses the copies of its sources.
  SceneObject* copy = rt().instantiate(&ai->object(), Vec3{3, 0, 0}, Quat::identity());
  EXPECT_EQ(copy->getComponents<AudioSource>().size(), 5u);
}

TEST_F(Spawn, TheRandomSpawnChanceRemovesOnTheFirstFrame) {
  // The chances 1 and -1 fix the outcome whatever the random roll gives.
  AI* kept = npc("Kept", {0, 0, 0}, [](AI& a) { a.randomSpawnChance = 1; });
  AI* gone = npc("Gone", {2, 0, 0}, [](AI& a) { a.randomSpawnChance = -1; });
  // The raw pointer `gone` must not be used once the NPC is destroyed. A Ref turns false instead,
  // so it can be tested afterwards.
  Ref<AI> keptRef(kept), goneRef(gone);
  step(2);
  EXPECT_TRUE(keptRef);
  EXPECT_FALSE(goneRef);
  // The one that stays registered itself on its first frame.
  ASSERT_EQ(registry_->Npcs.size(), 1u);
  EXPECT_EQ(registry_->Npcs[0].get(), kept);
}

TEST_F(Spawn, RemovalUnregistersTheNpc) {
  AI* ai = npc("Leaving", {0, 0, 0});
  // Registration happens on the first frame, so without this step there would be no entry to
  // remove.
  step();
  ASSERT_EQ(registry_->Npcs.size(), 1u);
  rt().destroy(&ai->object());
  step();
  EXPECT_TRUE(registry_->Npcs.empty());
}

// A scene without its NPC Manager, or whose manager knows no player, still
// runs: one error names the problem, and the NPC guards its spot.
class NoManager : public AIWorld {};

TEST_F(NoManager, OneErrorForTheSceneAndTheNpcsStillStandWatch) {
  plainLevel();
  AI* ai = npc("Orphan", {0, 0, 0}, [](AI& a) { a.factionNum = 2; });
  AI* other = npc("Orphan 2", {3, 0, 0}, [](AI& a) { a.factionNum = 2; });
  // Three seconds leave time for many ticks of both NPCs, so an error repeated per tick or per NPC
  // would push the count above 1. The message names the NPC made first.
  simulate(3);
  EXPECT_EQ(log().countLevel(LogLevel::Error), 1) << "one error for the scene, not one per NPC\n" << log().dump();
  EXPECT_TRUE(log().contains("AI on \"Orphan\": no \"NPC Manager\" object with an NPCRegistry in the scene; the NPCs "
                             "will not register, look for targets or find the player",
                             LogLevel::Error));
  EXPECT_EQ(running(ai, "StandWatch"), 1);
  EXPECT_EQ(running(other, "StandWatch"), 1);
  EXPECT_FALSE(ai->state.target);
}

TEST_F(NoManager, AManagerWithoutAPlayerIsReportedOnce) {
  plainLevel();
  // With no player made beforehand, manager() leaves the registry's player unset.
  manager();
  AI* ai = npc("Alone", {0, 0, 0}, [](AI& a) {
    a.factionNum = 2;
    // Following asks for the very player that is missing, and the NPC must still end up standing
    // watch.
    a.followPlayer = true;
    a.huntPlayer = false;
  });
  simulate(3);
  EXPECT_EQ(log().countLevel(LogLevel::Error), 1) << log().dump();
  EXPECT_TRUE(log().contains(
      "AI on \"Alone\": the NPC Manager knows no player; the NPCs will not perceive or follow the player",
      LogLevel::Error));
  EXPECT_EQ(running(ai, "StandWatch"), 1);
}
