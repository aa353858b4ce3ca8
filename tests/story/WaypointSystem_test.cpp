// The straight-line waypoint mover, as a component of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "StoryTest.h"
#include "platform/scene/SceneObject.h"
#include "story/WaypointSystem.h"

using namespace eng;
using namespace game;

namespace {

class Mover : public ::testing::Test, public test::SceneFixture {
 protected:
  Mover() : SceneFixture(1, 0.02) {}  // 50 frames per second
  // The mover is placed on the first point, so a route starts with its first waypoint already
  // reached. An empty list leaves it at the origin.
  WaypointSystem* makeRoute(std::vector<Vec3> points) {
    auto* obj = create("Lift");
    auto* m = obj->addComponent<WaypointSystem>();
    for (size_t i = 0; i < points.size(); ++i) {
      auto* w = create("WP" + std::to_string(i));
      w->setPosition(points[i]);
      m->waypoints.push_back(w);
    }
    obj->setPosition(points.empty() ? Vec3::zero() : points[0]);
    return m;
  }
  // Seconds until `obj` first comes within 0.1 m of `p`, or -1.
  double arrival(SceneObject& obj, Vec3 p, double limit) {
    // `limit` and the result are readings of the scene's clock, not spans from the call.
    // Successive calls therefore give running totals, such as 2 s, 4 s and 8 s for one lap.
    while (rt().time().now() < limit) {
      step();
      if (Vec3::distance(obj.position(), p) < 0.1f) return rt().time().now();
    }
    return -1;
  }
};

TEST_F(Mover, LoopsThreeFourMetreLegsAtTwoMetresPerSecond) {
  auto* m = makeRoute({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}});
  auto& obj = m->object();
  // 4 m at 2 m/s take 2 s. Counting as arrived 0.1 m early saves up to 0.05 s, and a frame adds up
  // to 0.02 s, hence the tolerance.
  EXPECT_NEAR(arrival(obj, {4, 0, 0}, 10), 2.0, 0.06);
  EXPECT_NEAR(arrival(obj, {8, 0, 0}, 10), 4.0, 0.06);
  simulate(0.5);
  EXPECT_LT(obj.position().x, 8 - 0.5f) << "heads back to the first waypoint";
  EXPECT_NEAR(arrival(obj, {0, 0, 0}, 20), 8.0, 0.1);
}

TEST_F(Mover, PatrolOnceStopsAtTheLastAndNewSpeedRestartsIt) {
  auto* m = makeRoute({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}});
  m->PatrolOnce = true;
  simulate(6);
  EXPECT_EQ(m->speed, 0);
  EXPECT_LT(Vec3::distance(m->object().position(), {8, 0, 0}), 0.1f);
  // One NewSpeed is enough, although the mover still stands at the last
  // waypoint: it heads for the first and stops again only on its next lap.
  m->NewSpeed(2);
  // One second at 2 m/s leads from x = 8 to about 6. The full lap back and out again is 16 m, or 8
  // s, so the next 12 s are ample.
  simulate(1);
  EXPECT_EQ(m->speed, 2);
  EXPECT_LT(m->object().position().x, 6.5f);
  simulate(12);
  EXPECT_EQ(m->speed, 0);
  EXPECT_LT(Vec3::distance(m->object().position(), {8, 0, 0}), 0.1f);
}

TEST_F(Mover, WithoutSpeedOrWaypointsOnlyTheLookAtTurns) {
  for (bool empty : {false, true}) {
    test::SceneFixture f(1, 0.02);
    auto* obj = f.create("Prop");
    auto* m = obj->addComponent<WaypointSystem>();
    auto* w = f.create("WP");
    // The waypoint lies behind the prop and off to no side, so moving or turning towards it could
    // not pass for the expected result.
    w->setPosition({0, 0, -5});
    if (!empty) m->waypoints.push_back(w);
    m->speed = empty ? 2 : 0;
    auto* target = f.create("Target");
    target->setPosition({5, 3, 0});
    m->ObjectToLookAt = target;
    f.simulate(3);
    EXPECT_EQ(obj->position(), Vec3::zero()) << (empty ? "empty route" : "speed 0");
    Vec3 fwd = obj->forward();
    // Flattened, the direction to (5, 3, 0) is (1, 0, 0); with height kept, x would be about 0.86
    // and y about 0.51.
    EXPECT_NEAR(fwd.x, 1, 1e-3) << "turned to the target, height ignored";
    EXPECT_NEAR(fwd.y, 0, 1e-3);
  }
}

TEST_F(Mover, MissingWaypointsAndATargetOverheadAreSkipped) {
  auto* m = makeRoute({{0, 0, 0}, {4, 0, 0}});
  // The route becomes first point, unset entry, second point, which puts the gap at index 1.
  m->waypoints.insert(m->waypoints.begin() + 1, Ref<SceneObject>());
  auto* above = create("Above");
  above->setPosition({0, 10, 0});
  m->ObjectToLookAt = above;
  step(2);
  EXPECT_TRUE(test::logHas(log(), "waypoint 1 is not set"));
  EXPECT_NEAR(arrival(m->object(), {4, 0, 0}, 5), 2.0, 0.1) << "went on to the next set waypoint";
  // Without its height, the direction to a target straight above has no length. Normalising that
  // could yield NaN, which this would catch.
  EXPECT_TRUE(std::isfinite(m->object().rotation().w));
}

}  // namespace
