// Physics helpers on the real physics world: a platform that carries the
// player, contact events, pushes and freezes, and the speed readout.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "scene_utils/PhysicsUtilities.h"

using namespace eng;
using namespace game;

namespace {

class PhysicsUtils : public ::testing::Test, public test::SceneFixture {
 protected:
  // Frames of 0.02 s; the tests below count in these steps rather than in seconds.
  PhysicsUtils() : SceneFixture(1, 0.02) {}
  // A trigger box reports overlaps without blocking. The kinematic body is for things a test moves
  // by setPosition: it takes part in contacts but gravity does not pull it away between steps.
  SceneObject* box(const std::string& name, Vec3 at, Vec3 size, bool trigger, bool kinematicBody) {
    auto* o = create(name);
    o->setPosition(at);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    if (kinematicBody) o->addComponent<RigidBody>()->isKinematic = true;
    return o;
  }
};

TEST_F(PhysicsUtils, ThePlayerRidesThePlatformWhileInsideItsTrigger) {
  // The trigger is centred on the origin and reaches 2 m either way in x and z and 1 m in y. The
  // player at x = 10 and the crate at x = -10 both start outside it, so nothing is attached before
  // a test step moves them.
  auto* lift = box("Lift", {0, 0, 0}, {4, 2, 4}, true, false);
  auto* carriage = create("Carriage", lift);
  auto* player = box("Player", {10, 0, 0}, {0.5f, 1.8f, 0.5f}, false, true);
  auto* cam = create("FPS Camera");
  auto* model = create("Player Model");
  auto* crate = box("Crate", {-10, 0, 0}, {1, 1, 1}, false, true);
  auto* attach = lift->addComponent<PlatformAttach>();
  attach->Player = player;
  attach->FPSCamera = cam;
  attach->PlayerCharacterModel = model;
  attach->ObjectToParent = carriage;
  cam->setPosition({10, 1.6f, 0});
  step(2);

  crate->setPosition({1, 0, 1});  // something else on the platform: ignored
  step(3);
  EXPECT_EQ(crate->parent(), nullptr);
  EXPECT_EQ(player->parent(), nullptr);

  player->setPosition({0, 0, 0});
  cam->setPosition({0, 1.6f, 0});
  // Several steps, not one, leave room for the physics world to see the new position and report
  // the contact before the parents are read.
  step(3);
  EXPECT_EQ(player->parent(), carriage);
  EXPECT_EQ(cam->parent(), carriage);
  EXPECT_EQ(model->parent(), carriage);
  EXPECT_EQ(cam->position(), Vec3(0, 1.6f, 0)) << "world placement kept";

  lift->setPosition({0, 3, 0});  // the platform rises, carrying them
  step(3);
  // The carriage is a child of the lift, so a lift raised by 3 takes its riders along: the player
  // goes from 0 to 3 and the camera from 1.6 to 4.6.
  EXPECT_NEAR(player->position().y, 3, 1e-4f);
  EXPECT_NEAR(cam->position().y, 4.6f, 1e-4f);

  // The height matches the raised lift, so the sideways move alone takes the player out of the
  // trigger.
  player->setPosition({10, 3, 0});  // steps off
  step(3);
  EXPECT_EQ(player->parent(), nullptr);
  EXPECT_EQ(cam->parent(), nullptr);
  EXPECT_EQ(model->parent(), nullptr);
  EXPECT_NEAR(player->position().x, 10, 1e-4f);
  EXPECT_NEAR(cam->position().y, 4.6f, 1e-4f) << "world placement kept on leaving";
}

TEST_F(PhysicsUtils, CollisionExampleAnswersOnlyThePlayer) {
  auto* wall = create("Wall");
  auto* ex = wall->addComponent<CollisionExample>();
  int contacts = 0;
  ex->OnContact.addListener([&] { ++contacts; });
  auto* player = create("Player");
  player->setTag("Player");
  auto* rock = create("Rock");
  // The callback is called by hand, without bodies or a physics step. One Collision serves both
  // calls and differs just in its object, so the Player tag is what decides.
  Collision c;
  c.object = rock;
  ex->onCollisionEnter(c);
  c.object = player;
  ex->onCollisionEnter(c);
  EXPECT_EQ(contacts, 1);
  EXPECT_EQ(log().count("Collision with Player"), 1);
}

TEST_F(PhysicsUtils, ForcesPushEveryBodyOnceAndFreezesComeAndGo) {
  auto* root = create("Barrels");
  auto* a = root->addComponent<RigidBody>();
  auto* childObj = create("Barrel 2", root);
  auto* b = childObj->addComponent<RigidBody>();
  for (auto* body : {a, b}) {
    body->mass = 2;
    // With gravity on, the velocity would drift from the exact 5 and 15 expected below.
    body->useGravity = false;
  }
  root->addComponent<BoxCollider>();
  // The offset keeps the two boxes apart; touching bodies would push each other and spoil the
  // velocities.
  childObj->addComponent<BoxCollider>()->center = {3, 0, 0};
  root->addComponent<ForceApplier>();  // impulse (0, 10, 0) on 2 kg: 5 m/s up
  // Two steps show that the push is not repeated: a second impulse would bring both bodies to 10
  // m/s.
  step(2);
  EXPECT_NEAR(a->velocity().y, 5, 1e-3f);
  EXPECT_NEAR(b->velocity().y, 5, 1e-3f);

  auto* select = create("Selector")->addComponent<ForceApplierSelect>();
  // The null entry has to be passed over, and the first body, which is not in the list, has to
  // keep its 5 m/s.
  select->physicsBodies = {b, nullptr};
  // VelocityChange leaves mass out: 5 + 10 = 15. As an impulse on 2 kg the same push would add 5
  // and end at 10.
  select->forceMode = ForceMode::VelocityChange;
  step(2);
  EXPECT_NEAR(a->velocity().y, 5, 1e-3f);
  EXPECT_NEAR(b->velocity().y, 15, 1e-3f);

  auto* freeze = root->addComponent<FreezeAllConstraintsInChildren>();
  step();
  EXPECT_EQ(a->constraints, uint32_t(kFreezeAll));
  EXPECT_EQ(b->constraints, uint32_t(kFreezeAll));
  // Unfreezing works within the call, so no step is needed before the check, while the freeze
  // above was given one.
  freeze->UnfreezeAllConstraints();
  EXPECT_EQ(b->constraints, uint32_t(kFreezeNone));
}

TEST_F(PhysicsUtils, SpeedCounterLogsKilometresPerHour) {
  auto* car = create("Car");
  auto* body = car->addComponent<RigidBody>();
  // Falling would add to the speed; without gravity it stays 10 m/s along x, and 10 * 3.6 = 36
  // km/h.
  body->useGravity = false;
  car->addComponent<BoxCollider>();
  car->addComponent<SpeedCounter>();
  step();
  body->setVelocity({10, 0, 0});
  // Lines from the first step, when the car stood still, are dropped so that the match comes from
  // the step after the velocity was set.
  log().clear();
  step();
  EXPECT_TRUE(log().contains("Velocidade: 36 km/h", LogLevel::Info)) << log().dump();
}

}  // namespace
