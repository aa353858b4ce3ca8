// The navmesh built from a scene file: marked static colliders (with their
// areas), area volumes, settings, and the build at load before any awake.
#include <gtest/gtest.h>

#include "NavFixture.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflection.h"

using namespace eng;
using namespace eng::test;

namespace {

// Records, on waking up, what the navigation world looked like.
class NavProbe : public SceneComponent {
 public:
  // Stays false unless awake() finds a navigation world that holds a mesh and has no rebuild
  // pending, so an awake() that never ran also fails the test.
  bool meshAtAwake = false;
  bool agentOnMeshAtEnable = false;
  void awake() override {
    NavMeshWorld* w = runtime().findModule<NavMeshWorld>();
    meshAtAwake = w && w->hasNavMesh() && !w->dirty();
  }
  // Looks the agent up by name, so the answer depends on when this object is enabled relative to
  // "Npc". Only Probe2, which follows Npc in the file, has this flag checked. A missing object or
  // agent reads as false.
  void onEnable() override {
    SceneObject* npc = runtime().find("Npc");
    NavAgent* a = npc ? npc->getComponent<NavAgent>() : nullptr;
    agentOnMeshAtEnable = a && a->isOnNavMesh();
  }
};

class NavScene : public NavFixture {};

// The probe comes first, the agent before the level: whatever the order,
// the mesh exists before anything wakes up.
const char* kLevel = R"({ "objects": [
  { "name": "Probe", "components": [ { "type": "NavProbe" } ] },
  { "name": "Npc", "position": [0, 0, -5], "components": [ { "type": "NavAgent" } ] },
  { "name": "Probe2", "components": [ { "type": "NavProbe" } ] },
  { "name": "Level", "position": [0, -0.1, 0],
    "components": [ { "type": "NavGeometry" }, { "type": "BoxCollider", "fields": { "size": [20, 0.2, 20] } } ],
    "children": [
      { "name": "Wall", "position": [0, 1.1, 0],
        "components": [ { "type": "BoxCollider", "fields": { "size": [12, 2, 1] } },
                        { "type": "NavGeometry", "fields": { "area": "Not Walkable" } } ] },
      { "name": "Sensor", "position": [-6, 1.1, 6],
        "components": [ { "type": "BoxCollider", "fields": { "size": [3, 2, 3], "isTrigger": true } } ] },
      { "name": "Barrel", "position": [6, 1.1, -6],
        "components": [ { "type": "BoxCollider", "fields": { "size": [3, 2, 3] } }, { "type": "RigidBody" } ] }
    ] },
  { "name": "Pond", "position": [6, 0, 6],
    "components": [ { "type": "NavAreaVolume", "fields": { "size": [3, 1, 3], "area": "Water" } } ] },
  { "name": "Settings", "components": [ { "type": "NavMeshSettings", "fields": { "agentRadius": 0.4 } } ] }
] })";

}  // namespace

// Makes the type known to the loader, which creates it from the string "NavProbe" in the level.
// The body is empty because the scene sets no fields on it.
ENG_COMPONENT(NavProbe) {}

