// Movement on the character controller: sprinting, stances and headroom,
// leaning, falls, water, ladders and moving platforms.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/PlayerMotor.h"

namespace game::test {
namespace {

using namespace eng;

// The five steps let the player settle on the rig's floor, so distances and falls are measured
// from rest.
class Motor : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    rig = buildRig(rt());
    step(5);
  }
  double now() { return rt().time().unscaledTime(); }
  Vec3 feet() { return rig.motor->feetPosition(); }
  PlayerRig rig;
};

TEST_F(Motor, WalksAndSprintsOnlyForward) {
  // Script entries run out, so each phase schedules its input again from the current time.
  rig.script->setAxis(InputAxis::MoveY, now(), 1.0, 1);
  simulate(1.0);
  float walked = feet().z;
  // A little less than a second at full walking speed, as the player starts from rest.
  EXPECT_NEAR(walked, rig.motor->walkSpeed * 0.85f, 0.8f);
  EXPECT_TRUE(rig.motor->grounded);

  rig.script->setAxis(InputAxis::MoveY, now(), 1.0, 1);
  rig.script->hold(InputButton::Sprint, now(), 1.0);
  simulate(0.5);
  EXPECT_TRUE(rig.motor->sprintActive);
  simulate(0.5);
  // Measured from where the walk ended, so only the sprinting second counts.
  EXPECT_GT(feet().z - walked, rig.motor->walkSpeed * 1.2f);

  rig.script->setAxis(InputAxis::MoveX, now(), 0.5, 1);  // sideways: no sprint
  rig.script->hold(InputButton::Sprint, now(), 0.5);
  simulate(0.3);
  EXPECT_FALSE(rig.motor->sprintActive);
}

TEST_F(Motor, CrouchesUnderABarAndStandsOnlyWithRoom) {
  // addBox takes the centre and the full size: the bar spans y 1.2 to 1.4 and z -1.5 to 1.5. Feet
  // beyond z 1.6 are therefore past its edge, where standing up becomes possible.
  addBox(rt(), "Bar", {0, 1.2f + 0.1f, 0}, {3, 0.2f, 3});  // underside at 1.2 m
  rig.script->hold(InputButton::Crouch, now(), 0.3);
  simulate(0.2);
  EXPECT_TRUE(rig.motor->crouched);
  simulate(0.5);  // crouch released under the bar
  EXPECT_TRUE(rig.motor->crouched) << "no headroom to stand";
  // The player asks the capsule for room at full standing height; while that fails, crouched stays
  // set even with the button up.
  EXPECT_FALSE(rig.capsule->canStandUp(rig.motor->standingHeight));
  rig.script->setAxis(InputAxis::MoveY, now(), 1.5, 1);
  simulate(2.0);  // walks out from under it
  EXPECT_GT(feet().z, 1.6f);
  EXPECT_FALSE(rig.motor->crouched);
  EXPECT_NEAR(rig.capsule->height, rig.motor->standingHeight, 1e-4);
}

TEST_F(Motor, ProneTogglesAndLowersTheEye) {
  rig.script->tap(InputButton::Prone, now() + 0.02);
  simulate(1.0);
  EXPECT_TRUE(rig.motor->prone);
  // The eye moves towards the prone height over time, so it is read a second after the tap.
  EXPECT_NEAR(rig.motor->midPos, rig.motor->proneCamHeight, 0.02f);
  rig.script->tap(InputButton::Prone, now() + 0.02);
  simulate(0.05);
  EXPECT_FALSE(rig.motor->prone);
  // proneRisen marks the time of getting up: it is set as soon as prone ends and clears once the
  // player has risen.
  EXPECT_TRUE(rig.motor->proneRisen);
  simulate(1.0);
  EXPECT_FALSE(rig.motor->proneRisen);
}

TEST_F(Motor, LeaningMovesTheHeadAndItsColliderButNotIntoAWall) {
  Vec3 before = rig.lean->position();
  rig.script->hold(InputButton::LeanRight, now(), 1.0);
  simulate(0.8);
  EXPECT_NEAR(rig.motor->leanAmt, 1, 1e-4);
  Vec3 moved = rig.lean->position() - before;
  EXPECT_NEAR(moved.x, rig.motor->leanDistance, 0.02f);
  // The head's collider must follow the lean exactly, or hits would be tested against a place
  // where the head no longer is.
  EXPECT_EQ(rig.motor->leanCol->bounds().center(), rig.lean->position());
  simulate(0.5);
  // The lean is held, not toggled: once the button is up the head returns to the middle.
  EXPECT_NEAR(rig.motor->leanAmt, 0, 1e-4);

  addBox(rt(), "Wall", {-0.75f, 1.5f, 0}, {0.2f, 3, 3});  // 0.65 m to the left of the head
  step();
  rig.script->hold(InputButton::LeanLeft, now(), 1.0);
  simulate(0.8);
  // A free lean reaches 1 in size, as on the right side above. Here the head does lean, but the
  // wall ends it early.
  EXPECT_LT(rig.motor->leanAmt, -0.2f);
  EXPECT_GT(rig.motor->leanAmt, -0.9f) << "the head stops short of the wall";
}

