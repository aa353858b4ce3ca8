// Trigger and collision events: which pairs raise them, both sides and the
// body's object receiving them, exits when a side leaves the world, and the
// layer matrix and ignored pairs.
#include "PhysicsTestSupport.h"

namespace eng::test {
namespace {

// The plain fixture for single event tests, and the base of TriggerExits, which adds a prepared
// scene.
class Events : public PhysicsFixture, public ::testing::Test {};

// How the moving side of a trigger pair is set up.
enum class Mover { StaticSolid, DynamicBody, KinematicBody, Controller, TriggerOnKinematicBody };

struct PairCase {
  const char* name;
  Mover mover;
  bool zoneIsTrigger;  // else the zone is a static solid and the mover's collider is the trigger
  // Applies to both sides and to both enter and exit: two events of each kind when true, none when
  // false.
  bool expectEvents;
};

// gtest runs the test body once per PairCase, each time with a new fixture, so no contact carries
// over from one case to the next.
class TriggerPairs : public PhysicsFixture, public ::testing::TestWithParam<PairCase> {};

TEST_P(TriggerPairs, RaiseEventsAsWrittenDown) {
  const PairCase& pc = GetParam();
  auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = pc.zoneIsTrigger;
  auto* zoneLog = recorder(zone);
  // The mover starts outside and is brought into the zone.
  Collider* mover = nullptr;
  auto* obj = create("Mover");
  obj->setPosition({5, 0, 0});
  RigidBody* rb = nullptr;
  // Only the controller brings its own collider type; the other movers share a sphere and differ
  // in the body and trigger flag set below.
  switch (pc.mover) {
    case Mover::Controller:
      mover = obj->addComponent<CharacterController>();
      break;
    default:
      mover = obj->addComponent<SphereCollider>();
      break;
  }
  // StaticSolid and Controller get no body. For the controller that is the point of its case: it
  // must raise trigger events without one.
  if (pc.mover == Mover::DynamicBody || pc.mover == Mover::KinematicBody || pc.mover == Mover::TriggerOnKinematicBody) {
    rb = obj->addComponent<RigidBody>();
    rb->useGravity = false;
    rb->isKinematic = pc.mover != Mover::DynamicBody;
  }
  // Exactly one side of each listed pair is a trigger. If the zone is solid, the mover has to be
  // the trigger, whatever its kind.
  if (pc.mover == Mover::TriggerOnKinematicBody || !pc.zoneIsTrigger) mover->isTrigger = true;
  auto* moverLog = recorder(mover);
  // Steps first with the mover at x = 5, well clear of the zone that ends at x = 1, so the later
  // enter comes from the move and not from the initial placement.
  step(2);
  obj->setPosition({0.5f, 0, 0});
  // More steps than the enter needs: staying inside must not raise it again, or the count below
  // would exceed one per side.
  step(3);
  int enters = zoneLog->count("enter:Mover") + moverLog->count("enter:Zone");
  EXPECT_EQ(enters, pc.expectEvents ? 2 : 0) << pc.name;
  // The sum alone would also accept two events on one side and none on the other; this comparison
  // rules that out.
  EXPECT_EQ(zoneLog->count("enter:Mover"), moverLog->count("enter:Zone")) << "both sides, " << pc.name;
  obj->setPosition({5, 0, 0});
  step(3);
  int exits = zoneLog->count("exit:Mover") + moverLog->count("exit:Zone");
  EXPECT_EQ(exits, pc.expectEvents ? 2 : 0) << pc.name;
  // Never a collision enter for a trigger pair.
  for (auto* r : {zoneLog, moverLog})
    for (auto& e : r->events) EXPECT_EQ(e.rfind("collision:", 0), std::string::npos) << pc.name << " " << e;
}

// The cases show that two sides without a body or controller raise nothing, whichever is the
// trigger, and that a kinematic body on either the solid or the trigger side is enough. The names
// become part of the gtest names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TriggerPairs,
    ::testing::Values(PairCase{"static_solid_in_static_trigger", Mover::StaticSolid, true, false},
                      PairCase{"dynamic_body_in_static_trigger", Mover::DynamicBody, true, true},
                      PairCase{"kinematic_body_in_static_trigger", Mover::KinematicBody, true, true},
                      PairCase{"controller_in_static_trigger", Mover::Controller, true, true},
                      PairCase{"trigger_on_kinematic_body_over_static_solid", Mover::TriggerOnKinematicBody, false,
                               true},
                      PairCase{"static_trigger_over_static_solid", Mover::StaticSolid, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A ball resting inside a trigger, with recorders on both.
struct Inside {
  // Plain pointers to components the scene owns. Once a test destroys the ball or the zone, it may
  // use only the other side's pointers.
  SphereCollider* ball;
  BoxCollider* zone;
  ContactRecorder* ballLog;
  ContactRecorder* zoneLog;
};

class TriggerExits : public Events {
 protected:
  // Not gtest's SetUp, which is spelled with a capital S, so nothing runs it automatically: a test
  // that wants this scene calls it. It checks with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  Inside setUp() {
    Inside s;
    s.zone = box("Zone", {0, 0, 0}, {4, 4, 4});
    s.zone->isTrigger = true;
    s.ball = sphere("Ball", {0, 0, 0});
    // Without gravity the ball stays where it is, so a later exit can come only from what the test
    // does.
    body(s.ball)->useGravity = false;
    s.zoneLog = recorder(s.zone);
    s.ballLog = recorder(s.ball);
    step(2);
    EXPECT_EQ(s.zoneLog->events, (std::vector<std::string>{"enter:Ball"}));
    EXPECT_EQ(s.ballLog->events, (std::vector<std::string>{"enter:Zone"}));
    return s;
  }
};

TEST_F(TriggerExits, WhenTheOtherSideIsDestroyed) {
  Inside s = setUp();
  rt().destroy(&s.ball->object());
  step();
  EXPECT_EQ(s.zoneLog->events, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
  // Further steps must not report the same exit again.
  step(3);
  EXPECT_EQ(s.zoneLog->count("exit:Ball"), 1);
}

TEST_F(TriggerExits, WhenTheTriggerItselfIsDestroyed) {
  Inside s = setUp();
  rt().destroy(&s.zone->object());
  step();
  EXPECT_EQ(s.ballLog->events, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
}

TEST_F(TriggerExits, WhenAColliderIsDisabledAndEnteringAgainWhenEnabled) {
  Inside s = setUp();
  // The exit is expected within the call, before any step. Both sides hear it, because only the
  // collider is disabled and the ball's object, with its recorder, stays active.
  s.ball->setEnabled(false);
  EXPECT_EQ(s.zoneLog->events, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
  EXPECT_EQ(s.ballLog->events, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
  step(2);
  EXPECT_EQ(s.zoneLog->count("exit:Ball"), 1);
  s.ball->setEnabled(true);
  // Enabling counts as a new entry although the ball never moved, so the zone has seen two enters
  // by now.
  step(2);
  EXPECT_EQ(s.zoneLog->count("enter:Ball"), 2);
}

TEST_F(TriggerExits, WhenAnObjectIsDeactivated) {
  Inside s = setUp();
  s.ball->object().setActive(false);
  // The deactivated side hears nothing; the zone hears the exit at once.
  EXPECT_EQ(s.zoneLog->events, (std::vector<std::string>{"enter:Ball", "exit:Ball"}));
  EXPECT_EQ(s.ballLog->events, (std::vector<std::string>{"enter:Zone"}));
}

TEST_F(TriggerExits, AHandlerThatDestroysTheOtherSideIsSafe) {
  struct Destroyer : SceneComponent {
    // Destroys the ball from inside the hook, while the world is still reporting events for the
    // other balls.
    void onTriggerEnter(Collider& other) override { runtime().destroy(&other.object()); }
  };
  auto* zone = box("Zone", {0, 0, 0}, {4, 4, 4});
  zone->isTrigger = true;
  zone->object().addComponent<Destroyer>();
  auto* zoneLog = recorder(zone);
  // Placed 0.1 apart, all three balls are inside the zone from the start, so several enters are
  // due at about the same time.
  for (int i = 0; i < 3; ++i) body(sphere("Ball" + std::to_string(i), {float(i) * 0.1f, 0, 0}))->useGravity = false;
  step(3);
  // Destroying one ball must not swallow the enter of another, and each enter still needs its
  // exit. The one collider left at the end is the zone.
  EXPECT_EQ(zoneLog->count("enter:Ball0") + zoneLog->count("enter:Ball1") + zoneLog->count("enter:Ball2"), 3);
  EXPECT_EQ(zoneLog->count("exit:Ball0") + zoneLog->count("exit:Ball1") + zoneLog->count("exit:Ball2"), 3);
  EXPECT_EQ(world().colliderCount(), 1);
}

TEST_F(Events, ChildColliderEventsReachTheBodyObjectToo) {
  auto* zone = box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  auto* root = create("Npc");
  root->setPosition({5, 0, 0});
  auto* rb = root->addComponent<RigidBody>();
  // Kinematic, so the body goes where setPosition puts it, and the arm's collider follows as a
  // child.
  rb->isKinematic = true;
  auto* part = create("Arm", root);
  part->addComponent<BoxCollider>();
  auto* partLog = part->addComponent<ContactRecorder>();
  auto* rootLog = root->addComponent<ContactRecorder>();
  step();
  root->setPosition({0, 0, 0});
  step(2);
  // The arm hears the event as owner of the collider and the root as owner of the body, each just
  // once.
  EXPECT_EQ(partLog->events, (std::vector<std::string>{"enter:Zone"}));
  EXPECT_EQ(rootLog->events, (std::vector<std::string>{"enter:Zone"}));
}

// ---- collisions ----------------------------------------------------------------

TEST_F(Events, BallLandingOnTheFloorRaisesCollisionEnterOnBothSides) {
  auto* floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto* ball = sphere("Ball", {0, 2, 0});
  body(ball);
  auto* floorLog = recorder(floor);
  auto* ballLog = recorder(ball);
  // The fall takes about 0.55 s and the ball rests for the remaining time. One entry per side
  // therefore also shows that a lasting contact does not raise the event again.
  simulate(2.0);
  EXPECT_EQ(floorLog->events, (std::vector<std::string>{"collision:Ball"}));
  EXPECT_EQ(ballLog->events, (std::vector<std::string>{"collision:Floor"}));
  // at() throws when nothing was recorded, which gtest reports as a failure instead of reading
  // past the end.
  const Collision& c = ballLog->collisions.at(0);
  EXPECT_EQ(c.collider, floor);
  EXPECT_EQ(c.thisCollider, ball);
  // The floor has no RigidBody, so there is none to name. Seen from the floor, the same field
  // holds the ball's body.
  EXPECT_EQ(c.rigidBody, nullptr);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_GT(c.contacts[0].normal.y, 0.99f);  // from the floor towards the ball
  EXPECT_NEAR(c.contacts[0].point.y, 0, 0.05f);
  // Fell 1.5 m: about 5.4 m/s, the floor's velocity minus the ball's points up.
  EXPECT_NEAR(c.relativeVelocity.y, 5.4f, 0.4f);
  // The same contact from the other side: normal and relative velocity change sign, because each
  // object receives them from its own point of view.
  const Collision& f = floorLog->collisions.at(0);
  EXPECT_LT(f.contacts[0].normal.y, -0.99f);
  EXPECT_NEAR(f.relativeVelocity.y, -5.4f, 0.4f);
  EXPECT_EQ(f.rigidBody, ball->object().getComponent<RigidBody>());
}

TEST_F(Events, KinematicAgainstStaticRaisesNothing) {
  auto* wall = box("Wall", {0, 0, 0});
  auto* mover = box("Mover", {3, 0, 0});
  body(mover)->isKinematic = true;
  auto* wallLog = recorder(wall);
  auto* moverLog = recorder(mover);
  step();
  // Leaves the two unit boxes overlapping by half a metre, so the silence is not due to a missed
  // contact.
  mover->object().setPosition({0.5f, 0, 0});
  step(3);
  EXPECT_TRUE(wallLog->events.empty());
  EXPECT_TRUE(moverLog->events.empty());
}

TEST_F(Events, KinematicAgainstDynamicRaisesCollisions) {
  auto* crate = box("Crate", {0, 0, 0});
  body(crate)->useGravity = false;
  auto* pusher = box("Pusher", {3, 0, 0});
  body(pusher)->isKinematic = true;
  auto* crateLog = recorder(crate);
  step();
  // The half widths add up to 1, so at 0.95 the boxes overlap by 0.05. Resolving that drives the
  // crate towards -x; with its gravity off, nothing else moves it.
  pusher->object().setPosition({0.95f, 0, 0});
  step(3);
  EXPECT_EQ(crateLog->count("collision:Pusher"), 1);
  EXPECT_LT(crate->object().position().x, -0.01f);  // pushed away
}

TEST_F(Events, IgnoredPairsAndTheLayerMatrixStopContacts) {
  struct Case {
    const char* name;
    bool ignorePair;
    bool splitLayers;
  } cases[] = {{"ignored pair", true, false}, {"layers apart", false, true}};
  for (const Case& c : cases) {
    auto* floor = box(std::string("Floor ") + c.name, {0, -0.5f, 0}, {10, 1, 10});
    auto* ball = sphere(std::string("Ball ") + c.name, {0, 1, 0});
    auto* rb = body(ball);
    if (c.ignorePair) world().ignoreCollision(ball, floor);
    if (c.splitLayers) {
      floor->object().setLayer(9);
      ball->object().setLayer(8);
      world().setLayerCollision(8, 9, false);
    }
    // Asked in both orders because an ignored pair has no direction. In the layer case both must
    // say false: the matrix and the list of ignored pairs are answered separately.
    EXPECT_TRUE(world().collisionIgnored(ball, floor) == c.ignorePair) << c.name;
    EXPECT_TRUE(world().collisionIgnored(floor, ball) == c.ignorePair) << c.name;
    EXPECT_EQ(world().layerCollides(8, 9), !c.splitLayers) << c.name;
    auto* log = recorder(ball);
    // One second of free fall takes the ball from 1 to about -3.9, well past the floor.
    simulate(1.0);
    EXPECT_LT(ball->object().position().y, -1.0f) << c.name << ": falls through";
    EXPECT_TRUE(log->events.empty()) << c.name;
    // Restored: the next ball lands.
    if (c.ignorePair) world().ignoreCollision(ball, floor, false);
    if (c.splitLayers) world().setLayerCollision(8, 9, true);
    ball->object().setPosition({0, 1, 0});
    // Moving the ball does not stop it. Without this it would start again at the roughly 9.8 m/s
    // it gained while falling.
    rb->setVelocity(Vec3::zero());
    simulate(1.5);
    EXPECT_NEAR(ball->object().position().y, 0.5f, 0.03f) << c.name << ": lands";
    // The log was empty after the fall through, so this one entry belongs to the landing.
    EXPECT_EQ(log->count("collision:" + floor->object().name()), 1) << c.name;
    // Both cases run in one world at the same place, so a floor left behind would catch the next
    // case's ball.
    rt().destroy(&floor->object());
    rt().destroy(&ball->object());
    step();
  }
}

TEST_F(Events, ControllersAreNotHitByIgnoredProjectiles) {
  // A dynamic projectile ignoring the player's capsule flies through it.
  auto* player = create("Player");
  auto* cc = player->addComponent<CharacterController>();
  auto* arrow = sphere("Arrow", {-3, 0, 0}, 0.1f);
  auto* rb = body(arrow);
  rb->useGravity = false;
  world().ignoreCollision(arrow, cc);
  rb->setVelocity({10, 0, 0});
  // 10 m/s for 0.6 s carries the arrow 6 m, from -3 to about 3, straight through the player at the
  // origin. An arrow stopped by the capsule would not get past 2.
  simulate(0.6);
  EXPECT_GT(arrow->object().position().x, 2.0f);
}

}  // namespace
}  // namespace eng::test
