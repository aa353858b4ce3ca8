// Ray, sphere and overlap queries: exactness against analytic shapes, masks,
// the trigger policy, origins inside colliders, sorting, and colliders that
// were added or moved in the same frame.
#include <random>

#include "PhysicsTestSupport.h"

namespace eng::test {
namespace {

// Runs the world's ray casts, sphere casts, line casts, overlaps and checks on small scenes whose
// answers can be worked out by hand or by an analytic formula. Each test builds its colliders with
// the fixture's helpers, queries world() and compares the collider, distance, point or order of
// the hits with the expected values. Tests share no scene, as googletest makes a new fixture
// object for each one. Several tests create or move objects and query with no step in between, so
// they also rely on queries picking up pending changes by themselves.
class Queries : public PhysicsFixture, public ::testing::Test {};

// ---- exactness ---------------------------------------------------------------

struct ShapeCase {
  // Printed when a ray fails and, with its spaces replaced, used as the suffix of the test's name,
  // so it must be unique among the cases.
  const char* name;
  int kind;  // 0 box, 1 sphere, 2 capsule
  Vec3 size;  // box size; x = radius, y = height for capsules; x = radius for spheres
  Vec3 euler;
  // An index into a Vec3: 0 is x, 1 is y. It is read only for kind 2, so the value given for boxes
  // and spheres has no effect.
  int dir;  // capsule axis
};

class QueryExactness : public PhysicsFixture, public ::testing::TestWithParam<ShapeCase> {};

TEST_P(QueryExactness, RandomRaysMatchTheAnalyticShape) {
  const ShapeCase& sc = GetParam();
  Vec3 center{1, 2, 3};
  Quat rot = Quat::euler(sc.euler);
  Collider* c = nullptr;
  if (sc.kind == 0) c = box("Shape", center, sc.size, rot);
  if (sc.kind == 1) c = sphere("Shape", center, sc.size.x);
  if (sc.kind == 2) c = capsule("Shape", center, sc.size.x, sc.size.y, sc.dir, rot);
  // The expected hit on the shape with its surface pushed out by grow, or pulled in when grow is
  // negative. A unit box with grow = 2e-3 has half extents of 0.502; spheres and capsules change
  // their radius.
  auto analytic = [&](Vec3 o, Vec3 d, float grow) -> std::optional<AnalyticHit> {
    if (sc.kind == 0) return rayBox(o, d, center, rot, sc.size * 0.5f + Vec3::one() * grow);
    if (sc.kind == 1) return raySphere(o, d, center, sc.size.x + grow);
    Vec3 axis;
    axis[sc.dir] = 1;
    axis = rot * axis;
    // The height includes both round caps, so the inner segment is shorter: the upright capsule
    // has 2 * 0.5 - 0.4 = 0.6, which puts the segment's ends 0.6 from the centre and the tips 1.0
    // from it.
    float half = sc.size.y * 0.5f - sc.size.x;
    return rayCapsule(o, d, center - axis * half, center + axis * half, sc.size.x + grow);
  };

  // A fixed seed, so that the ray index in a failure message leads back to the same ray on the
  // next run.
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1, 1);
  int checked = 0, hits = 0;
  for (int i = 0; i < 2000; ++i) {
    Vec3 dirOut = Vec3{u(gen), u(gen), u(gen)}.normalized();
    if (dirOut == Vec3::zero()) continue;
    // Every shape below fits within 1.2 of its centre, so an origin 6 away is always outside and
    // the rule about origins inside colliders does not come into play here.
    Vec3 origin = center + dirOut * 6;
    // Targets fill a cube of half side 1.5, larger than the shapes, so the rays give a mix of hits
    // and misses.
    Vec3 target = center + Vec3{u(gen), u(gen), u(gen)} * 1.5f;
    Vec3 d = (target - origin).normalized();
    auto inner = analytic(origin, d, -2e-3f), outer = analytic(origin, d, 2e-3f);
    if (inner.has_value() != outer.has_value()) continue;  // grazing: either answer is fair
    auto exact = analytic(origin, d, 0);
    ++checked;
    RaycastHit hit;
    // The far side of a shape is at most about 7.2 from the origin, so the limit of 30 cannot cut
    // off a hit.
    bool got = world().raycast(origin, d, hit, 30);
    ASSERT_EQ(got, exact.has_value()) << sc.name << " ray " << i << " from " << origin << " along " << d;
    if (!got) continue;
    ++hits;
    ASSERT_NEAR(hit.distance, exact->t, 2e-3f) << sc.name << " ray " << i;
    ASSERT_LT((hit.point - (origin + d * exact->t)).magnitude(), 3e-3f) << sc.name << " ray " << i;
    // A dot product of 0.99 allows the normal to be about 8 degrees off.
    ASSERT_GT(Vec3::dot(hit.normal, exact->normal), 0.99f) << sc.name << " ray " << i << " normal " << hit.normal;
    ASSERT_EQ(hit.collider, c);
  }
  // Guards against a loop that passes because it skipped nearly everything: at most 99 of the 2000
  // rays may be left out as grazing.
  EXPECT_GT(checked, 1900);
  EXPECT_GT(hits, 150);
}

INSTANTIATE_TEST_SUITE_P(Shapes, QueryExactness,
                         ::testing::Values(ShapeCase{"unit box", 0, {1, 1, 1}, {0, 0, 0}, 1},
                                           ShapeCase{"turned flat box", 0, {2, 0.3f, 1.2f}, {20, 35, -10}, 1},
                                           ShapeCase{"sphere", 1, {0.8f, 0, 0}, {0, 0, 0}, 1},
                                           ShapeCase{"upright capsule", 2, {0.4f, 2, 0}, {0, 0, 0}, 1},
                                           ShapeCase{"turned x capsule", 2, {0.3f, 1.6f, 0}, {0, 30, 45}, 0}),
                         [](const auto& info) {
                           // googletest accepts only letters, digits and underscores in these
                           // names: "turned x capsule" becomes "turned_x_capsule".
                           std::string s = info.param.name;
                           for (auto& ch : s)
                             if (ch == ' ') ch = '_';
                           return s;
                         });

TEST_F(Queries, BoxesOnABodyAreExactToo) {
  // Compound children go through the same exact ray test.
  auto* b = box("Crate", {0, 0, 5}, {1, 2, 1});
  body(b)->useGravity = false;
  auto* lid = create("Lid", &b->object());
  lid->setLocalPosition({0, 1.25f, 0});
  lid->addComponent<BoxCollider>()->size = {1, 0.5f, 1};
  world().syncTransforms();
  // The crate's front face is at z = 4.5. x = 0.45 is only 0.05 inside its side and y = 0.9 only
  // 0.1 inside its top, where a box with rounded edges would be hit later than 4.5.
  for (float y : {-0.9f, 0.0f, 0.9f}) {
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0.45f, y, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << y;
    EXPECT_EQ(hit.collider, b);
  }
  RaycastHit hit;
  // The crate ends at y = 1 and the lid spans 1 to 1.5, so this ray can meet only the lid.
  ASSERT_TRUE(world().raycast({0.45f, 1.45f, 0}, {0, 0, 1}, hit));
  // A hit on a compound child names the child's own object, while rigidBody is the body on the
  // parent.
  EXPECT_EQ(hit.object(), lid);
  EXPECT_EQ(hit.rigidBody, b->object().getComponent<RigidBody>());
}

// ---- rules ---------------------------------------------------------------------

TEST_F(Queries, LayerMaskAndTriggerPolicy) {
  auto* wall = box("Wall", {0, 0, 10});
  wall->object().setLayer(13);
  auto* zone = box("Zone", {0, 0, 5});
  zone->isTrigger = true;
  world().syncTransforms();
  // The zone stays on layer 0 and is met first, at 4.5; the wall on layer 13 follows at 9.5. With
  // only layer 0 and triggers ignored, the zone passes the mask but fails the policy, so nothing
  // is left.
  struct Case {
    uint32_t mask;
    QueryTriggers triggers;
    const char* first;  // null: nothing
    int count;
  } cases[] = {
      {kAllLayers, QueryTriggers::Collide, "Zone", 2},
      {kAllLayers, QueryTriggers::Ignore, "Wall", 1},
      {layerBit(13), QueryTriggers::Collide, "Wall", 1},
      {layerBit(0), QueryTriggers::Ignore, nullptr, 0},
      {~layerBit(13), QueryTriggers::Collide, "Zone", 1},
      {0, QueryTriggers::Collide, nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = world().raycast({0, 0, 0}, {0, 0, 1}, hit, INFINITY, c.mask, c.triggers);
    ASSERT_EQ(got, c.first != nullptr) << "mask " << c.mask;
    if (got) {
      EXPECT_EQ(hit.object()->name(), c.first) << "mask " << c.mask;
    }
    EXPECT_EQ(int(world().raycastAll({0, 0, 0}, {0, 0, 1}, INFINITY, c.mask, c.triggers).size()), c.count)
        << "mask " << c.mask;
    // A sphere of radius 0.2 on the same line meets the same two boxes, so one count serves both
    // queries.
    EXPECT_EQ(int(world().sphereCastAll({0, 0, 0}, 0.2f, {0, 0, 1}, INFINITY, c.mask, c.triggers).size()), c.count)
        << "mask " << c.mask;
  }
}

TEST_F(Queries, ACollidersContainingTheOriginIsNotReported) {
  // The ray leaves these three shapes at z = 1, 3 and 4. None of those exits may be reported as a
  // hit, neither in the full list nor as the nearest.
  box("Around", {0, 0, 0}, {2, 2, 2});
  sphere("Ball", {0, 0, 0}, 3);
  capsule("Pill", {0, 0, 0}, 4, 10);
  box("Beyond", {0, 0, 8});
  auto all = world().raycastAll({0, 0, 0}, {0, 0, 1});
  // An assertion rather than an expectation, because the next lines read element 0.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].object()->name(), "Beyond");
  EXPECT_NEAR(all[0].distance, 7.5f, 1e-3f);
  RaycastHit hit;
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object()->name(), "Beyond");
  // A sphere cast that starts overlapping a collider passes it by as well.
  auto swept = world().sphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1});
  ASSERT_EQ(swept.size(), 1u);
  EXPECT_EQ(swept[0].object()->name(), "Beyond");
}

