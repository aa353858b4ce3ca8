// The inverse-kinematics kit on known chains: the aim solver's reach,
// tolerance, clamp and pole; the limb solver's reach, bend side, weights.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/animation/IKSolvers.h"
#include "platform/scene/SceneObject.h"

using namespace eng;

namespace {
struct IK : ::testing::Test, test::SceneFixture {
  // A spine of three bones up +y, each 0.3 m, with a gun 0.4 m in front of
  // the top pointing +z.
  SceneObject *b0, *b1, *b2, *gun;
  void spine() {
    b0 = create("Spine");
    b1 = create("Chest", b0);
    b1->setLocalPosition({0, 0.3f, 0});
    b2 = create("Neck", b1);
    b2->setLocalPosition({0, 0.3f, 0});
    gun = create("Gun", b2);
    gun->setLocalPosition({0.2f, 0, 0.4f});
  }
  std::vector<AimBone> chain(float w0 = 1, float w1 = 1, float w2 = 1) { return {{b0, w0}, {b1, w1}, {b2, w2}}; }
  // An arm along +x: shoulder at 0, elbow at 1, hand at 2.
  SceneObject *s, *e, *h;
  void arm() {
    s = create("UpperArm");
    e = create("LowerArm", s);
    e->setLocalPosition({1, 0, 0});
    h = create("Hand", e);
    h->setLocalPosition({1, 0, 0});
  }
};
}  // namespace

TEST_F(IK, TheAimSolverTurnsTheChainUntilTheAxisPointsAtTheTarget) {
  spine();
  Vec3 target{3, 1, 4};
  AimSettings s;
  s.clampWeight = 0;
  s.maxIterations = 10;
  EXPECT_GT(aimError(*gun, s.axis, target), 30);
  solveAim(chain(0.05f, 0.1f, 0.4f), *gun, target, nullptr, s);
  EXPECT_LT(aimError(*gun, s.axis, target), 1.0f) << "an offset muzzle still ends on the target";
  EXPECT_GT(Quat::angle(Quat::identity(), b0->localRotation()), 0.5f) << "every weighted bone took a share";

  // With a tolerance it stops as soon as it is within it.
  spine();
  s.tolerance = 5;
  s.maxIterations = 50;
  int used = solveAim(chain(0.3f, 0.3f, 0.3f), *gun, target, nullptr, s);
  EXPECT_LE(aimError(*gun, s.axis, target), 5.0f);
  EXPECT_LT(used, 50);
}

TEST_F(IK, TheClampWeightKeepsTheAimNearWhereTheAnimationPointedIt) {
  struct Case {
    float clamp, maxTurn;
  } cases[] = {{1, 0.01f}, {0.5f, 90.5f}, {0.75f, 45.5f}};
  Vec3 behind{0, 0.6f, -5};
  for (auto& c : cases) {
    spine();
    AimSettings s;
    s.clampWeight = c.clamp;
    s.clampSmoothing = 0;
    s.maxIterations = 20;
    Vec3 before = gun->forward();
    solveAim(chain(), *gun, behind, nullptr, s);
    EXPECT_LE(Vec3::angle(before, gun->forward()), c.maxTurn) << "clamp " << c.clamp;
    if (c.clamp < 1) {
      EXPECT_GT(Vec3::angle(before, gun->forward()), c.maxTurn - 5) << "clamp " << c.clamp;
    }
  }
  // Inside the clamp's cone nothing is held back.
  spine();
  AimSettings s;
  s.clampWeight = 0.5f;
  s.maxIterations = 10;
  solveAim(chain(), *gun, {1, 0.6f, 5}, nullptr, s);
  EXPECT_LT(aimError(*gun, s.axis, {1, 0.6f, 5}), 1.0f);
}

TEST_F(IK, ThePoleTwistsTheLastBoneAboutTheAim) {
  spine();
  AimSettings s;
  s.clampWeight = 0;
  s.poleWeight = 1;
  Vec3 pole{5, 0.6f, 0.4f};  // to the right of the gun
  solveAim(chain(), *gun, {0.2f, 0.6f, 5}, &pole, s);
  Vec3 up = gun->rotation() * s.poleAxis;
  EXPECT_GT(Vec3::dot(up, Vec3::right()), 0.95f) << up;
  EXPECT_LT(aimError(*gun, s.axis, {0.2f, 0.6f, 5}), 1.0f) << "the twist keeps the aim";
}

TEST_F(IK, TheLimbSolverPutsTheHandOnTheTargetBendingTowardsTheGoal) {
  struct Case {
    Vec3 target;
    Vec3 goal;
    float weight;
    Vec3 hand;
  } cases[] = {
      {{1, 1, 0}, {0, 0, 1}, 1, {1, 1, 0}},
      {{1.2f, 0, 0.5f}, {0, 1, 0}, 1, {1.2f, 0, 0.5f}},
      {{5, 0, 0}, {0, 1, 0}, 1, {2, 0, 0}},           // out of reach: straight towards it
      {{0, 0, 4}, {0, 1, 0}, 1, {0, 0, 2}},
      {{1, 1, 0}, {0, 0, 1}, 0, {2, 0, 0}},           // weight 0: untouched
  };
  for (auto& c : cases) {
    arm();
    solveTwoBone(*s, *e, *h, c.target, nullptr, &c.goal, c.weight, 0);
    EXPECT_LT(Vec3::distance(h->position(), c.hand), 2e-3f) << "target " << c.target << " got " << h->position();
    EXPECT_NEAR(Vec3::distance(s->position(), e->position()), 1, 1e-4f) << "bones keep their length";
    if (c.weight > 0 && Vec3::distance(c.target, {}) < 1.99f) {
      EXPECT_GT(Vec3::dot(e->position() - s->position(), c.goal), 0.05f) << "the elbow bends towards the goal";
    }
  }
  // Half the position weight: the hand goes part of the way, and the
  // rotation weight turns it.
  arm();
  Quat turned = Quat::euler(0, 90, 0);
  solveTwoBone(*s, *e, *h, {1, 1, 0}, &turned, nullptr, 0.5f, 1);
  EXPECT_LT(Vec3::distance(h->position(), {1.5f, 0.5f, 0}), 2e-3f);
  EXPECT_LT(Quat::angle(h->rotation(), turned), 0.01f);
}

TEST_F(IK, TheSolverComponentsRestWithoutATarget) {
  arm();
  auto* limb = create("Solver")->addComponent<LimbSolver>();
  limb->bone1 = s;
  limb->bone2 = e;
  limb->bone3 = h;
  step();
  EXPECT_EQ(h->position(), Vec3(2, 0, 0));
  SceneObject* t = create("Target");
  t->setPosition({0, 2, 0});
  limb->target = t;
  step();
  EXPECT_LT(Vec3::distance(h->position(), {0, 2, 0}), 2e-3f);
  // A target switched off (a weapon put away) is no target either.
  t->setActive(false);
  s->setLocalRotation(Quat::identity());
  e->setLocalRotation(Quat::identity());
  step();
  EXPECT_EQ(h->position(), Vec3(2, 0, 0));
}
