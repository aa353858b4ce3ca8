// Colliders as content and as geometry: scene files, world membership,
// triangles for the navigation builder, bounds, closest points, meshes with
// bad data, debug lines.
#include "PhysicsTestSupport.h"

namespace eng::test {
namespace {

// Holds no state of its own. PhysicsFixture has no gtest base, so the same helpers also serve the
// parameterised fixture in the events tests. gtest builds a new fixture object for each TEST_F,
// which is why the tests can compare colliderCount() with absolute numbers.
class Colliders : public PhysicsFixture, public ::testing::Test {};

TEST_F(Colliders, SceneFilesSetColliderAndBodyFields) {
  ASSERT_TRUE(loadJson(R"({"objects": [
    {"name": "Floor", "layer": 9, "position": [0, -0.5, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
    {"name": "Zone", "position": [0, 1, 0], "components": [
      {"type": "SphereCollider", "fields": {"radius": 2, "isTrigger": true, "center": [0, 0.5, 0]}}]},
    {"name": "Barrel", "position": [4, 3, 0], "components": [
      {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.2, "direction": 1}},
      {"type": "RigidBody", "fields": {"mass": 20, "drag": 0.1, "isKinematic": false,
                                       "constraints": 56, "useGravity": true}}]},
    {"name": "Ramp", "components": [
      {"type": "MeshCollider", "fields": {"vertices": [[8, 0, -1], [8, 0, 1], [10, 1, 1], [10, 1, -1]],
                                          "indices": [0, 1, 2, 0, 2, 3]}}]},
    {"name": "Player", "position": [-4, 1.1, 0], "components": [
      {"type": "CharacterController", "fields": {"radius": 0.3, "height": 1.8, "stepOffset": 0.4}}]}
  ]})")) << (errors.empty() ? "" : errors[0].message);
  // Box, sphere, capsule, mesh and character controller: a controller counts as a collider. The
  // only body is the barrel's.
  EXPECT_EQ(world().colliderCount(), 5);
  EXPECT_EQ(world().bodyCount(), 1);
  auto* barrel = rt().find("Barrel")->getComponent<RigidBody>();
  EXPECT_EQ(barrel->mass, 20);
  EXPECT_TRUE(barrel->frozen(kFreezeRotation));
  RaycastHit hit;
  // The trigger is hit because the query asks for QueryTriggers::Collide. The zone's sphere is
  // centred at 1 + 0.5 = 1.5, the object's height plus the collider's own centre, so with radius 2
  // its top is at 3.5.
  ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, hit, INFINITY, kAllLayers, QueryTriggers::Collide));
  EXPECT_EQ(hit.object()->name(), "Zone");
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
  // The same ray, now limited to layer 9, passes the zone and reaches the floor below it.
  ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, hit, INFINITY, layerBit(9)));
  EXPECT_EQ(hit.object()->name(), "Floor");
  // The ramp climbs from y = 0 at x = 8 to y = 1 at x = 10, so the ray at x = 9 meets it halfway,
  // at 0.5.
  ASSERT_TRUE(world().raycast({9, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.object()->name(), "Ramp");
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  // The barrel's centre falls from 3 to 0.6, half of its height of 1.2. That takes about 0.7 s, so
  // two seconds leave it time to settle.
  simulate(2.0);
  // The barrel stands on the floor: its capsule's bottom at 0.
  EXPECT_NEAR(rt().find("Barrel")->position().y, 0.6f, 0.03f);
  // Compared exactly, not within a tolerance: with its rotation frozen, landing must not turn the
  // barrel at all.
  EXPECT_TRUE(rt().find("Barrel")->rotation() == Quat::identity());
}

TEST_F(Colliders, InTheWorldOnlyWhileEnabledAndActive) {
  auto* b = box("Box", {0, 0, 5});
  EXPECT_EQ(world().colliderCount(), 1);
  // The counts up to the destroy are read without a step in between, so switching the object or
  // the component has to change the world's membership within the call itself.
  b->object().setActive(false);
  EXPECT_EQ(world().colliderCount(), 0);
  b->object().setActive(true);
  b->setEnabled(false);
  EXPECT_EQ(world().colliderCount(), 0);
  b->setEnabled(true);
  EXPECT_EQ(world().colliderCount(), 1);
  // Unlike the switches above, the destroy is followed by a step before the count is read.
  rt().destroy(&b->object());
  step();
  EXPECT_EQ(world().colliderCount(), 0);
}

TEST_F(Colliders, ASceneLoadLeavesOnlyTheSurvivors) {
  ASSERT_TRUE(loadJson(R"({"objects": [{"name": "A", "components": [{"type": "BoxCollider"}]},
                                       {"name": "B", "components": [{"type": "SphereCollider"},
                                                                    {"type": "RigidBody"}]}]})"));
  // Built in code rather than by the file, and marked to survive. With A's box and B's sphere that
  // makes three colliders; the second load must drop A and B, and B's body with them, leaving C
  // and the keeper.
  auto* keep = box("Keeper", {0, 0, 9});
  rt().keepAcrossLoads(&keep->object());
  EXPECT_EQ(world().colliderCount(), 3);
  ASSERT_TRUE(loadJson(R"({"objects": [{"name": "C", "components": [{"type": "BoxCollider"}]}]})"));
  EXPECT_EQ(world().colliderCount(), 2);
  EXPECT_EQ(world().bodyCount(), 0);
  // C has no position in the file and the keeper stands at z = 9, so a ray along +z meets both.
  // The checks by index also require raycastAll to return the nearer hit first.
  auto all = world().raycastAll({0, 0, -5}, {0, 0, 1});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].object()->name(), "C");
  EXPECT_EQ(all[1].object()->name(), "Keeper");
}