TEST_F(Queries, AllHitsAreSortedNearestFirstOnePerCollider) {
  // Created far to near, so creation order is not the answer.
  for (int i = 5; i >= 1; --i) box("Box" + std::to_string(i), {0, 0, float(i) * 3}, {1, 1, 0.5f});
  // A mesh with two parallel quads across the ray: two triangle hits, one collider.
  auto* m = create("Mesh")->addComponent<MeshCollider>();
  // Puts the mesh's quads at z = 7.5 and 8.5, between the front faces of Box2 at 5.75 and Box3 at
  // 8.75.
  m->object().setPosition({0, 0, 7.5f});
  m->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  // The first quad is wound to face the origin and the second to face away. The ray crosses each
  // one on the diagonal its two triangles share, so more than one triangle may answer, yet the
  // mesh must be listed once, at its nearest hit.
  m->indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};
  // The vertices and indices were assigned after the component was added; switching the object off
  // and on sets the collider up again with them.
  m->object().setActive(false);
  m->object().setActive(true);
  auto all = world().raycastAll({0, 0, 0}, {0, 0, 1}, 30);
  std::vector<std::string> names;
  for (auto& h : all) names.push_back(h.object()->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Box1", "Box2", "Mesh", "Box3", "Box4", "Box5"}));
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].distance, all[i].distance);
  EXPECT_NEAR(all[2].distance, 7.5f, 1e-3f);
  // Which of the two triangles on the diagonal wins is not fixed, so the test only asks for a
  // valid index.
  EXPECT_GE(all[2].triangleIndex, 0);
}