TEST_F(Motor, LongFallsHurtShortOnesDoNot) {
  // Three metres is under the damage threshold, so the health is still 100 when the longer drop
  // starts.
  rig.motor->Teleport({0, 3, 0}, 0);
  simulate(1.5);
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 100);
  rig.motor->Teleport({0, 12, 0}, 0);
  simulate(0.5);
  EXPECT_GT(rig.motor->fallingDistance, 1.0f);
  simulate(2.0);
  EXPECT_TRUE(rig.motor->grounded);
  EXPECT_FLOAT_EQ(rig.motor->fallingDistance, 0);
  // Only the part of the fall beyond the threshold counts, times the multiplier. The tolerance
  // covers the small gap between the 12 m drop and the distance the motor measures.
  EXPECT_NEAR(rig.fps->hitPoints, 100 - (12 - rig.motor->fallDamageThreshold) * rig.motor->fallDamageMultiplier, 1.5f);
}

TEST_F(Motor, SwimsInWaterAndHoldsBreathUnderIt) {
  SceneObject* water = addBox(rt(), "Pool", {0, 1, 6}, {6, 2, 6}, "Water");
  // Water must be a trigger, or the box would be solid and the player could not get in.
  water->getComponent<BoxCollider>()->isTrigger = true;
  addBox(rt(), "Pool floor", {0, -1.5f, 6}, {6, 1, 6});
  SceneObject* floor = rt().find("Floor");
  // The rig's floor would close off the pool below y 0, so it is removed and a deck is put up away
  // from the water. The step then applies the removal before the player is moved.
  rt().destroy(floor);
  addBox(rt(), "Deck", {0, -0.5f, -5}, {6, 1, 4});
  step();
  rig.motor->Teleport({0, -1, 6}, 0);  // standing on the bottom, 2 m under the surface... head under
  simulate(0.3);
  EXPECT_TRUE(rig.motor->swimming);
  EXPECT_TRUE(rig.motor->lowerGunForSwim);
  rig.script->hold(InputButton::Jump, now(), 2.0);  // swim up
  simulate(2.0);
  EXPECT_TRUE(rig.motor->swimming);
  EXPECT_FALSE(rig.motor->holdingBreath) << "the head is above the surface";
  // The water box is centred at y 1 and 2 high, so its surface is at y 2. Two seconds of swimming
  // up must not lift the eye above that plus the offset.
  EXPECT_LE(rig.motor->eyePosition().y, 2 + rig.motor->swimSurfaceOffset + 0.05f);
}

TEST_F(Motor, DrowningHurtsOnceTheBreathIsGone) {
  SceneObject* water = addBox(rt(), "Deep", {0, 2, 0}, {8, 4, 8}, "Water");
  water->getComponent<BoxCollider>()->isTrigger = true;
  // The duration is the full breath and breathLeft what remains of it, so both are cut to 0.5 s.
  // At 0.3 s there is still some left; by 1.8 s it is long gone.
  rig.motor->holdBreathDuration = 0.5f;
  rig.motor->breathLeft = 0.5f;
  step();
  simulate(0.3);
  EXPECT_TRUE(rig.motor->holdingBreath);
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 100);
  simulate(1.5);
  EXPECT_LT(rig.fps->hitPoints, 100);
}

TEST_F(Motor, ClimbsLadders) {
  SceneObject* ladder = addBox(rt(), "Ladder", {0, 3, 0.6f}, {1, 6, 0.4f}, "Ladder");
  // The ladder is a trigger the player walks into, from z 0.4 to 0.8, and the solid wall starting
  // at z 1.0 stops them from going through. Holding forward then climbs instead of walking.
  ladder->getComponent<BoxCollider>()->isTrigger = true;
  addBox(rt(), "Ladder wall", {0, 3, 1.2f}, {2, 6, 0.4f});
  step();
  rig.script->setAxis(InputAxis::MoveY, now(), 1.5, 1);
  simulate(1.5);
  EXPECT_TRUE(rig.motor->climbing);
  EXPECT_TRUE(rig.motor->lowerGunForClimb);
  EXPECT_GT(feet().y, 2.0f);
}

TEST_F(Motor, RidesAMovingPlatform) {
  SceneObject* lift = addBox(rt(), "Lift", {0, 0.1f, 0}, {3, 0.2f, 3});
  auto* body = lift->addComponent<RigidBody>();
  // A kinematic body is moved by setting its position, so the loop drives it and the player's
  // weight cannot push it.
  body->isKinematic = true;
  // Lets the player come to rest on the lift, whose top is at y 0.2, before the start position is
  // taken.
  step(10);
  float startX = feet().x;
  for (int i = 0; i < 61; ++i) {
    // 61 equal moves add up to 2 m. The player gets no input, so any travel comes from being
    // carried.
    lift->setPosition(lift->position() + Vec3{2.0f / 61, 0, 0});
    step();
  }
  EXPECT_NEAR(feet().x - startX, 2.0f, 0.25f);
}

}  // namespace
}  // namespace game::test