TEST_F(NavScene, MeshIsBuiltAtLoadFromMarkedStaticColliders) {
  nav();  // the world exists before the load, as in the game
  ASSERT_TRUE(loadJson(kLevel)) << errors.size();
  EXPECT_EQ(nav().generation(), 1u);
  EXPECT_TRUE(rt().find("Probe")->getComponent<NavProbe>()->meshAtAwake);
  EXPECT_TRUE(rt().find("Probe2")->getComponent<NavProbe>()->agentOnMeshAtEnable);
  // The settings object is listed last in the file, so its 0.4 reaches the world only if the load
  // reads the whole scene.
  EXPECT_FLOAT_EQ(nav().settings().agentRadius, 0.4f);

  NavPath path;
  ASSERT_EQ(nav().calculatePath({0, 0, -5}, {0, 0, 5}, kAllNavAreas, path), NavPathStatus::Complete);
  // The wall spans x from -6 to 6, so a detour by way of its end costs at least twice hypot(6, 5),
  // about 15.6 m, against 10 m straight through. The agent's radius keeps the path off the corner,
  // which makes it strictly longer.
  EXPECT_GT(path.length(), 2 * std::hypot(6.0f, 5.0f));  // round the wall

  struct Probe {
    const char* what;
    Vec3 at;
    int area;  // -1: no mesh there
  };
  // The level sits at y -0.1, so its floor surface is at 0 and children at local 1.1 are centred
  // at world 1. The sensor and the barrel therefore reach down to the floor and would cut holes at
  // their probes if they were counted as geometry. The wall's top is at 2.
  const Probe probes[] = {
      {"the pond volume", {6, 0, 6}, navarea::kWater},
      {"under a trigger", {-6, 0, 6}, navarea::kWalkable},
      {"under a body", {6, 0, -6}, navarea::kWalkable},
      {"on the wall", {0, 2, 0}, -1},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    NavHit hit;
    // The 0.3 m radius is far less than the 2 m between the wall's top and the floor, so the wall
    // probe can't be answered by the floor below it.
    bool found = nav().samplePosition(p.at, 0.3f, kAllNavAreas, hit);
    EXPECT_EQ(found, p.area >= 0);
    if (found) {
      EXPECT_EQ(hit.area, p.area);
    }
  }

  // The scene's own wake-ups did not ask for a second build.
  NavHit hit;
  // A query builds a mesh that is out of date, so a needless rebuild request would show up here as
  // generation 2.
  nav().samplePosition({0, 0, -5}, 1, kAllNavAreas, hit);
  EXPECT_EQ(nav().generation(), 1u);
}

TEST_F(NavScene, WithoutTheWorldBeforeTheLoadTheMeshIsBuiltOnFirstUse) {
  ASSERT_TRUE(loadJson(kLevel));
  NavAgent* npc = rt().find("Npc")->getComponent<NavAgent>();
  // This is the first use of navigation in the test, and it has to trigger the build itself. The
  // destination and generation checks below then share that one build.
  EXPECT_TRUE(npc->isOnNavMesh());
  EXPECT_TRUE(npc->setDestination({0, 0, 5}));
  EXPECT_EQ(nav().generation(), 1u);
}

TEST_F(NavScene, LoadingAnotherSceneRebuildsOnceForIt) {
  nav();
  ASSERT_TRUE(loadJson(kLevel));
  ASSERT_TRUE(loadJson(R"({ "objects": [ { "name": "Menu" } ] })"));
  // The menu has no geometry, yet the build still counts: the generation rises to 2 and the old
  // level's mesh is gone. The step afterwards shows that an empty result isn't retried each frame.
  EXPECT_EQ(nav().generation(), 2u);
  EXPECT_FALSE(nav().hasNavMesh());
  step();
  EXPECT_EQ(nav().generation(), 2u);
}

TEST_F(NavScene, UnknownGeometryAreaIsLoggedOnceAndWalked) {
  nav();
  SceneObject* level = create("Level");
  // The mark sits on the parent, which has no collider, and covers both child tiles. Two colliders
  // thus share one bad area name, and the message must still appear once.
  level->addComponent<NavGeometry>()->area = "Lava";
  for (float x : {-5.0f, 5.0f}) {
    SceneObject* tile = create("Tile", level);
    // Each tile is 10 m wide, so centres at -5 and 5 cover x from -10 to 10 with the top surface
    // at 0.
    tile->setPosition({x, -0.1f, 0});
    tile->addComponent<BoxCollider>()->size = {10, 0.2f, 10};
  }
  ASSERT_TRUE(nav().build());
  EXPECT_EQ(log().count("NavGeometry on \"Level\": unknown navigation area \"Lava\", using \"Walkable\""), 1)
      << log().dump();
  NavHit hit;
  ASSERT_TRUE(nav().samplePosition({5, 0, 0}, 0.5f, kAllNavAreas, hit));
  EXPECT_EQ(hit.area, navarea::kWalkable);
}
