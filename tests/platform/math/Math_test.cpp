/*
 * Pins down the sign conventions, wrapping, clamping and tolerances of the vector, quaternion,
 * colour and scalar helpers with inputs whose answers can be worked out by hand. Angles are in
 * degrees. Many vectors are compared through expectNear and many rotations through the
 * quaternion's own equality, while exact equality is used where, for instance, a step has to land
 * on its target. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/Color4.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

using namespace eng;

namespace {
// The tolerance applies to each component, so two accepted vectors may lie up to about 1.7 * eps
// apart.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Coordinates, PositiveYawTurnsForwardTowardsRight) {
  expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
  // Positive pitch looks down (x right, y up, z forward).
  expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), Vec3::down());
  // Positive roll turns +x towards +y.
  expectNear(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
}

TEST(Coordinates, EulerAppliesZThenXThenY) {
  Quat q = Quat::euler(30, 40, 50);
  // A product acts on a vector from right to left, so the roll about forward comes first and the
  // yaw about up last. Three different angles make a swapped order give a different rotation.
  Quat manual = Quat::angleAxis(40, Vec3::up()) * Quat::angleAxis(30, Vec3::right()) *
                Quat::angleAxis(50, Vec3::forward());
  EXPECT_TRUE(q == manual);
}

TEST(Coordinates, EulerRoundTrips) {
  struct Case {
    Vec3 e;
  } cases[] = {{{10, 20, 30}}, {{0, 270, 0}}, {{300, 45, 10}}, {{89, 10, 0}}, {{0, 0, 359}}};
  for (auto& c : cases) {
    Vec3 back = Quat::euler(c.e).eulerAngles();
    // Rotations are compared instead of angle triples because two triples can mean the same turn:
    // (300, 45, 10) equals (240, 225, 190).
    EXPECT_TRUE(Quat::euler(back) == Quat::euler(c.e)) << c.e << " -> " << back;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
  expectNear(Quat::euler(10, 20, 30).eulerAngles(), {10, 20, 30}, 1e-3f);
}

TEST(Quat, LookRotationFacesTheDirectionAndKeepsUp) {
  Quat q = Quat::lookRotation({1, 0, 1});
  expectNear(q * Vec3::forward(), Vec3(1, 0, 1).normalized());
  EXPECT_NEAR((q * Vec3::up()).y, 1.0f, 1e-5f);
  // Degenerate directions still give a usable rotation.
  EXPECT_TRUE(Quat::lookRotation(Vec3::zero()) == Quat::identity());
  // Looking straight up leaves the roll undetermined, so the facing alone is checked.
  expectNear(Quat::lookRotation(Vec3::up()) * Vec3::forward(), Vec3::up());
  expectNear(Quat::lookRotation(Vec3::down()) * Vec3::forward(), Vec3::down());
}

TEST(Quat, SlerpAndRotateTowards) {
  Quat a = Quat::identity(), b = Quat::euler(0, 90, 0);
  EXPECT_NEAR(Quat::angle(a, Quat::slerp(a, b, 0.5f)), 45.0f, 1e-3f);
  EXPECT_TRUE(Quat::slerp(a, b, 2.0f) == b);  // clamped
  EXPECT_NEAR(Quat::angle(a, Quat::rotateTowards(a, b, 30)), 30.0f, 1e-3f);
  EXPECT_TRUE(Quat::rotateTowards(a, b, 200) == b);
}

TEST(Mathf, AnglesWrapTheShortWay) {
  struct Case {
    // The result is the signed short way: 10 to 350 is -20, not 340, and -720 to 30 is 750 less
    // two turns. An exact half turn comes out as +180.
    float from, to, delta;
  } cases[] = {{0, 90, 90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 540, 180}, {-720, 30, 30}};
  for (auto& c : cases) EXPECT_NEAR(mathf::deltaAngle(c.from, c.to), c.delta, 1e-4f) << c.from << " -> " << c.to;
  // The result is not wrapped: 350 + 20 * 0.5 gives 360, not 0.
  EXPECT_NEAR(mathf::lerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
  EXPECT_NEAR(mathf::angleLerpTowards(350, 10, 5, 0.1f), 360.0f, 1e-4f);  // clamp(5 * 0.1) = 0.5
}

TEST(Mathf, MoveTowardsStopsExactlyAtTheTarget) {
  EXPECT_EQ(mathf::moveTowards(0, 1, 0.3f), 0.3f);
  EXPECT_EQ(mathf::moveTowards(0.9f, 1, 0.3f), 1.0f);
  EXPECT_EQ(mathf::moveTowards(1, -1, 0.5f), 0.5f);
  // The target is 5 away and the step is 10, so the result is the target itself, exactly.
  Vec3 v = Vec3::moveTowards({0, 0, 0}, {3, 4, 0}, 10);
  EXPECT_EQ(v.x, 3.0f);
  EXPECT_EQ(v.y, 4.0f);
  expectNear(Vec3::moveTowards({0, 0, 0}, {3, 4, 0}, 1), {0.6f, 0.8f, 0});
}

TEST(Mathf, LerpTowardsClampsTheRate) {
  // The blend factor is rate times time, clamped to 0..1: 0.5 here, then 5 cut to 1, then -0.5
  // raised to 0.
  EXPECT_FLOAT_EQ(mathf::lerpTowards(0, 10, 5, 0.1f), 5.0f);
  EXPECT_FLOAT_EQ(mathf::lerpTowards(0, 10, 50, 0.1f), 10.0f);
  EXPECT_FLOAT_EQ(mathf::lerpTowards(0, 10, -5, 0.1f), 0.0f);
  EXPECT_FLOAT_EQ(mathf::lerp(0, 10, 1.5f), 10.0f);
}

TEST(Mathf, SmoothDampConvergesWithoutOvershootAndClampsTime) {
  // smoothDamp keeps its velocity in v between calls, so the same variable has to be passed every
  // frame. 600 frames of 1/60 s are 10 s, over 30 smoothing times.
  float v = 0, x = 0;
  for (int i = 0; i < 600; ++i) {
    x = mathf::smoothDamp(x, 10, v, 0.3f, 1.0f / 60);
    EXPECT_LE(x, 10.0f);
  }
  EXPECT_NEAR(x, 10.0f, 1e-3f);
  // A smoothing time of 0 behaves as 1e-4 s: it arrives, it does not divide by zero.
  float v2 = 0;
  float y = mathf::smoothDamp(0, 1, v2, 0, 1.0f / 60);
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_NEAR(y, 1.0f, 1e-3f);
  Vec3 vel;
  Vec3 p = Vec3::smoothDamp({0, 0, 0}, {1, 2, 3}, vel, 0, 1.0f / 60);
  expectNear(p, {1, 2, 3}, 1e-3f);
}

TEST(Mathf, RoundsHalfToEven) {
  struct Case {
    float in;
    int out;
  } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}};
  for (auto& c : cases) EXPECT_EQ(mathf::roundToInt(c.in), c.out) << c.in;
}

TEST(Color4, EqualWithinTheSquaredTolerance) {
  EXPECT_TRUE(Color4(1, 0, 0, 1) == Color4(1, 0, 0, 1));
  EXPECT_TRUE(Color4(1, 0, 0, 1) == Color4(1 - 5e-6f, 0, 0, 1));  // 2.5e-11 < 1e-10
  EXPECT_FALSE(Color4(1, 0, 0, 1) == Color4(1 - 2e-5f, 0, 0, 1));  // 4e-10
  EXPECT_TRUE(Color4::lerp(Color4::black(), Color4::white(), 0.5f) == Color4(0.5f, 0.5f, 0.5f, 1));
}

TEST(Vec3, NormalizeAnglesAndProjections) {
  // A zero vector has no direction, and normalizing it must give zero and not NaN.
  EXPECT_EQ(Vec3(0, 0, 0).normalized(), Vec3::zero());
  EXPECT_NEAR(Vec3::angle({1, 0, 0}, {0, 1, 0}), 90.0f, 1e-4f);
  // Forward to right is positive about up, the same sense as positive yaw.
  EXPECT_NEAR(Vec3::signedAngle(Vec3::forward(), Vec3::right(), Vec3::up()), 90.0f, 1e-4f);
  expectNear(Vec3::projectOnPlane({1, 1, 0}, Vec3::up()), {1, 0, 0});
  expectNear(Vec3::slerp(Vec3::forward(), Vec3::right(), 0.5f), Vec3(1, 0, 1).normalized());
}
