// The navmesh and its queries on small hand-made levels: paths around
// obstacles, areas and area masks, links as shortcuts, sampling, random
// points and the rebuild rules.
#include <gtest/gtest.h>

#include "NavFixture.h"
#include "platform/navigation/NavAreaVolume.h"
#include "platform/navigation/NavMeshSettings.h"

using namespace eng;
using namespace eng::test;

namespace {
// Adds nothing to the fixture; it gives these tests a suite name of their own.
class NavMesh : public NavFixture {};
}  // namespace

TEST_F(NavMesh, AreasAreNumberedByName) {
  // The position in this list is the expected area number, and areaIndex, areaFromName and
  // navAreaName must all agree on it. Reordering the areas would change the bits of every area
  // mask.
  const char* names[] = {"Walkable",   "Not Walkable", "Jump", "JumpHuman", "Climb",
                         "ClimbHuman", "ClimbNative",  "Air",  "Water",     "WaterGetOut"};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(nav().areaIndex(names[i]), i);
    EXPECT_EQ(NavMeshWorld::areaFromName(names[i]), i);
    EXPECT_EQ(navAreaName(i), names[i]);
  }
  // Unknown names give -1, and case matters.
  EXPECT_EQ(nav().areaIndex("Lava"), -1);
  EXPECT_EQ(nav().areaIndex("walkable"), -1);
}

TEST_F(NavMesh, PathGoesAroundAWall) {
  NavMeshInput in;
  slab(in, 0, 0, 20, 20);
  // The wall covers x from -6 to 6 on a floor that reaches 10, which leaves a way round at both
  // ends.
  wall(in, {0, 1, 0}, {12, 2, 1});
  useLevel(in);

  NavPath path;
  ASSERT_EQ(nav().calculatePath({0, 0, -5}, {0, 0, 5}, kAllNavAreas, path), NavPathStatus::Complete);
  // Start, at least one turning point, and end.
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().z, -5, 0.2f);
  EXPECT_NEAR(path.corners.back().z, 5, 0.2f);
  // Around an end of the wall, clear of it by about the agent radius.
  for (size_t i = 1; i + 1 < path.corners.size(); ++i) EXPECT_GE(std::fabs(path.corners[i].x), 6.2f);
  // The bound is the length of two straight legs that touch the wall's end at (6, 0, 0): 2 *
  // sqrt(36 + 25) = 15.6. The real path keeps clear of the wall, so it is longer.
  EXPECT_GT(path.length(), 2 * std::hypot(6.0f, 5.0f));
}

TEST_F(NavMesh, AreaMaskDecidesWhetherAJumpLinkIsTaken) {
  useLevel(gapLevel());
  NavLink* jump = link({0, 0, 0}, {0, 0, -1.5f}, {0, 0, 1.5f}, "Jump");
  // The link was created after useLevel had built the mesh, so it is built again before links() is
  // read.
  ASSERT_TRUE(nav().build()) << log().dump();
  ASSERT_EQ(nav().links().size(), 1u);
  EXPECT_EQ(nav().links()[0].link.get(), jump);

  NavPath longWay, shortCut;
  uint32_t noJump = kAllNavAreas & ~navAreaBit(navarea::kJump);
  ASSERT_EQ(nav().calculatePath({0, 0, -3}, {0, 0, 3}, noJump, longWay), NavPathStatus::Complete);
  ASSERT_EQ(nav().calculatePath({0, 0, -3}, {0, 0, 3}, kAllNavAreas, shortCut), NavPathStatus::Complete);
  // The bridge starts at x = 8, so going there and back takes more than 16 m, while the jump is
  // about 6 m in a straight line. The same two bounds tell the routes apart in the link tests
  // below.
  EXPECT_GT(longWay.length(), 16);
  EXPECT_LT(shortCut.length(), 7);
  for (Vec3 c : shortCut.corners) EXPECT_LT(std::fabs(c.x), 0.5f);

  // Switching the link off closes the short cut without a rebuild.
  uint64_t generation = nav().generation();
  // The link's state is looked at when a path is searched, not baked into the mesh. The unchanged
  // generation below proves that no rebuild was needed.
  jump->setEnabled(false);
  NavPath closed;
  ASSERT_EQ(nav().calculatePath({0, 0, -3}, {0, 0, 3}, kAllNavAreas, closed), NavPathStatus::Complete);
  EXPECT_GT(closed.length(), 16);
  EXPECT_EQ(nav().generation(), generation);
}

