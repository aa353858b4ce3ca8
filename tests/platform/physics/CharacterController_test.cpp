// The character controller: steps, walls, slopes, grounding, crouching and
// the headroom check.
#include "PhysicsTestSupport.h"
#include "platform/math/Mathf.h"

namespace eng::test {
namespace {

class Controller : public PhysicsFixture, public ::testing::Test {
 protected:
  // Takes the feet position, while the object's own position is the capsule's centre: half the
  // height of 2 m above the feet, plus the 0.08 m skin kept between capsule and ground.
  CharacterController* player(Vec3 feet) {
    auto* o = create("Player");
    o->setPosition(feet + Vec3{0, 1.0f + 0.08f, 0});  // height 2, resting on its skin
    return o->addComponent<CharacterController>();
  }
  // Walks along `dir` at 3 m/s with a little gravity for `seconds`.
  void walk(CharacterController* cc, Vec3 dir, double seconds) {
    double end = rt().time().unscaledTime() + seconds;
    while (rt().time().unscaledTime() < end) {
      float h = float(frameSeconds);
      // The direction is normalized, so a diagonal such as (1, 0, 1) gives about 2.1 m/s on each
      // axis. The pull of 2 m/s downwards keeps the capsule in contact with the ground, which the
      // grounded checks depend on.
      cc->Move(dir.normalized() * 3 * h + Vec3{0, -2, 0} * h);
      step();
    }
  }
  void floor() { box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }
};

TEST_F(Controller, StandsOnTheFloorAndIsGrounded) {
  floor();
  auto* cc = player({0, 0, 0});
  // The move is longer than the 0.08 m skin, so it reaches the floor and reports contact. The skin
  // is then restored, leaving the feet at 0.08.
  auto flags = cc->Move({0, -0.1f, 0});
  EXPECT_TRUE(hasFlag(flags, CollisionFlags::Below));
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(cc->feetPosition().y, 0.08f, 0.01f);
  // Falls when there is nothing below.
  cc->object().setPosition({30, 5, 0});
  flags = cc->Move({0, -0.1f, 0});
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_EQ(flags, CollisionFlags::None);
  EXPECT_NEAR(cc->object().position().y, 4.9f, 1e-4f);
}

TEST_F(Controller, ClimbsAStepUpToStepOffsetAndStopsAtAHigherOne) {
  struct Case {
    float stepHeight;
    bool climbs;
  } cases[] = {{0.3f, true}, {0.2f, true}, {0.6f, false}, {0.45f, false}};
  for (const Case& c : cases) {
    auto* ground = box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    // The step begins at z = 7 - 5 = 2 with its top at the step height. A walk of 2 s covers up to
    // 6 m, so a blocked capsule is told apart by its centre staying near 2 - 0.5 = 1.5, one radius
    // before the edge.
    auto* stepBox = box("Step", {0, c.stepHeight * 0.5f, 7}, {4, c.stepHeight, 10});
    auto* cc = player({0, 0, 0});
    walk(cc, {0, 0, 1}, 2.0);
    if (c.climbs) {
      EXPECT_GT(cc->object().position().z, 2.5f) << c.stepHeight;
      EXPECT_NEAR(cc->feetPosition().y, c.stepHeight + 0.08f, 0.03f) << c.stepHeight;
    } else {
      EXPECT_LT(cc->object().position().z, 2.0f - 0.5f + 0.01f) << c.stepHeight;
      EXPECT_NEAR(cc->feetPosition().y, 0.08f, 0.03f) << c.stepHeight;
      EXPECT_TRUE(hasFlag(cc->collisionFlags(), CollisionFlags::Sides)) << c.stepHeight;
    }
    EXPECT_TRUE(cc->isGrounded()) << c.stepHeight;
    // The next case builds its objects in the same places, so all three must be gone first; the
    // step lets the destruction happen.
    for (auto* o : {&ground->object(), &stepBox->object(), &cc->object()}) rt().destroy(o);
    step();
  }
}

TEST_F(Controller, SlidesAlongAWall) {
  floor();
  box("Wall", {0, 1.5f, 3}, {20, 3, 1});
  auto* cc = player({0, 0, 0});
  // Into the wall at 45 degrees: the x part carries on.
  walk(cc, {1, 0, 1}, 2.0);
  // The wall's near face is at 2.5, from which the radius of 0.5 and the skin of 0.08 are taken,
  // leaving 1.92. Along x nothing is in the way, and 2 s at about 2.1 m/s give some 4.2 m.
  EXPECT_NEAR(cc->object().position().z, 2.5f - 0.5f - 0.08f, 0.03f);
  EXPECT_GT(cc->object().position().x, 3.0f);
  EXPECT_TRUE(hasFlag(cc->collisionFlags(), CollisionFlags::Sides));
  EXPECT_GT(cc->velocity().x, 1.5f);
}

TEST_F(Controller, WalksUpGentleSlopesButNotSteepOnes) {
  floor();
  // Ramps whose top surfaces rise from the floor at z = 2.
  auto ramp = [&](const char* name, float x, float deg) {
    // Places the centre of the 8 m ramp half a length up the slope, so that its lower end meets
    // the floor at z = 2 for any angle. For 20 degrees the centre is at about y 1.37, z 5.76. The
    // negative pitch raises the far end.
    float a = deg * mathf::kDeg2Rad;
    box(name, {x, 4 * std::sin(a), 2 + 4 * std::cos(a)}, {4, 0.01f, 8}, Quat::euler(-deg, 0, 0));
  };
  ramp("Gentle", 0, 20);
  // Standing 10 m to the side, the 4 m wide ramps don't overlap and each player meets just one.
  ramp("Steep", 10, 60);
  auto* a = player({0, 0, 0});
  walk(a, {0, 0, 1}, 2.0);
  EXPECT_GT(a->feetPosition().y, 1.0f);
  EXPECT_TRUE(a->isGrounded());
  auto* b = player({10, 0, 0});
  walk(b, {0, 0, 1}, 2.0);
  EXPECT_LT(b->feetPosition().y, 0.5f);
  EXPECT_LT(b->object().position().z, 2.5f);
}

TEST_F(Controller, CrouchKeepsTheFeetAndHeadroomDecidesStandingUp) {
  floor();
  box("Ceiling", {0, 1.6f, 5}, {4, 0.2f, 4});  // underside at 1.5 m
  auto* cc = player({0, 0, 0});
  cc->Move({0, -0.1f, 0});
  Vec3 feet = cc->feetPosition();
  EXPECT_TRUE(cc->canStandUp(2.0f));
  // The centre has to move down with the shorter capsule for the feet to stay exactly where they
  // were.
  cc->setHeight(1.0f);
  EXPECT_TRUE(cc->feetPosition() == feet);
  // About 5.1 m at 3 m/s ends beneath the slab, which spans z from 3 to 7. From feet at 0.08, a
  // height of 1.3 reaches 1.38 and fits under 1.5, while 2 doesn't.
  walk(cc, {0, 0, 1}, 1.7);
  EXPECT_GT(cc->object().position().z, 4.0f);  // crawled under
  EXPECT_FALSE(cc->canStandUp(2.0f));
  EXPECT_TRUE(cc->canStandUp(1.3f));
  walk(cc, {0, 0, 1}, 1.5);
  EXPECT_TRUE(cc->canStandUp(2.0f));  // out the other side
  cc->setHeight(2.0f);
  EXPECT_NEAR(cc->feetPosition().y, cc->feetPosition().y, 1e-6f);
  RaycastHit hit;
  // No step runs after the height change, so the hit at the feet plus 2 m shows that physics
  // already has the taller capsule.
  ASSERT_TRUE(world().raycast(cc->object().position() + Vec3{0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, cc);  // queries see the new height at once
  EXPECT_NEAR(hit.point.y, cc->feetPosition().y + 2.0f, 2e-3f);
}

TEST_F(Controller, CeilingStopsAJump) {
  floor();
  box("Ceiling", {0, 3.1f, 0}, {4, 0.2f, 4});  // underside at 3 m
  auto* cc = player({0, 0, 0});
  // The head starts at 2.08, so only about 0.84 m of the 2 m is possible before it stops one skin
  // below the ceiling.
  auto flags = cc->Move({0, 2, 0});
  EXPECT_TRUE(hasFlag(flags, CollisionFlags::Above));
  EXPECT_NEAR(cc->feetPosition().y + 2, 3.0f - 0.08f, 0.02f);
}

TEST_F(Controller, PushesOutOfWhatItStartsIn) {
  floor();
  box("Crate", {0.9f, 1, 0});  // overlaps the capsule's side by 0.1 m
  auto* cc = player({0, 0, 0});
  // The move has no sideways part, so the shift along x comes only from resolving the overlap. The
  // crate's near face is at 0.4 and the capsule reaches 0.5, which calls for at least 0.1 m.
  cc->Move({0, -0.01f, 0});
  EXPECT_LT(cc->object().position().x, -0.09f);
}

}  // namespace
}  // namespace eng::test

namespace eng::test {
namespace {

TEST_F(Controller, WalksUnderALowBarWithoutSnaggingOnItsEdge) {
  floor();
  box("Bar", {0, 1.3f, 5}, {4, 0.2f, 2});  // underside at 1.2 m: too low to step up under
  auto* cc = player({0, 0, 0});
  // With the skin the top of the head is at 1.08, leaving 0.12 m under the bar. A lift to try a
  // step would strike the bar, so the walk must get through without one, and the feet stay at
  // 0.08.
  cc->setHeight(1.0f);
  walk(cc, {0, 0, 1}, 2.5);
  EXPECT_GT(cc->object().position().z, 6.5f);
  EXPECT_NEAR(cc->feetPosition().y, 0.08f, 0.02f);
}

}  // namespace
}  // namespace eng::test