TEST_F(Queries, EqualDistancesKeepCreationOrder) {
  box("First", {0, 0, 5});
  box("Second", {0, 0, 5});
  // Both boxes are hit at exactly 4.5, so distance alone cannot order them. Repeating the query
  // checks that the tie is broken the same way each time.
  for (int run = 0; run < 3; ++run) {
    auto all = world().raycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].object()->name(), "First");
    EXPECT_EQ(all[1].object()->name(), "Second");
  }
}

TEST_F(Queries, DegenerateInputsGiveNoHits) {
  box("Box", {0, 0, 5});
  RaycastHit hit;
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, hit, 0));
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, hit, -3));
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, hit, 4.4f));  // stops short
  EXPECT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, hit, 4.6f));
  EXPECT_TRUE(world().raycastAll({0, 0, 0}, {0, 0, 0}).empty());
  EXPECT_FALSE(world().sphereCast({0, 0, 0}, 0.3f, {0, 0, 0}, hit));
  EXPECT_FALSE(world().linecast({0, 0, 1}, {0, 0, 1}));
  // NaN needs its own rejection: comparisons such as length <= 0 are false for it, so a plain
  // range check would let it through.
  EXPECT_FALSE(world().raycast({NAN, 0, 0}, {0, 0, 1}, hit));
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, hit, NAN));
  // Not normalised directions are fine; distances stay in metres.
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 10}, hit));
  // The face is 4.5 away; a distance counted in multiples of the given direction would come out as
  // 0.45.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(Queries, ColliderAddedOrMovedThisFrameIsQueryableAtOnce) {
  auto* b = box("Box", {0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, hit));
  b->object().setPosition({0, 0, 9});
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  // Moved through a parent.
  auto* parent = create("Parent");
  // Parenting must keep the box at world z = 9. Moving the parent by 2 then takes it to 11, with
  // its front face at 10.5.
  b->object().setParent(parent);
  parent->setPosition({0, 0, 2});
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 10.5f, 1e-3f);
  // Disabled, then another layer: gone from the queries at once.
  b->setEnabled(false);
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, hit));
  b->setEnabled(true);
  b->object().setLayer(5);
  EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, hit, INFINITY, ~layerBit(5)));
  // Resized in code, picked up at the next frame.
  b->size = {1, 1, 3};
  // The new depth of 3 moves the front face to 11 - 1.5 = 9.5. Unlike a move, a change of size is
  // only expected to show after a step.
  step();
  ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

