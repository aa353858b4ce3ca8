// How movement feels: ramps walked down without leaving the ground, stairs
// that do not jolt the camera, jump buffering and ledge grace, mantling,
// ladders (foot, top, letting go), water, prone height, air control, the
// head bob's rhythm, carrying and turning platforms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/PlayerMotor.h"
#include "player/SmoothMouseLook.h"

namespace game::test {
namespace {

using namespace eng;

// Drives a scripted player through small physics scenes and checks how the motor, the camera and
// the collider answer. build() makes a world with a player rig in it; a test then adds boxes and
// tagged trigger volumes, schedules input on the rig's script in absolute times, steps the world
// and reads the motor's state. The rig's pointers belong to the current world, so a test that
// builds again inside a loop starts from nothing. Thresholds leave some room, because the state is
// sampled once per frame and an event rarely falls exactly on one.
struct World : eng::test::SceneFixture {};

// Each case of a table builds its own world.
class Movement : public ::testing::Test {
 protected:
  // Replaces the whole world, so objects from an earlier build() must not be used afterwards. It
  // has to run before rt(), step() or now(), which go through `world`. The five frames let the new
  // rig settle before a test reads from it.
  void build(bool floor = true) {
    world = std::make_unique<World>();
    rig = buildRig(rt(), {.floor = floor});
    step(5);
  }
  Runtime& rt() { return world->rt(); }
  void step(int frames = 1) { world->step(frames); }
  void simulate(double seconds) { world->simulate(seconds); }
  // The clock the input script is written in: presses, holds and axis windows are scheduled at
  // times read from here, not at times relative to the test's start.
  double now() { return rt().time().unscaledTime(); }
  Vec3 feet() { return rig.motor->feetPosition(); }
  // Static box of `size` centred at `centre`, turned by `pitch` degrees
  // about x (positive tips its +z end down).
  SceneObject* box(const std::string& name, Vec3 centre, Vec3 size, float pitch = 0) {
    SceneObject* o = addBox(rt(), name, centre, size);
    o->setRotation(Quat::euler(pitch, 0, 0));
    return o;
  }
  void trigger(const std::string& name, Vec3 centre, Vec3 size, const std::string& tag) {
    // The tag is what sets one volume apart from another; the tests below use "Ladder" and
    // "Water".
    addBox(rt(), name, centre, size, tag)->getComponent<BoxCollider>()->isTrigger = true;
  }
  std::unique_ptr<World> world;
  PlayerRig rig;
};

// ---- ground ----------------------------------------------------------------

TEST_F(Movement, WalkingAndSprintingDownRampsStaysOnTheGroundAndJumps) {
  struct Case {
    float degrees;
    bool sprint;
  };
  for (Case c : {Case{10, false}, Case{10, true}, Case{20, false}, Case{20, true}, Case{30, false}, Case{30, true}}) {
    SCOPED_TRACE(::testing::Message() << c.degrees << " degrees, " << (c.sprint ? "sprinting" : "walking"));
    // Built without a floor, so the ramp is the only ground near the player. The catch box lies
    // below the low end of even the steepest ramp, which is about 20 * sin(30) = 10 m down.
    build(false);
    box("Ramp", {0, 0, 0}, {6, 0.5f, 40}, c.degrees);
    box("Catch", {0, -30, 0}, {100, 1, 100});
    step();
    Quat tilt = Quat::euler(c.degrees, 0, 0);
    // The start is given in the ramp's own frame: 15 m towards the high end and 0.3 m along the
    // normal. The ramp is 0.5 m thick, so its surface is at 0.25 and the feet begin 0.05 m above
    // it at every angle.
    rig.motor->Teleport(tilt * Vec3{0, 0.3f, -15}, 0);
    simulate(0.5);
    ASSERT_TRUE(rig.motor->grounded);
    rig.script->setAxis(InputAxis::MoveY, now(), 2.0, 1);
    if (c.sprint) rig.script->hold(InputButton::Sprint, now(), 2.0);
    simulate(0.4);  // up to speed
    EXPECT_EQ(rig.motor->sprintActive, c.sprint);
    int airborne = 0;
    float startZ = feet().z;
    for (int i = 0; i < 50; ++i) {
      step();
      // A single frame off the ground counts, so a player who skips down the slope in tiny hops
      // fails even if each hop ends at once.
      if (!rig.motor->grounded) ++airborne;
    }
    EXPECT_EQ(airborne, 0);
    // Measured along z only, so on the steeper ramps the same distance covered counts for less.
    EXPECT_GT(feet().z - startZ, c.sprint ? 4.5f : 2.5f) << "kept its speed";
    // One millisecond ahead puts the press inside the next frame instead of on the moment that has
    // just been simulated.
    rig.script->tap(InputButton::Jump, now() + 0.001);
    step(2);
    EXPECT_TRUE(rig.motor->jumping) << "the jump was accepted";
  }
}

TEST_F(Movement, StairsRaiseTheCameraSmoothly) {
  for (float rise : {0.2f, 0.3f}) {
    SCOPED_TRACE(::testing::Message() << rise << " m steps");
    build();
    rig.iron->bobAmount = 0;  // the rhythm of the steps is not what is measured
    for (int i = 0; i < 8; ++i) {
      float h = rise * float(i + 1);
      // The front face of step i is at z = 2 + 0.5 * i and its top at rise * (i + 1), so the boxes
      // overlap into a flight with 0.5 m treads. Eight steps of 0.2 m end at 1.6 m, and 7.5 rises
      // (1.5 m) can only be passed on the last one.
      box("Step", {0, h * 0.5f, 2 + 0.5f * float(i) + 2}, {4, h, 4});  // each 0.5 m deeper than the last
    }
    step();
    rig.script->setAxis(InputAxis::MoveY, now(), 3.0, 1);
    float lastCam = rig.camera->position().y, lastFeet = feet().y;
    float worstCam = 0, worstFeet = 0;
    for (int i = 0; i < 150; ++i) {
      step();
      float cam = rig.camera->position().y, f = feet().y;
      // The camera is judged by its largest change in either direction, the feet only by their
      // largest rise. With 0.2 m steps the feet must jump more than 0.09 m in one frame while the
      // camera stays below 0.055 m, which shows that the smoothing happens between the two.
      worstCam = std::max(worstCam, std::fabs(cam - lastCam));
      worstFeet = std::max(worstFeet, f - lastFeet);
      lastCam = cam;
      lastFeet = f;
    }
    EXPECT_GT(feet().y, rise * 7.5f) << "climbed the whole flight";
    EXPECT_GT(worstFeet, rise * 0.45f) << "the feet did go up a step at a time";
    EXPECT_LT(worstCam, 0.055f) << "the camera did not";
  }
}

TEST_F(Movement, AJumpPressedJustBeforeLandingOrJustAfterALedgeStillJumps) {
  build();
  // Buffering: a press this long before the feet touch down.
  struct Case {
    double beforeLanding;
    bool jumps;
  };
  for (Case c : {Case{0.05, true}, Case{0.13, true}, Case{0.25, false}}) {
    SCOPED_TRACE(::testing::Message() << "pressed " << c.beforeLanding << " s before landing");
    rig.motor->Teleport({0, 1.5f, 0}, 0);
    // Find when it lands from this height.
    double fallTime = std::sqrt(2 * (1.5 - rig.capsule->skinWidth) / rig.motor->gravity);
    rig.script->clear();
    rig.script->tap(InputButton::Jump, now() + fallTime - c.beforeLanding);
    // Stops just after touchdown, while a buffered jump is still under way; the longer run that
    // follows brings the player down again before the next case.
    simulate(fallTime + 0.05);
    EXPECT_EQ(rig.motor->jumping, c.jumps);
    simulate(1.5);
    ASSERT_TRUE(rig.motor->grounded);
  }

  // Grace: off the edge of a 2 m high block, a press this long after.
  addBox(rt(), "Block", {0, 1, 5}, {4, 2, 4});
  step();
  // Here beforeLanding holds the seconds after leaving the ledge. The block ends at z = 7 and the
  // player starts at 6.5, so half a metre of walking reaches the edge.
  for (Case c : {Case{0.06, true}, Case{0.2, false}}) {
    SCOPED_TRACE(::testing::Message() << "pressed " << c.beforeLanding << " s after walking off");
    rig.motor->Teleport({0, 2.05f, 6.5f}, 0);
    rig.script->clear();
    simulate(0.4);
    ASSERT_TRUE(rig.motor->grounded);
    rig.script->setAxis(InputAxis::MoveY, now(), 1.5, 1);
    // Stays at -1 if the player never leaves the block within 90 frames, which the assertion below
    // turns into a clear failure instead of a press scheduled at a meaningless time.
    double left = -1;
    for (int i = 0; i < 90 && left < 0; ++i) {
      step();
      if (!rig.motor->grounded) left = now();
    }
    ASSERT_GT(left, 0);
    rig.script->tap(InputButton::Jump, left + c.beforeLanding);
    simulate(c.beforeLanding + 0.03);
    EXPECT_EQ(rig.motor->jumping, c.jumps);
    simulate(1.5);
  }
}

TEST_F(Movement, JumpHeightIsWhatTheSettingSaysAndHigherCratesAreMantled) {
  build();
  rig.script->tap(InputButton::Jump, now() + 0.01);
  float top = 0;
  for (int i = 0; i < 60; ++i) {
    step();
    // The peak is sampled once per frame and can fall between two samples, hence the tolerance in
    // the check below.
    top = std::max(top, feet().y);
  }
  EXPECT_NEAR(top, rig.motor->jumpHeight, 0.06f);

  struct Case {
    float height;
    bool climbed;
  };
  for (Case c : {Case{1.0f, true}, Case{1.2f, true}, Case{1.5f, true}, Case{2.2f, false}}) {
    SCOPED_TRACE(::testing::Message() << c.height << " m crate");
    // The crate's near face is at z = 0.9 whatever its height, so the run-up is the same in each
    // case and only the height decides.
    SceneObject* crate = addBox(rt(), "Crate", {0, c.height * 0.5f, 1.9f}, {1.2f, c.height, 2});
    rig.motor->Teleport({0, 0, 0}, 0);
    step();
    rig.script->clear();
    rig.script->setAxis(InputAxis::MoveY, now(), 0.5, 1);
    rig.script->hold(InputButton::Jump, now() + 0.1, 0.3);
    simulate(1.5);
    EXPECT_EQ(feet().y > c.height - 0.05f, c.climbed) << "feet at " << feet().y;
    // The crate goes and the player is moved to z = -3 before the next one appears, since a player
    // left on top would be standing inside the taller crate.
    rt().destroy(crate);
    rig.script->clear();
    rig.motor->Teleport({0, 0, -3}, 0);
    simulate(0.3);
  }
}

TEST_F(Movement, ReleasingTheKeysInTheAirKeepsTheSprintsSpeed) {
  build();
  rig.script->setAxis(InputAxis::MoveY, now(), 1.0, 1);
  rig.script->hold(InputButton::Sprint, now(), 1.0);
  simulate(0.9);
  // Drops the rest of the scripted run, so that the keys are up from the same moment the jump is
  // pressed.
  rig.script->clear();
  rig.script->tap(InputButton::Jump, now() + 0.001);
  step(3);  // off the ground, keys up
  ASSERT_TRUE(rig.motor->jumping);
  float speed = Vec3{rig.motor->velocity.x, 0, rig.motor->velocity.z}.magnitude();
  simulate(0.3);
  ASSERT_FALSE(rig.motor->grounded);
  float later = Vec3{rig.motor->velocity.x, 0, rig.motor->velocity.z}.magnitude();
  EXPECT_NEAR(later, speed, 0.3f);
  // Without this check the test would also pass for a player who only ever walked and kept that
  // speed.
  EXPECT_GT(speed, rig.motor->walkSpeed);
}

TEST_F(Movement, JumpOrSprintFromALowStanceOnlyStandsUp) {
  build();
  rig.script->tap(InputButton::Prone, now() + 0.01);
  simulate(0.6);
  ASSERT_TRUE(rig.motor->prone);
  rig.script->tap(InputButton::Jump, now() + 0.01);
  simulate(0.3);
  EXPECT_FALSE(rig.motor->prone);
  EXPECT_FALSE(rig.motor->jumping) << "that press stood the player up";
  EXPECT_LT(feet().y, 0.05f);

  // Crouch is held for 2 s and the last check comes 0.8 s in, so it is still down when sprint has
  // to win over it.
  rig.script->hold(InputButton::Crouch, now(), 2.0);
  simulate(0.3);
  ASSERT_TRUE(rig.motor->crouched);
  rig.script->setAxis(InputAxis::MoveY, now(), 1.0, 1);
  rig.script->hold(InputButton::Sprint, now(), 1.0);
  simulate(0.5);
  EXPECT_FALSE(rig.motor->crouched) << "sprint stands up although crouch is still held";
  EXPECT_TRUE(rig.motor->sprintActive);
}

TEST_F(Movement, ProneKeepsTheFeetOnTheFloor) {
  build();
  float standing = feet().y;
  rig.script->tap(InputButton::Prone, now() + 0.01);
  simulate(0.8);
  ASSERT_TRUE(rig.motor->prone);
  EXPECT_NEAR(feet().y, standing, 0.01f);
  // The capsule is checked apart from the reported feet: it changes height with the stance, and
  // its lower end must stay where it was.
  EXPECT_NEAR(rig.capsule->bounds().min.y, standing, 0.01f) << "the capsule does not reach into the floor";
  rig.script->tap(InputButton::Prone, now() + 0.01);
  simulate(0.8);
  EXPECT_FALSE(rig.motor->prone);
  EXPECT_NEAR(feet().y, standing, 0.01f) << "standing up does not drop the player";
}

// ---- ladders -----------------------------------------------------------------

class Ladder : public Movement {
 protected:
  void SetUp() override {
    build();
    // A 3 m high platform beyond z = 1, its ladder on the face towards the player.
    addBox(rt(), "Platform", {0, 1.5f, 3}, {4, 3, 4});
    // The volume spans y = 0 to 4 and z = 0.55 to 1.05. It reaches 1 m above the platform's top,
    // so a climber is still inside it when the feet come level with the edge.
    trigger("Ladder", {0, 2, 0.8f}, {1, 4, 0.5f}, "Ladder");
    step();
  }
};

TEST_F(Ladder, BackingAwayAtTheFootWalksOffIt) {
  rig.motor->Teleport({0, 0, 0.3f}, 0);
  rig.script->setAxis(InputAxis::MoveY, now(), 0.6, 1);
  simulate(0.6);
  ASSERT_TRUE(rig.motor->climbing);
  // Starts as the forward push runs out, so the player first has to come back down what was
  // climbed and then walk off at the foot with the same key held.
  rig.script->setAxis(InputAxis::MoveY, now(), 2.0, -1);
  simulate(2.0);
  EXPECT_FALSE(rig.motor->climbing);
  EXPECT_LT(feet().z, -1.0f) << "walked back from the ladder";
  EXPECT_GT(feet().y, -0.02f) << "not pushed into the floor";
}

TEST_F(Ladder, ClimbingToTheTopStepsOffOntoThePlatform) {
  rig.motor->Teleport({0, 0, 0.3f}, 0);
  rig.script->setAxis(InputAxis::MoveY, now(), 3.0, 1);
  simulate(1.8);
  EXPECT_FALSE(rig.motor->climbing);
  EXPECT_TRUE(rig.motor->grounded);
  EXPECT_NEAR(feet().y, 3, 0.1f);
  EXPECT_GT(feet().z, 1.2f) << "standing on the platform";
}

TEST_F(Ladder, WalkingPastItSidewaysDoesNotTakeIt) {
  // Yaw 90 faces +x, and z = 0.55 is the near face of the volume, so the body brushes through the
  // ladder on its way past.
  rig.motor->Teleport({-1.5f, 0, 0.55f}, 90);
  rig.script->setAxis(InputAxis::MoveY, now(), 1.0, 1);
  bool climbed = false;
  while (now() < rig.script->endTime()) {
    step();
    // Gathered over all frames, because a short grab that lets go again would not show at the end.
    climbed |= rig.motor->climbing;
  }
  EXPECT_FALSE(climbed);
  EXPECT_GT(feet().x, 1.0f) << "walked on past it";
}

TEST_F(Ladder, AfterJumpingOffItCanBeTakenAgain) {
  rig.motor->Teleport({0, 0, 0.3f}, 0);
  rig.script->setAxis(InputAxis::MoveY, now(), 0.5, 1);
  simulate(0.5);
  ASSERT_TRUE(rig.motor->climbing);
  rig.script->tap(InputButton::Jump, now() + 0.01);
  simulate(0.1);
  EXPECT_FALSE(rig.motor->climbing);
  // No axis is active here: the first push ended after 0.5 s. Only the new push below may bring
  // the player back onto the ladder.
  simulate(0.6);
  EXPECT_FALSE(rig.motor->climbing) << "not caught again while falling away";
  rig.script->setAxis(InputAxis::MoveY, now(), 1.0, 1);
  simulate(1.0);
  EXPECT_TRUE(rig.motor->climbing) << "pushing at it again takes it";
}

// ---- water -------------------------------------------------------------------------

TEST_F(Movement, CrouchingInWaterOfAnyDepthSettlesWithoutFlipping) {
  for (float depth : {0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.6f}) {
    SCOPED_TRACE(::testing::Message() << depth << " m of water");
    build();
    trigger("Pool", {0, depth * 0.5f, 0}, {8, depth, 8}, "Water");
    step();
    rig.script->hold(InputButton::Crouch, now(), 4.0);
    simulate(1.5);
    int flips = 0;
    bool last = rig.motor->swimming;
    for (int i = 0; i < 120; ++i) {
      step();
      // A crouch that lowers the body into swimming, which then raises it out again, would show up
      // as repeated changes. The first 1.5 s are left out, as one change while settling is
      // allowed.
      if (rig.motor->swimming != last) ++flips;
      last = rig.motor->swimming;
    }
    EXPECT_EQ(flips, 0);
    // The depth of the water alone decides, measured against swimDepth; the crouched height must
    // not shift the limit.
    EXPECT_EQ(rig.motor->swimming, depth > rig.motor->swimDepth);
  }
}

TEST_F(Movement, APoolWithVerticalEdgesCanBeLeftAndFloatsWithoutInput) {
  build(false);
  // A 2 m deep pool sunk into a deck, its water 0.3 m below the deck.
  addBox(rt(), "Pool floor", {0, -2.5f, 0}, {6, 1, 6});
  // This side is 12 m deep, from z = 3 to 15, so that the player who swims north and climbs out
  // has deck to walk on for the rest of the 4 s.
  addBox(rt(), "Deck north", {0, -1, 9}, {20, 2, 12});
  addBox(rt(), "Deck south", {0, -1, -6}, {20, 2, 6});
  addBox(rt(), "Deck east", {6, -1, 0}, {6, 2, 6});
  addBox(rt(), "Deck west", {-6, -1, 0}, {6, 2, 6});
  trigger("Water", {0, -1.15f, 0}, {6, 1.7f, 6}, "Water");
  step();
  rig.motor->Teleport({0, -2, 0}, 0);  // on the bottom, head under
  simulate(0.2);
  ASSERT_TRUE(rig.motor->swimming);
  simulate(4.0);  // no input at all
  EXPECT_FALSE(rig.motor->holdingBreath) << "floated up to the surface";
  rig.script->setAxis(InputAxis::MoveY, now(), 4.0, 1);
  simulate(4.0);
  EXPECT_FALSE(rig.motor->swimming);
  EXPECT_GT(feet().y, -0.05f) << "out on the deck";
  EXPECT_GT(feet().z, 3.0f);
}

// ---- view ----------------------------------------------------------------------------

TEST_F(Movement, OneStepIsOneBobAndTheBobDoesNotSinkTheView) {
  build();
  rig.script->setAxis(InputAxis::MoveY, now(), 3.0, 1);
  simulate(0.5);
  std::vector<float> ys, xs;
  float startZ = feet().z;
  for (int i = 0; i < 120; ++i) {
    step();
    ys.push_back(rig.iron->camBobOffset.y);
    xs.push_back(rig.iron->camBobOffset.x);
  }
  float walked = feet().z - startZ;
  // Counts dips below zero. The comparison is strict on the left and not on the right, so a flat
  // bottom counts once: in -1, -2, -2, -1 the first -2 matches and the second does not.
  auto lows = [](const std::vector<float>& v) {
    int n = 0;
    for (size_t i = 1; i + 1 < v.size(); ++i)
      if (v[i] < v[i - 1] && v[i] <= v[i + 1] && v[i] < 0) ++n;
    return n;
  };
  // The expected count comes from the distance walked, so it holds at any walking speed. The
  // window can open and close in the middle of a step, which the tolerances allow for.
  float steps = walked / rig.motor->stepLength;
  EXPECT_NEAR(float(lows(ys)), steps, 1.5f) << "one dip of the head per step";
  EXPECT_NEAR(float(lows(xs)), steps * 0.5f, 1.0f) << "side to side over two steps";
  float mean = 0;
  for (float y : ys) mean += y / float(ys.size());
  // A bob that only dips, such as -|sin|, would pass the count above but average about -0.64 of
  // its amplitude; the view has to swing evenly about its rest height.
  EXPECT_NEAR(mean, 0, rig.iron->bobAmount * 0.1f);
}

TEST_F(Movement, LandingDipsTheCameraAndItComesBack) {
  build();
  rig.iron->bobAmount = 0;
  rig.motor->Teleport({0, 2, 0}, 0);
  float lowest = 0;
  for (int i = 0; i < 90; ++i) {
    step();
    // Follows the motor's own offset rather than the camera's height, which also changes with the
    // 2 m fall.
    lowest = std::min(lowest, rig.motor->camOffsetY);
  }
  EXPECT_LT(lowest, -0.05f);
  EXPECT_NEAR(rig.motor->camOffsetY, 0, 0.005f);
}

// ---- carrying and platforms ----------------------------------------------------------

TEST_F(Movement, ACarriedObjectDoesNotPushItsCarrier) {
  build();
  SceneObject* crate = addBox(rt(), "Box", {0, 0.3f, 1}, {0.5f, 0.5f, 0.5f});
  auto* body = crate->addComponent<RigidBody>();
  body->mass = 5;
  step();
  ASSERT_TRUE(rig.motor->PickUpObject(body));
  auto* c = crate->getComponent<BoxCollider>();
  EXPECT_TRUE(physics(rt()).collisionIgnored(rig.capsule, c));
  // Dropping must undo the ignored pair, or the player could go on walking through the crate.
  rig.motor->DropObject(false);
  EXPECT_FALSE(physics(rt()).collisionIgnored(rig.capsule, c));
}

TEST_F(Movement, ATurningPlatformTurnsThePlayer) {
  build();
  SceneObject* disc = addBox(rt(), "Turntable", {0, 0.1f, 0}, {4, 0.2f, 4});
  disc->addComponent<RigidBody>()->isKinematic = true;
  rig.motor->Teleport({1, 0.2f, 0}, 0);
  simulate(0.3);
  for (int i = 0; i < 61; ++i) {
    // The angle is computed from the frame number, not added up, so the last frame lands on
    // exactly 90 degrees.
    disc->setRotation(Quat::euler(0, 90.0f * float(i + 1) / 61, 0));
    step();
  }
  // The look's stored yaw has to turn together with the body. A quarter turn about y also takes
  // the player from (1, 0) to (0, -1) in x and z, which the last check confirms.
  EXPECT_NEAR(rig.look->inputX, 90, 3);
  EXPECT_NEAR(rig.player->forward().x, 1, 0.05f);
  EXPECT_NEAR(feet().z, -1, 0.15f) << "carried round the centre";
}

}  // namespace
}  // namespace game::test
