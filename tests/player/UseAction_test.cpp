// The use action: taps on "Usable" objects, holds, and a press that moves
// from one object to another.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/PlayerMotor.h"

namespace game::test {

// Counts what a usable object is told.
class UseProbe : public eng::SceneComponent {
 public:
  int pickUps = 0, activations = 0;
  eng::Ref<eng::SceneObject> user;
  void PickUpItem(eng::SceneObject* who) {
    ++pickUps;
    user = who;
  }
  void ActivateObject() { ++activations; }
};

// Registers the methods under the names by which the use action reaches them; without an entry
// here the counters would stay at zero.
ENG_COMPONENT(UseProbe) { t.op("PickUpItem", &UseProbe::PickUpItem).op("ActivateObject", &UseProbe::ActivateObject); }

namespace {

using namespace eng;

// Inherits from the scene fixture as well, so test bodies can call step, simulate and rt directly.
// Each test gets a new fixture object and with it a new scene.
class UseAction : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    rig = buildRig(rt());
    // The two boxes are at the same height and the same 1.5 m from the player, one along z and one
    // along x, so a yaw of 90 degrees moves the view from the first to the second.
    front = usable("Front", {0, 1.6f, 1.5f});
    right = usable("Right", {1.5f, 1.6f, 0});
    step(3);
  }
  UseProbe* usable(const std::string& name, Vec3 at) {
    SceneObject* o = addBox(rt(), name, at, {0.4f, 0.4f, 0.4f}, "Usable");
    return o->addComponent<UseProbe>();
  }
  double now() { return rt().time().unscaledTime(); }
  PlayerRig rig;
  UseProbe* front = nullptr;
  UseProbe* right = nullptr;
};

TEST_F(UseAction, OneTapDeliversPickUpAndActivateOnce) {
  // Pressed from 0.05 to 0.20 s, which is short enough to count as a tap. The simulation runs on
  // to 0.6 s to catch a late or repeated delivery.
  rig.script->hold(InputButton::Use, now() + 0.05, 0.15);
  simulate(0.6);
  EXPECT_EQ(front->pickUps, 1);
  EXPECT_EQ(front->activations, 1);
  EXPECT_EQ(front->user.get(), rig.player);
  EXPECT_EQ(right->pickUps, 0);
}

TEST_F(UseAction, HoldingTooLongDeliversNothing) {
  // The same press lasting 0.45 s is no longer a tap.
  rig.script->hold(InputButton::Use, now() + 0.05, 0.45);
  simulate(0.8);
  EXPECT_EQ(front->pickUps, 0);
  EXPECT_EQ(front->activations, 0);
}

TEST_F(UseAction, APressMovedToAnotherObjectDeliversNothing) {
  rig.script->hold(InputButton::Use, now() + 0.05, 0.2);
  // The press runs from 0.05 to 0.25 s and the turn comes at 0.12 s, so it begins on one box and
  // is released on the other. The sums below show that neither of them gets it.
  rig.script->setAxis(InputAxis::LookX, now() + 0.12, 0, 90);  // one frame: a quarter turn right
  simulate(0.6);
  EXPECT_EQ(front->pickUps + right->pickUps, 0);
  EXPECT_EQ(front->activations + right->activations, 0);
}

TEST_F(UseAction, AnObjectThatIsNotUsableIgnoresTaps) {
  // The box stays in view and within reach; it is the missing tag that makes the tap fail.
  front->object().setTag("Untagged");
  rig.script->hold(InputButton::Use, now() + 0.05, 0.1);
  simulate(0.5);
  EXPECT_EQ(front->pickUps, 0);
}

TEST_F(UseAction, AHoldOnALooseObjectCarriesItAndADropLetsGo) {
  front->object().setTag("Untagged");
  auto* body = front->object().addComponent<RigidBody>();
  body->mass = 5;
  body->useGravity = false;  // resting in the air until taken
  step();
  rig.script->hold(InputButton::Use, now() + 0.05, 0.6);
  // The button is released at 0.65 s, before this ends, so the object must stay in hand without
  // the button being held.
  simulate(0.8);
  EXPECT_TRUE(rig.motor->holdingObject);
  EXPECT_EQ(rig.motor->heldBody.get(), body);
  simulate(0.5);
  EXPECT_TRUE(rig.motor->holdingObject) << "the object floats in front of the view";
  // Taken on game time, the clock dropTime is compared with, and not on the unscaled clock that
  // schedules input.
  float before = rt().time().time();
  rig.script->tap(InputButton::Use, now() + 0.02);
  simulate(0.2);
  EXPECT_FALSE(rig.motor->holdingObject);
  EXPECT_GE(rig.motor->dropTime, before);
  EXPECT_EQ(front->pickUps, 0);
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

TEST_F(UseAction, InThirdPersonTheUseReachesFromTheEyes) {
  rig.cam->ToggleThirdPerson();
  simulate(0.3);
  ASSERT_TRUE(rig.cam->thirdPersonView());
  // Checks the premise: if the camera were within reach, the tap below would succeed even when
  // measured from the camera.
  ASSERT_GT(eng::Vec3::distance(rig.camera->position(), front->object().position()), rig.fps->reachDistance)
      << "the camera alone is out of reach";
  rig.script->hold(eng::InputButton::Use, now() + 0.05, 0.15);
  simulate(0.6);
  EXPECT_EQ(front->pickUps, 1);
}

}  // namespace
}  // namespace game::test