TEST_F(Queries, SphereCastDistancesAreWhereTheSphereTouches) {
  sphere("Ball", {0, 0, 10}, 1);
  box("Wall", {3, 0, 10}, {1, 4, 4});
  RaycastHit hit;
  // Head on: the centre travels 10 - 1 - 0.5.
  ASSERT_TRUE(world().sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
  EXPECT_EQ(hit.object()->name(), "Ball");
  EXPECT_NEAR(hit.distance, 8.5f, 2e-3f);
  EXPECT_LT((hit.point - Vec3{0, 0, 9}).magnitude(), 5e-3f);
  EXPECT_LT((hit.normal - Vec3{0, 0, -1}).magnitude(), 1e-2f);
  // Off centre by 1: touches at sqrt(1.5^2 - 1) before the sphere's centre plane.
  ASSERT_TRUE(world().sphereCast({1, 0, 0}, 0.5f, {0, 0, 1}, hit));
  // The radii add up to 1.5 and the lines are 1 apart, which gives 10 - 1.118 = 8.882.
  EXPECT_NEAR(hit.distance, 10 - std::sqrt(1.25f), 2e-3f);
  // Sideways into the wall's face at x = 2.5.
  ASSERT_TRUE(world().sphereCast({0, 0, 10}, 0.5f, {1, 0, 0}, hit, INFINITY, kAllLayers, QueryTriggers::Collide));
  EXPECT_EQ(hit.object()->name(), "Wall");  // the ball contains the start: not reported
  EXPECT_NEAR(hit.distance, 2.0f, 2e-3f);
  auto all = world().sphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 20);
  // The sweep reaches x = 0.5 and the wall begins at 2.5, so only the ball is found.
  ASSERT_EQ(all.size(), 1u);
}