// Every triangle's (b - a) x (c - a) points away from the shape's centre.
void expectOutward(const std::vector<Vec3>& v, const std::vector<int>& idx, Vec3 center, const char* what) {
  // ASSERT macros need a void function and return only from this helper, so after a fatal failure
  // here the calling test still runs on.
  ASSERT_EQ(idx.size() % 3, 0u) << what;
  for (size_t i = 0; i < idx.size(); i += 3) {
    Vec3 a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
    Vec3 n = Vec3::cross(b - a, c - a);
    // The length of the cross product is twice the triangle's area. A sliver without area has no
    // usable normal, so it is reported as degenerate before its facing is judged.
    ASSERT_GT(n.magnitude(), 1e-8f) << what << " triangle " << i / 3 << " is degenerate";
    // Compares the normal with the direction from the centre to the triangle's centroid. This
    // works for convex shapes with the centre inside, such as the box, sphere and capsules below;
    // a concave shape could fail with correct winding.
    EXPECT_GT(Vec3::dot(n, (a + b + c) / 3 - center), 0) << what << " triangle " << i / 3;
  }
}

TEST_F(Colliders, WorldTrianglesFaceOutwards) {
  Quat turn = Quat::euler(10, 30, 0);
  auto* b = box("Box", {1, 2, 3}, {2, 1, 4}, turn);
  std::vector<Vec3> v;
  std::vector<int> idx;
  b->appendWorldTriangles(v, idx);
  // Six faces of two triangles with three indices each.
  EXPECT_EQ(idx.size(), 36u);
  expectOutward(v, idx, {1, 2, 3}, "box");
  for (Vec3 p : v) {
    // Undoes the position first and the rotation second, the reverse of how the box was placed. In
    // its own frame each corner must then lie at half the size, 1 in x and 2 in z.
    Vec3 l = turn.inverse() * (p - Vec3{1, 2, 3});
    EXPECT_NEAR(std::fabs(l.x), 1, 1e-4f);
    EXPECT_NEAR(std::fabs(l.z), 2, 1e-4f);
  }
  // appendWorldTriangles adds to what the vectors hold, so both are emptied before each new shape;
  // otherwise the box's triangles would be checked against the ball's centre.
  v.clear();
  idx.clear();
  sphere("Ball", {-3, 0, 0}, 0.7f)->appendWorldTriangles(v, idx);
  expectOutward(v, idx, {-3, 0, 0}, "sphere");
  for (Vec3 p : v) EXPECT_NEAR((p - Vec3{-3, 0, 0}).magnitude(), 0.7f, 1e-4f);
  // Directions 0, 1 and 2 are the x, y and z axes, which lets `dir` also index the extent below.
  // The height of 2 is measured from tip to tip, round ends included.
  for (int dir = 0; dir < 3; ++dir) {
    v.clear();
    idx.clear();
    capsule("Pill", {5, 0, 0}, 0.3f, 2, dir)->appendWorldTriangles(v, idx);
    expectOutward(v, idx, {5, 0, 0}, "capsule");
    // Seeded with a real vertex: starting from zero would wrongly stretch the x range to the
    // origin, since the capsule stands at x = 5.
    Vec3 lo = v[0], hi = v[0];
    for (Vec3 p : v) {
      lo = Vec3::min(lo, p);
      hi = Vec3::max(hi, p);
    }
    EXPECT_NEAR((hi - lo)[dir], 2, 1e-4f) << dir;
  }
  // Appending keeps what is there: indices point past the earlier vertices.
  size_t before = v.size();
  // The vectors still hold the last capsule. The box adds the final 36 indices, and the smallest
  // of them must not fall below the old vertex count, or it would point into the capsule.
  b->appendWorldTriangles(v, idx);
  EXPECT_GE(*std::min_element(idx.end() - 36, idx.end()), int(before));
}

