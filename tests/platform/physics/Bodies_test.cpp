// Rigid bodies: force modes, freezes, kinematic and dynamic switching,
// compound bodies, write-back of poses, sleeping, the fixed step.
#include "PhysicsTestSupport.h"

namespace eng::test {
namespace {

class Bodies : public PhysicsFixture, public ::testing::Test {
 protected:
  // Leaves out gravity and angular drag so that the velocities read in a test come from the forces
  // and spins it applies.
  RigidBody* floatingBall(float mass = 2) {
    auto* b = body(sphere("Ball", {0, 10, 0}, 0.5f), mass);
    b->useGravity = false;
    b->angularDrag = 0;
    return b;
  }
};

TEST_F(Bodies, EachForceModeChangesVelocityByItsRule) {
  struct Case {
    ForceMode mode;
    bool atOnce;     // velocity changes before the step
    float expected;  // dv along x after one step, for (4, 0, 0) on 2 kg
  };
  // The two continuous modes scale with the step, the other two don't. With a step of 0.02 s, for
  // example, the table would read 0.04, 0.08, 2 and 4 m/s. Only Force and Impulse divide by the
  // mass.
  const float h = dt();
  const Case cases[] = {{ForceMode::Force, false, 4.0f / 2.0f * h},
                        {ForceMode::Acceleration, false, 4.0f * h},
                        {ForceMode::Impulse, true, 4.0f / 2.0f},
                        {ForceMode::VelocityChange, true, 4.0f}};
  for (const Case& c : cases) {
    auto* b = floatingBall(2);
    b->AddForce({4, 0, 0}, c.mode);
    if (c.atOnce) {
      EXPECT_NEAR(b->velocity().x, c.expected, 1e-5f) << int(c.mode);
    }
    step();
    EXPECT_NEAR(b->velocity().x, c.expected, 1e-4f) << int(c.mode);
    EXPECT_NEAR(b->velocity().y, 0, 1e-6f);
    // A continuous force lasts one step only.
    step();
    EXPECT_NEAR(b->velocity().x, c.expected, 1e-4f) << int(c.mode);
    // Every case puts its ball at the same point, so the old one has to be gone first. Destruction
    // takes effect during the step that follows.
    rt().destroy(&b->object());
    step();
  }
}

TEST_F(Bodies, ForceAtPositionAndTorquesTurnTheBody) {
  auto* b = floatingBall(1);
  // The point is 1 m along x from the centre, so an impulse along z gives a torque about y: (1, 0,
  // 0) x (0, 0, 1) = (0, -1, 0). The full impulse also goes into linear velocity, 1 m/s for 1 kg.
  // The point lies outside the 0.5 m ball, which makes no difference.
  b->AddForceAtPosition({0, 0, 1}, b->object().position() + Vec3{1, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(b->velocity().z, 1, 1e-4f);
  EXPECT_GT(std::fabs(b->angularVelocity().y), 0.1f);
  auto* c = body(sphere("Other", {5, 10, 0}), 1);
  c->useGravity = false;
  // No step runs between this turn and the torque, so the body has to use the object's new
  // rotation straight away.
  c->object().setEulerAngles({0, 90, 0});
  // Local x of an object turned by 90 degrees of yaw is world -z.
  c->AddRelativeTorque({1, 0, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(c->angularVelocity().z, -1, 1e-4f);
  EXPECT_NEAR(c->angularVelocity().x, 0, 1e-4f);
}

TEST_F(Bodies, SpinIsLimitedByMaxAngularVelocity) {
  auto* b = floatingBall();
  // The limit applies when the value is set: 100 rad/s reads back as 7, the default, without a
  // step.
  b->setAngularVelocity({0, 100, 0});
  EXPECT_NEAR(b->angularVelocity().magnitude(), 7, 1e-3f);
  // Changing the field is enough to raise the limit. The large torque below then ends at 50, not
  // at the earlier 7.
  b->maxAngularVelocity = 50;
  b->AddTorque({0, 1000, 0}, ForceMode::VelocityChange);
  step();
  EXPECT_NEAR(b->angularVelocity().magnitude(), 50, 1e-2f);
}

TEST_F(Bodies, FreezesHoldAndCanBeLiftedAtRunTime) {
  auto* b = body(sphere("Ball", {0, 10, 0}), 1);
  b->constraints = kFreezePositionY | kFreezeRotation;
  // The freeze is already in place, so the y part of this velocity is dropped at once while x is
  // kept. At 1 m/s the ball then drifts 0.5 m in the half second.
  b->setVelocity({1, 5, 0});
  EXPECT_NEAR(b->velocity().y, 0, 1e-6f);
  b->AddTorque({3, 3, 3}, ForceMode::Impulse);
  simulate(0.5);
  EXPECT_NEAR(b->object().position().y, 10, 1e-5f);
  EXPECT_NEAR(b->object().position().x, 0.5f, 0.05f);
  EXPECT_TRUE(b->object().rotation() == Quat::identity());
  EXPECT_NEAR(b->angularVelocity().magnitude(), 0, 1e-5f);
  // Lifted: gravity takes it.
  b->setFrozen(kFreezePositionY, false);
  simulate(0.5);
  // Half a second of free fall covers about 1.2 m, from 10 down to 8.8.
  EXPECT_LT(b->object().position().y, 9.0f);
  // Every axis of the six, one at a time.
  for (int axis = 0; axis < 3; ++axis) {
    auto* c = body(sphere("Axis" + std::to_string(axis), {float(axis) * 3 + 10, 10, 0}), 1);
    c->useGravity = false;
    // Shifting works because the X, Y and Z flags are consecutive bits, for positions and for
    // rotations alike. The balls stand 3 m apart so that they don't touch.
    c->constraints = kFreezePositionX << axis;
    c->setVelocity({1, 1, 1});
    c->constraints |= kFreezeRotationX << axis;
    c->setAngularVelocity({1, 1, 1});
    step();
    EXPECT_NEAR(c->velocity()[axis], 0, 1e-6f) << axis;
    EXPECT_NEAR(c->angularVelocity()[axis], 0, 1e-6f) << axis;
    // The neighbouring axis keeps its 1 m/s, so a freeze doesn't spill over. The modulo wraps z
    // round to x.
    EXPECT_NEAR(c->velocity()[(axis + 1) % 3], 1, 1e-4f) << axis;
  }
}

TEST_F(Bodies, FallsUnderGravityAndFollowsTheTimeScale) {
  auto* b = body(sphere("Ball", {0, 100, 0}), 1);
  simulate(1.0);
  EXPECT_NEAR(b->velocity().y, -9.81f, 0.25f);
  EXPECT_NEAR(b->object().position().y, 100 - 4.9f, 0.3f);
  // Bullet time: half the simulated time in the same real time.
  rt().time().setTimeScale(0.5f);
  // The ball is already falling, so the checks from here on compare the change in speed against
  // this start. Half a second of simulated time adds about -4.9 m/s.
  float v0 = b->velocity().y;
  simulate(1.0);
  EXPECT_NEAR(b->velocity().y - v0, -9.81f * 0.5f, 0.25f);
  // Time scale 0: no steps at all.
  rt().time().setTimeScale(0);
  Vec3 p = b->object().position();
  simulate(0.5);
  // Exact equality is right here: with no step run, nothing may touch the pose.
  EXPECT_TRUE(b->object().position() == p);
  // A shorter fixed step still falls at the same rate.
  rt().time().setTimeScale(1);
  rt().time().setFixedDeltaTime(0.005f);
  // Half a second now takes 100 short steps, and the gain must still be about -4.9 m/s. Gravity is
  // thus scaled by the step length and not applied as a fixed amount per step.
  v0 = b->velocity().y;
  simulate(0.5);
  EXPECT_NEAR(b->velocity().y - v0, -9.81f * 0.5f, 0.2f);
  b->useGravity = false;
  v0 = b->velocity().y;
  // Switching gravity off in mid-fall stops the acceleration but keeps the speed already gained.
  simulate(0.2);
  EXPECT_NEAR(b->velocity().y, v0, 1e-4f);
}

TEST_F(Bodies, KinematicAndDynamicSwitchBothWays) {
  auto* b = body(box("Crate", {0, 10, 0}), 1);
  b->isKinematic = true;
  simulate(0.5);
  EXPECT_NEAR(b->object().position().y, 10, 1e-5f);
  b->AddForce({0, 100, 0}, ForceMode::Impulse);  // ignored
  EXPECT_NEAR(b->velocity().y, 0, 1e-6f);
  // Moved by code while kinematic: stays where it is put.
  b->object().setPosition({2, 8, 0});
  simulate(0.2);
  EXPECT_TRUE(b->object().position() == (Vec3{2, 8, 0}));
  // Back to dynamic, the crate must start falling by itself from where it was put: about 1.2 m in
  // half a second, from 8 to 6.8.
  b->isKinematic = false;
  simulate(0.5);
  EXPECT_LT(b->object().position().y, 7.0f);
  EXPECT_LT(b->velocity().y, -3.0f);
  // Set while the crate moves at several metres per second. That motion must not carry on, so y
  // stays where it was read.
  b->isKinematic = true;
  float y = b->object().position().y;
  simulate(0.5);
  EXPECT_NEAR(b->object().position().y, y, 1e-5f);
}

TEST_F(Bodies, KinematicPlatformCarriesADynamicBox) {
  auto* platform = body(box("Platform", {0, 0, 0}, {4, 0.5f, 4}), 1);
  platform->isKinematic = true;
  // The platform's top is at 0.25 and the crate's half height is 0.5, so it rests at 0.75.
  // Starting at 0.76 lets it drop 1 cm and settle.
  auto* crate = body(box("Crate", {0, 0.76f, 0}), 1);
  simulate(0.5);  // settle
  float rest = crate->object().position().y;
  EXPECT_NEAR(rest, 0.75f, 0.03f);
  // Moves the platform at 1 m/s in small targets, one per fixed step, so one second raises it by 1
  // m and the crate has to follow. `body` is used without a check, so it must be assigned before
  // the next step runs.
  struct Lift : SceneComponent {
    RigidBody* body = nullptr;
    void fixedUpdate() override { body->MovePosition(body->position() + Vec3{0, 1, 0} * time().deltaTime()); }
  };
  auto* lift = platform->object().addComponent<Lift>();
  lift->body = platform;
  simulate(1.0);
  EXPECT_NEAR(platform->object().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(crate->object().position().y, rest + 1.0f, 0.08f);
}

TEST_F(Bodies, ChildCollidersFormOneCompoundBody) {
  box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto* root = create("Body");
  root->setPosition({0, 3, 0});
  auto* rb = root->addComponent<RigidBody>();
  // The leg has no body of its own and joins the nearest one above it. Its box is added after the
  // body exists and must be attached without a step in between.
  auto* leg = create("Leg", root);
  leg->setLocalPosition({0, -1, 0});
  auto* legBox = leg->addComponent<BoxCollider>();
  EXPECT_EQ(legBox->attachedRigidBody(), rb);
  EXPECT_FALSE(legBox->isStatic());
  simulate(2.0);
  // The leg's box (1 m) stands on the floor, the body object 1 m above it.
  EXPECT_NEAR(leg->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(root->position().y, 1.5f, 0.03f);
  // The root has no collider, so the centre of mass is that of the leg's box, 1 m below the body
  // object.
  EXPECT_NEAR(rb->worldCenterOfMass().y, 0.5f, 0.03f);
  // Without the body, the box is static where it is.
  rb->setEnabled(false);
  EXPECT_TRUE(legBox->isStatic());
  EXPECT_EQ(legBox->attachedRigidBody(), nullptr);
  // The ray comes from above and meets the leg's box, whose top is near 1, before the floor at 0.
  // The box must remain in the world as a collider that belongs to no body.
  RaycastHit hit;
  ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, legBox);
  EXPECT_EQ(hit.rigidBody, nullptr);
}

TEST_F(Bodies, NestedBodiesWriteBackParentsFirst) {
  auto* parent = body(sphere("Parent", {0, 10, 0}), 1);
  auto* childObj = create("Child", &parent->object());
  childObj->setLocalPosition({3, 0, 0});
  auto* child = body(childObj->addComponent<SphereCollider>(), 1);
  child->useGravity = false;
  // Moving a parent object moves its children too. Writing the parent's pose first and the child's
  // world pose second undoes that shift; in the reverse order the child would sink with its parent
  // by about 4.9 m.
  simulate(1.0);
  // The parent falls; the child floats where it was, whatever its parent did.
  EXPECT_LT(parent->object().position().y, 6.0f);
  EXPECT_NEAR(childObj->position().y, 10, 1e-3f);
  EXPECT_NEAR(childObj->position().x, 3, 1e-3f);
}

TEST_F(Bodies, RestingBodiesSleepAndWake) {
  box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto* b = body(box("Crate", {0, 0.5f, 0}), 1);
  simulate(3.0);
  EXPECT_TRUE(b->isSleeping());
  // Waking, sleeping and the impulse below all show in isSleeping() without a step.
  b->wakeUp();
  EXPECT_FALSE(b->isSleeping());
  b->sleep();
  EXPECT_TRUE(b->isSleeping());
  b->AddForce({0, 5, 0}, ForceMode::Impulse);
  EXPECT_FALSE(b->isSleeping());
}

TEST_F(Bodies, BadFieldValuesAreLoggedAndReplaced) {
  auto* b = floatingBall();
  b->mass = -3;
  // The bad mass is noticed when it is used, not when the field is written. With 1 kg in its place
  // the impulse of 2 gives exactly 2 m/s.
  b->AddForce({2, 0, 0}, ForceMode::Impulse);
  EXPECT_TRUE(log().contains("RigidBody on \"Ball\": mass -3 is not positive; 1 kg is used")) << log().dump();
  EXPECT_NEAR(b->velocity().x, 2, 1e-4f);  // 1 kg
  // One NaN component rejects the whole force, so it never reaches the velocity, where it would
  // spread to the position.
  b->AddForce({NAN, 0, 0});
  EXPECT_TRUE(log().contains("RigidBody on \"Ball\": force (NaN, 0, 0) is not finite; ignored")) << log().dump();
  EXPECT_NEAR(b->velocity().x, 2, 1e-4f);
}

TEST_F(Bodies, VelocityIsKeptWhileTheObjectIsInactive) {
  auto* b = floatingBall();
  b->setVelocity({1, 2, 3});
  // The velocity must be readable while the object is inactive and come back unchanged, so both
  // comparisons are exact.
  b->object().setActive(false);
  EXPECT_TRUE(b->velocity() == (Vec3{1, 2, 3}));
  b->object().setActive(true);
  EXPECT_TRUE(b->velocity() == (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace eng::test