TEST_F(Queries, LinecastOverlapAndCapsuleChecks) {
  box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto* ball = sphere("Ball", {3, 1, 0}, 0.5f);
  auto* zone = box("Zone", {-3, 1, 0});
  zone->isTrigger = true;
  world().syncTransforms();
  RaycastHit hit;
  EXPECT_TRUE(world().linecast({3, 3, 0}, {3, 0.2f, 0}, hit));
  EXPECT_EQ(hit.collider, ball);
  EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
  // Stops 0.5 above the floor and passes between the ball and the zone.
  EXPECT_FALSE(world().linecast({0, 3, 0}, {0, 0.5f, 0}));

  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> n;
    for (auto* c : cs) n.push_back(c->object().name());
    return n;
  };
  // The floor is 1 away and the other two are 2.5 away. The list is expected in creation order.
  EXPECT_EQ(names(world().overlapSphere({0, 1, 0}, 3)), (std::vector<std::string>{"Floor", "Ball", "Zone"}));
  EXPECT_EQ(names(world().overlapSphere({0, 1, 0}, 3, kAllLayers, QueryTriggers::Ignore)),
            (std::vector<std::string>{"Floor", "Ball"}));
  // The ball's surface is 0.5 from this point, so a radius of 0.4 misses it and 0.55 reaches it.
  EXPECT_EQ(names(world().overlapSphere({3, 2, 0}, 0.4f)), (std::vector<std::string>{}));
  EXPECT_EQ(names(world().overlapSphere({3, 2, 0}, 0.55f)), (std::vector<std::string>{"Ball"}));

  EXPECT_TRUE(world().checkCapsule({3, 1.2f, -2}, {3, 1.2f, 2}, 0.3f));
  EXPECT_FALSE(world().checkCapsule({0, 1, -2}, {0, 1, 2}, 0.3f));
  // The last argument leaves one collider out. The ball was the only thing this capsule touched,
  // so the answer turns to false.
  EXPECT_FALSE(world().checkCapsule({3, 1.2f, -2}, {3, 1.2f, 2}, 0.3f, kAllLayers, QueryTriggers::Collide, ball));
  EXPECT_TRUE(world().checkSphere({0, 0.2f, 0}, 0.3f));
  // Leaves a gap of 0.01 above the floor, whose top is at y = 0.
  EXPECT_FALSE(world().checkSphere({0, 0.31f, 0}, 0.3f));
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

// Between two queries of one frame only the moved objects are resynced:
// the one that moved among many, children through their parent, and a
// kinematic body's compound child, must all be seen where they are now.
TEST_F(Queries, AMoveAmongManyCollidersIsSeenByTheNextQueryOfTheFrame) {
  std::vector<BoxCollider*> row;
  // The boxes are 1 wide and 2 apart, so row[50] is centred on x = 100 and a ray there misses its
  // neighbours, which end at 98.5 and start again at 101.5.
  for (int i = 0; i < 200; ++i) row.push_back(box("Box" + std::to_string(i), {float(i) * 2, 0, 10}));
  BoxCollider* holder = box("Holder", {0, 20, 10});
  BoxCollider* held = box("Held", {0, 30, 10});
  held->object().setParent(&holder->object());
  BoxCollider* carried = box("Carried", {0, 40, 10});
  body(carried)->isKinematic = true;
  step();
  RaycastHit hit;
  ASSERT_TRUE(world().raycast({100, 0, 0}, {0, 0, 1}, hit));  // first query of the frame
  EXPECT_EQ(hit.collider, row[50]);

  row[50]->object().setPosition({100, 0, 5});
  // Only the parent is moved; the held box must follow it from x = 0 to x = 6. The rays at x = 0
  // further down check that nothing stayed behind.
  holder->object().translate({6, 0, 0});
  carried->object().translate({8, 0, 0});
  ASSERT_TRUE(world().raycast({100, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, row[50]);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_TRUE(world().raycast({6, 30, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, held);
  EXPECT_FALSE(world().raycast({0, 30, 0}, {0, 0, 1}, 30));
  EXPECT_TRUE(world().raycast({8, 40, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider, carried);
  EXPECT_FALSE(world().raycast({0, 40, 0}, {0, 0, 1}, 30));

  // Moved away again in the same frame: the old place is empty.
  row[50]->object().setPosition({100, 50, 10});
  EXPECT_FALSE(world().raycast({100, 0, 0}, {0, 0, 1}, 30));
}

}  // namespace
}  // namespace eng::test