TEST_F(Colliders, BoundsAndClosestPointsFollowScaleAndRotation) {
  auto* b = box("Box", {0, 0, 0}, {2, 2, 2}, Quat::euler(0, 45, 0));
  // Scale applies along the box's own axes, before the 45 degree turn about y. The half height
  // becomes 1 * 2 = 2, while the 2 by 2 footprint stays and reaches sqrt(1 + 1) = 1.414 along x
  // once turned.
  b->object().setLocalScale({1, 2, 1});
  Bounds bb = b->bounds();
  EXPECT_NEAR(bb.max.x, std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(bb.max.y, 2, 1e-4f);
  EXPECT_TRUE(b->closestPoint({0, 1, 0}) == (Vec3{0, 1, 0}));  // inside
  EXPECT_NEAR(b->closestPoint({0, 5, 0}).y, 2, 1e-4f);
  // Height 3 and radius 0.5 put the tips at y = 1.5 and -1.5 and the centres of the round ends at
  // 1 and -1.
  auto* c = capsule("Pill", {5, 0, 0}, 0.5f, 3, 1);
  EXPECT_TRUE(c->closestPoint({5, 10, 0}) == (Vec3{5, 1.5f, 0}));
  EXPECT_TRUE(c->closestPoint({7, 0, 0}) == (Vec3{5.5f, 0, 0}));
  EXPECT_TRUE(c->containsPoint({5, 1.4f, 0}));
  // Inside the capsule's bounding box yet outside its round end: the point is 0.4 sideways and 0.4
  // above the end's centre, about 0.57 away with a radius of 0.5. The point before it is only 0.4
  // away.
  EXPECT_FALSE(c->containsPoint({5.4f, 1.4f, 0}));
  // The scaled box is queried at its scaled size.
  RaycastHit hit;
  ASSERT_TRUE(world().raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 8, 1e-3f);
}

TEST_F(Colliders, MeshesWithBadDataKeepTheirGoodTriangles) {
  auto* o = create("Floor");
  auto* m = o->addComponent<MeshCollider>();
  // The four corners of a flat square. The valid triangle 0, 1, 2 covers the half where z is at
  // least x, which decides where the two rays below hit and miss.
  m->vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
  // Eight indices make two whole triangles and a remainder of two. The second triangle names
  // vertex 7 while only 0 to 3 exist.
  m->indices = {0, 1, 2, 0, 2, 7, 2, 3};  // one good, one out of range, two stray
  // The mesh fields were written after the component joined, so the world has to look at them
  // again; the warning is expected by the time this returns.
  world().syncTransforms();
  EXPECT_TRUE(log().contains(
      "MeshCollider on \"Floor\": 1 of 2 triangles have bad indices or vertices (and 2 stray indices); they are "
      "left out"))
      << log().dump();
  RaycastHit hit;
  EXPECT_TRUE(world().raycast({-2, 3, 2}, {0, -1, 0}, hit));  // in the good triangle
  EXPECT_FALSE(world().raycast({2, 3, -2}, {0, -1, 0}, hit));
  std::vector<Vec3> v;
  std::vector<int> idx;
  m->appendWorldTriangles(v, idx);
  // The navigation builder must get the same triangles as the queries: just the one good triangle,
  // with neither the bad nor the stray indices.
  EXPECT_EQ(idx.size(), 3u);
  // An empty mesh is simply not there.
  m->indices = {};
  // No sync follows the write, so the query itself has to notice that the indices are gone.
  EXPECT_FALSE(world().raycast({-2, 3, 2}, {0, -1, 0}, hit));
}

TEST_F(Colliders, DebugLinesOutlineEveryCollider) {
  box("Box", {0, 0, 0});
  auto* z = sphere("Zone", {3, 0, 0});
  z->isTrigger = true;
  auto lines = world().debugLines();
  int boxLines = 0, triggerLines = 0;
  for (auto& l : lines) {
    // The box ends at x = 0.5 and the sphere begins at 2.5, so x = 1 parts their lines cleanly.
    // The box must give exactly its 12 edges.
    if (l.from.x < 1) ++boxLines;
    else ++triggerLines;
  }
  EXPECT_EQ(boxLines, 12);
  EXPECT_GT(triggerLines, 24);
  // The box was added first and the trigger last, so the two ends of the list stand for a solid
  // and a trigger, which must differ in colour.
  EXPECT_FALSE(lines.front().color == lines.back().color);
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// Random creation, destruction, reparenting, switching and querying for a
// few hundred frames: nothing may crash, leak or leave the world out of
// step with the scene (checked under the sanitizers).
TEST_F(Colliders, SurvivesRandomChangesBetweenSteps) {
  box("Floor", {0, -0.5f, 0}, {30, 1, 30});
  Random& rnd = rt().random();
  std::vector<Ref<SceneObject>> objects;
  for (int frame = 0; frame < 300; ++frame) {
    // The upper bound is exclusive, as the index draw on the next line needs. That gives 0 to 9:
    // creation has two chances in ten, destruction one, and `default` is reached by 9 alone.
    int op = rnd.range(0, 10);
    // Null until the first object exists, which is why the cases below test `pick` before using
    // it.
    SceneObject* pick = objects.empty() ? nullptr : objects[size_t(rnd.range(0, int(objects.size())))].get();
    Vec3 p{rnd.range(-5.0f, 5.0f), rnd.range(0.0f, 4.0f), rnd.range(-5.0f, 5.0f)};
    switch (op) {
      case 0:
      case 1: {
        auto* o = create("Thing" + std::to_string(frame), rnd.value() < 0.3f && pick ? pick : nullptr);
        o->setPosition(p);
        Collider* c = rnd.value() < 0.5f ? static_cast<Collider*>(o->addComponent<BoxCollider>())
                                         : static_cast<Collider*>(o->addComponent<SphereCollider>());
        c->isTrigger = rnd.value() < 0.3f;
        if (rnd.value() < 0.6f) o->addComponent<RigidBody>()->isKinematic = rnd.value() < 0.3f;
        o->addComponent<ContactRecorder>();
        objects.push_back(o);
        break;
      }
      case 2:
        if (pick) rt().destroy(pick);
        break;
      case 3:
        if (pick) pick->setActive(!pick->activeSelf());
        break;
      case 4:
        if (pick)
          if (auto* b = pick->getComponent<RigidBody>()) b->isKinematic = !b->isKinematic;
        break;
      case 5:
        if (pick)
          if (auto* c = pick->getComponent<Collider>()) c->isTrigger = !c->isTrigger;
        break;
      case 6:
        // The new parent is drawn from the same list, so it can be the object itself or one of its
        // descendants, and setParent has to cope with both.
        if (pick) pick->setParent(objects[size_t(rnd.range(0, int(objects.size())))].get());
        break;
      case 7:
        if (pick)
          if (auto* b = pick->getComponent<RigidBody>()) b->setEnabled(!b->enabled());
        break;
      case 8:
        // Both draws can land on the same object, so a collider may be asked to ignore itself.
        if (pick && objects.size() > 1)
          world().ignoreCollision(pick->getComponent<Collider>(),
                                  objects[size_t(rnd.range(0, int(objects.size())))]->getComponent<Collider>());
        break;
      default:
        if (pick) pick->setPosition(p);
        break;
    }
    // A Ref turns false once its object is gone. Dropping those here keeps the next frame from
    // picking a null entry.
    std::erase_if(objects, [](const Ref<SceneObject>& r) { return !r; });
    world().raycastAll({0, 10, 0}, {0.1f, -1, 0.05f});
    world().overlapSphere(p, 1.5f);
    // The hit is not needed, but the call takes a reference to write to. The temporary lives until
    // the end of the full expression, so it outlasts the cast.
    world().sphereCast(p, 0.3f, {0, -1, 0}, *std::make_unique<RaycastHit>());
    step();
  }
  // Counts from the scene's side what should be in the world: enabled colliders on active objects
  // that are not destroyed. The floor is included, being part of allObjects().
  int live = 0;
  for (auto* o : rt().allObjects())
    if (!o->destroyed() && o->activeInHierarchy())
      for (auto* c : o->getComponents<Collider>())
        if (c->enabled()) ++live;
  EXPECT_EQ(world().colliderCount(), live);
}

// The world looks only at colliders that moved or whose fields were
// written; a full look (syncTransforms) must never find anything it missed.
TEST_F(Colliders, WrittenShapeFieldsAreSeenByTheNextQueryWithoutAFullLook) {
  Random& rnd = rt().random();
  std::vector<BoxCollider*> boxes;
  std::vector<SphereCollider*> spheres;
  std::vector<CapsuleCollider*> capsules;
  for (int i = 0; i < 12; ++i) {
    Vec3 p{rnd.range(-4.0f, 4.0f), rnd.range(-4.0f, 4.0f), rnd.range(-4.0f, 4.0f)};
    boxes.push_back(box("B" + std::to_string(i), p, {1, 1, 1}));
    spheres.push_back(sphere("S" + std::to_string(i), p + Vec3{0.5f, 0, 0}));
    capsules.push_back(capsule("C" + std::to_string(i), p - Vec3{0.5f, 0, 0}, 0.3f, 1.2f));
  }
  // Each frame rays cross the cube in all directions; the result is
  // summarised as (collider, distance) pairs.
  auto look = [&] {
    std::vector<std::pair<const Collider*, float>> out;
    for (int k = 0; k < 40; ++k) {
      // 7 and 5 share no factor, so the first 35 rays start at 35 different points of a grid above
      // the cube. The last five reuse starting points but lean differently, because k % 3 has
      // changed.
      Vec3 from{float(k % 7) - 3, 9, float(k % 5) - 2};
      for (const RaycastHit& h : world().raycastAll(from, Vec3{0.05f * float(k % 3), -1, 0.1f}, 30, layerBit(0) | layerBit(3)))
        out.emplace_back(h.collider, h.distance);
    }
    // Sorting by collider and then distance makes the comparison independent of the order in which
    // hits were returned. The pointers stay comparable because no collider is created or destroyed
    // meanwhile.
    std::sort(out.begin(), out.end());
    return out;
  };
  for (int frame = 0; frame < 60; ++frame) {
    look();  // the frame's first query has been made: later writes must still be seen
    for (int w = 0; w < 4; ++w) {
      int i = rnd.range(0, 12);
      switch (rnd.range(0, 6)) {
        case 0: boxes[size_t(i)]->size = Vec3{rnd.range(0.2f, 3.0f), rnd.range(0.2f, 3.0f), rnd.range(0.2f, 3.0f)}; break;
        case 1: spheres[size_t(i)]->radius = rnd.range(0.1f, 2.0f); break;
        // The lower bound is twice the radius of 0.3, the height at which the capsule is just a
        // sphere.
        case 2: capsules[size_t(i)]->height = rnd.range(0.6f, 4.0f); break;
        case 3: capsules[size_t(i)]->direction = rnd.range(0, 3); break;
        case 4: boxes[size_t(i)]->center = Vec3{rnd.range(-2.0f, 2.0f), 0, rnd.range(-2.0f, 2.0f)}; break;
        default: spheres[size_t(i)]->isTrigger = !spheres[size_t(i)]->isTrigger; break;
      }
    }
    // Taken before syncTransforms, so it shows what the world noticed by itself. The look after
    // the sync is the reference, and since nothing moves in between, even the distances must agree
    // exactly.
    auto seen = look();
    world().syncTransforms();
    ASSERT_EQ(seen, look()) << "frame " << frame;
    step();
  }
}

// Nothing moves, yet the contact must go: the world hears of the layer.
TEST_F(Colliders, ALayerChangeDropsTheContactOfAnUnmovedCollider) {
  auto* floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto* ball = sphere("Ball", {0, 0.5f, 0});
  body(ball);
  simulate(1.0);
  ASSERT_NEAR(ball->object().position().y, 0.5f, 0.03f);
  // Switching the pair 0 and 8 off changes nothing yet, as floor and ball still share a layer. The
  // contact should end only when the floor moves to layer 8.
  world().setLayerCollision(0, 8, false);
  floor->object().setLayer(8);
  simulate(1.0);
  // One second of free fall is about 4.9 m, so a ball that has lost its support is far below -1,
  // while one still held would be at 0.5.
  EXPECT_LT(ball->object().position().y, -1.0f);
}

}  // namespace
}  // namespace eng::test