TEST_F(NavMesh, OneWayLinkIsNotTakenBackwards) {
  useLevel(gapLevel());
  link({0, 0, 0}, {0, 0, -1.5f}, {0, 0, 1.5f}, "Jump", /*bidirectional=*/false);
  ASSERT_TRUE(nav().build());
  NavPath forward, back;
  nav().calculatePath({0, 0, -3}, {0, 0, 3}, kAllNavAreas, forward);
  // The same link from its far side: with bidirectional off, the way back has to use the bridge.
  nav().calculatePath({0, 0, 3}, {0, 0, -3}, kAllNavAreas, back);
  EXPECT_LT(forward.length(), 7);
  EXPECT_GT(back.length(), 16);
}

TEST_F(NavMesh, UnreachableDestinationGivesAPartialPath) {
  NavMeshInput in;
  slab(in, 0, 0, 10, 10);
  slab(in, 20, 0, 6, 6);  // an island
  useLevel(in);
  NavPath path;
  ASSERT_EQ(nav().calculatePath({0, 0, 0}, {20, 0, 0}, kAllNavAreas, path), NavPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  EXPECT_LT(path.corners.back().x, 5);  // ends at the edge of the start's island
  // The island gave a partial path because there is mesh at the destination. Here there is none
  // near the end point, so the result is Invalid.
  EXPECT_EQ(nav().calculatePath({0, 0, 0}, {60, 0, 0}, kAllNavAreas, path), NavPathStatus::Invalid);
}

TEST_F(NavMesh, SamplingFindsTheNearestPointWithinTheDistanceOnly) {
  NavMeshInput in;
  slab(in, 0, 0, 10, 10);
  useLevel(in);
  struct Case {
    Vec3 source;
    float maxDistance;
    bool hit;
  };
  // The walkable edge is at x = 4.4 (the slab ends at 5, less the radius in
  // whole cells).
  const Case cases[] = {
      {{0, 0.5f, 0}, 1, true},  // above the floor
      {{0, 3, 0}, 1, false},    // too high above it
      {{6, 0, 0}, 2, true},     // 1.6 m off the edge
      {{6, 0, 0}, 1, false},
      {{5.4f, 0, 5.4f}, 1.2f, false},  // off the corner: inside the search box, 1.41 m away
      {{5.4f, 0, 5.4f}, 1.8f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " within " << c.maxDistance);
    NavHit hit;
    EXPECT_EQ(nav().samplePosition(c.source, c.maxDistance, kAllNavAreas, hit), c.hit);
    // On a miss the hit is not examined.
    if (!c.hit) continue;
    EXPECT_LE(hit.distance, c.maxDistance);
    // The distance is measured in three dimensions from the source, so it includes the height
    // above the floor: about 0.5 in the first case.
    EXPECT_NEAR(hit.distance, Vec3::distance(c.source, hit.position), 1e-4f);
    EXPECT_EQ(hit.area, navarea::kWalkable);
  }
  NavHit none;
  // There is floor right here, but none of it is water, so the mask turns a certain hit into a
  // miss. A negative distance and a NaN coordinate count as misses too.
  EXPECT_FALSE(nav().samplePosition({0, 0, 0}, 1, navAreaBit(navarea::kWater), none));
  EXPECT_FALSE(nav().samplePosition({0, 0, 0}, -1, kAllNavAreas, none));
  EXPECT_FALSE(nav().samplePosition({NAN, 0, 0}, 1, kAllNavAreas, none));
}

TEST_F(NavMesh, AreaVolumeMarksTheMeshInsideIt) {
  NavMeshInput in;
  slab(in, 0, 0, 20, 20);
  // The second triple acts as half sizes: the pond reaches 2 m from its centre, so it covers x
  // from 3 to 7.
  in.volumes.push_back({{5, 0, 0}, {2, 1, 2}, Quat::identity(), navarea::kWater});
  useLevel(in);

  NavHit hit;
  ASSERT_TRUE(nav().samplePosition({5, 0, 0}, 1, kAllNavAreas, hit));
  EXPECT_EQ(hit.area, navarea::kWater);
  // The mask is the area's own bit: water is number 8, and 1 << 8 = 256.
  EXPECT_EQ(hit.mask, 256u);
  // The same point with water masked out: the search must pass over the pond below it and find the
  // ground beside it.
  ASSERT_TRUE(nav().samplePosition({5, 0, 0}, 5, navAreaBit(navarea::kWalkable), hit));
  EXPECT_GE(std::fabs(hit.position.x - 5) + 1e-3f, 2.0f - 0.3f);  // outside the pond, near its edge
  ASSERT_TRUE(nav().samplePosition({-5, 0, 0}, 1, kAllNavAreas, hit));
  EXPECT_EQ(hit.area, navarea::kWalkable);

  // A walker without water in its mask goes round the pond.
  NavPath path;
  ASSERT_EQ(nav().calculatePath({5, 0, -5}, {5, 0, 5}, navAreaBit(navarea::kWalkable), path), NavPathStatus::Complete);
  // Straight through the pond would be 10 m. Round its corner at (7, 0, -2) it is about 3.6 + 4 +
  // 3.6 = 11.2 m.
  EXPECT_GT(path.length(), 10.5f);
}

TEST_F(NavMesh, RandomPointsStayOnTheMeshNearTheCentre) {
  NavMeshInput in;
  slab(in, 0, 0, 30, 30);
  useLevel(in);
  // The points are random, so several are drawn, and each has to meet both conditions: inside the
  // radius when measured flat, and on the mesh to within 5 cm.
  for (int i = 0; i < 20; ++i) {
    Vec3 p;
    ASSERT_TRUE(nav().randomPoint({3, 0, 3}, 4, kAllNavAreas, p));
    EXPECT_LE(flatDistance(p, {3, 0, 3}), 4.0f + 1e-3f);
    NavHit hit;
    EXPECT_TRUE(nav().samplePosition(p, 0.05f, kAllNavAreas, hit));
  }
  Vec3 p;
  EXPECT_FALSE(nav().randomPoint({100, 0, 100}, 4, kAllNavAreas, p));
}

TEST_F(NavMesh, RaycastStopsAtTheMeshEdge) {
  NavMeshInput in;
  slab(in, 0, 0, 10, 10);
  wall(in, {0, 1, 0}, {1, 2, 10});
  useLevel(in);
  NavHit hit;
  // True means that the ray was blocked. The wall's face is at x = -0.5 and the mesh stops about
  // one agent radius before it, hence -1. The second ray runs alongside the wall and meets
  // nothing, so it returns false.
  EXPECT_TRUE(nav().raycast({-3, 0, 0}, {3, 0, 0}, kAllNavAreas, hit));
  EXPECT_NEAR(hit.position.x, -1.0f, 0.3f);
  EXPECT_FALSE(nav().raycast({-3, 0, -2}, {-3, 0, 2}, kAllNavAreas, hit));
}

TEST_F(NavMesh, NothingWalkableMeansNoMeshAndQueriesFail) {
  // No input has been given yet. build() reports this by returning false, and the queries then
  // fail in the ordinary way.
  EXPECT_FALSE(nav().build());
  EXPECT_FALSE(nav().hasNavMesh());
  NavPath path;
  NavHit hit;
  EXPECT_EQ(nav().calculatePath({0, 0, 0}, {1, 0, 0}, kAllNavAreas, path), NavPathStatus::Invalid);
  EXPECT_FALSE(nav().samplePosition({0, 0, 0}, 10, kAllNavAreas, hit));

  NavMeshInput steep;  // a 60 degree ramp is not ground
  steep.addBox({0, 0, 0}, {10, 0.2f, 10}, navarea::kWalkable, Quat::euler(60, 0, 0));
  nav().setExtraInput(steep);
  EXPECT_FALSE(nav().build());
  // A level without walkable ground is a normal state, not an error to log.
  EXPECT_EQ(log().countLevel(LogLevel::Error), 0) << log().dump();
}

TEST_F(NavMesh, BadSettingsAreLoggedAndReplacedByDefaults) {
  NavMeshInput in;
  slab(in, 0, 0, 10, 10);
  nav().setExtraInput(in);
  SceneObject* o = create("Level");
  auto* s = o->addComponent<NavMeshSettings>();
  // Two values out of range and one valid one. Each field is checked by itself, so the valid
  // cellSize must survive while its neighbours are replaced.
  s->agentRadius = -1;
  s->maxSlope = 120;
  s->cellSize = 0.25f;
  ASSERT_TRUE(nav().build());
  EXPECT_TRUE(log().contains("NavMeshSettings on \"Level\": agentRadius -1 is out of range, using 0.5"));
  EXPECT_TRUE(log().contains("NavMeshSettings on \"Level\": maxSlope 120 is out of range, using 45"));
  EXPECT_FLOAT_EQ(nav().settings().agentRadius, 0.5f);
  EXPECT_FLOAT_EQ(nav().settings().cellSize, 0.25f);
}

TEST_F(NavMesh, NewSourcesMarkTheMeshForARebuildBeforeTheNextQuery) {
  NavMeshInput in;
  slab(in, 0, 0, 20, 20);
  useLevel(in);
  uint64_t g = nav().generation();
  NavPath path;
  nav().calculatePath({-5, 0, 0}, {5, 0, 0}, kAllNavAreas, path);
  // A query on an unchanged level must not cause a rebuild.
  EXPECT_EQ(nav().generation(), g);

  SceneObject* pond = create("Pond");
  auto* v = pond->addComponent<NavAreaVolume>();
  // The fields are filled in after the component has been added. That works because adding it only
  // marks the mesh dirty, and the rebuild waits for the next query.
  v->size = {4, 2, 4};
  v->area = "Water";
  EXPECT_TRUE(nav().dirty());
  NavHit hit;
  ASSERT_TRUE(nav().samplePosition({0, 0, 0}, 1, kAllNavAreas, hit));
  // One rebuild, made by the query itself, and its answer already shows the new area.
  EXPECT_EQ(nav().generation(), g + 1);
  EXPECT_EQ(hit.area, navarea::kWater);

  v->area = "Lava";
  nav().build();
  EXPECT_TRUE(log().contains("NavAreaVolume on \"Pond\": unknown navigation area \"Lava\", using \"Walkable\"",
                             LogLevel::Error));
}

TEST_F(NavMesh, LinkOfAnInactiveObjectOpensWhenItIsActivated) {
  useLevel(gapLevel());
  NavLink* jump = link({0, 0, 0}, {0, 0, -1.5f}, {0, 0, 1.5f}, "Jump");
  // The object is inactive during the build, yet the link has to be part of the mesh: activating
  // it opens the short cut while the generation stays the same.
  jump->object().setActive(false);
  ASSERT_TRUE(nav().build());
  uint64_t generation = nav().generation();
  NavPath path;
  nav().calculatePath({0, 0, -3}, {0, 0, 3}, kAllNavAreas, path);
  EXPECT_GT(path.length(), 16);
  jump->object().setActive(true);
  nav().calculatePath({0, 0, -3}, {0, 0, 3}, kAllNavAreas, path);
  EXPECT_LT(path.length(), 7);
  EXPECT_EQ(nav().generation(), generation);
}

TEST_F(NavMesh, DebugDataShowsTheSurfaceLinksAndAgentPaths) {
  NavMeshInput in = gapLevel();
  in.volumes.push_back({{-5, 0, -5}, {1.5f, 1, 1.5f}, Quat::identity(), navarea::kWater});
  useLevel(in);
  // The disabled link must still appear in the debug data, marked as not enabled, while the
  // agent's path has to go over the bridge.
  link({0, 0, 0}, {0, 0, -1.5f}, {0, 0, 1.5f}, "Jump")->setEnabled(false);
  SceneObject* o = create("Walker");
  o->setPosition({0, 0, -6});
  auto* a = o->addComponent<NavAgent>();
  ASSERT_TRUE(a->setDestination({0, 0, 6}));

  NavDebugData d = nav().debugData();
  ASSERT_FALSE(d.triangles.empty());
  // Triangles are stored as plain vertices, three in a row for each, with one area per triangle.
  EXPECT_EQ(d.triangles.size(), d.triangleAreas.size() * 3);
  EXPECT_NE(std::find(d.triangleAreas.begin(), d.triangleAreas.end(), navarea::kWater), d.triangleAreas.end());
  for (Vec3 v : d.triangles) EXPECT_NEAR(v.y, 0, 0.2f);
  ASSERT_EQ(d.links.size(), 1u);
  EXPECT_EQ(d.links[0].area, navarea::kJump);
  EXPECT_FALSE(d.links[0].enabled);
  ASSERT_EQ(d.agentPaths.size(), 1u);
  EXPECT_EQ(d.agentPaths[0].agent.get(), o);
  ASSERT_GE(d.agentPaths[0].corners.size(), 3u);  // over the bridge
  EXPECT_LT(flatDistance(d.agentPaths[0].corners.back(), {0, 0, 6}), 0.05f);
}
