// A whole little level played by script on real physics: walk 10 m, jump
// onto a box, crouch under a bar and fail to stand there, lean, tap a
// usable object, take hits until "Die".
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/PlayerMotor.h"
#include "player/Props.h"

namespace game::test {

// What the scenario's objects hear.
class ScenarioProbe : public eng::SceneComponent {
 public:
  int pickUps = 0, activations = 0, deaths = 0;
  eng::Ref<eng::SceneObject> user;
  void PickUpItem(eng::SceneObject* who) {
    ++pickUps;
    user = who;
  }
  void ActivateObject() { ++activations; }
  void Die() { ++deaths; }
};
ENG_COMPONENT(ScenarioProbe) {
  t.op("PickUpItem", &ScenarioProbe::PickUpItem).op("ActivateObject", &ScenarioProbe::ActivateObject).op("Die", &ScenarioProbe::Die);
}

namespace {

using namespace eng;

TEST(Scenario, WalkJumpCrouchLeanUseAndDie) {
  eng::test::SceneFixture f;
  PlayerRig rig = buildRig(f.rt());
  addBox(f.rt(), "Crate", {0, 0.25f, 14}, {3, 0.5f, 4});      // 0.5 m high, z 12..16
  addBox(f.rt(), "Bar", {0, 1.3f, 20}, {3, 0.2f, 2});          // underside at 1.2 m, z 19..21
  SceneObject* lever = addBox(f.rt(), "Lever", {0, 1.4f, 23.2f}, {0.5f, 0.5f, 0.3f}, "Usable");
  auto* leverProbe = lever->addComponent<ScenarioProbe>();
  auto* playerProbe = rig.player->addComponent<ScenarioProbe>();
  f.step(3);
  auto feet = [&] { return rig.motor->feetPosition(); };
  auto clock = [&] { return f.rt().time().unscaledTime(); };

  // 1. Ten metres across the floor.
  double t0 = clock();
  rig.script->setAxis(InputAxis::MoveY, t0, 2.7, 1);
  f.simulate(2.8);
  EXPECT_GT(feet().z, 10.0f);
  EXPECT_LT(feet().z, 11.6f);
  EXPECT_NEAR(feet().y, rig.capsule->skinWidth, 0.03f);  // the capsule floats a skin above the floor
  EXPECT_TRUE(rig.motor->grounded);

  // 2. Onto the 0.5 m crate: run up and jump before its edge.
  float toEdge = 12 - feet().z;
  t0 = clock();
  rig.script->setAxis(InputAxis::MoveY, t0, 1.2, 1);
  rig.script->tap(InputButton::Jump, t0 + std::max(0.0f, (toEdge - 1.1f) / rig.motor->walkSpeed));
  f.simulate(1.4);
  EXPECT_NEAR(feet().y, 0.5f + rig.capsule->skinWidth, 0.03f) << "standing on the crate";
  EXPECT_GT(feet().z, 12.3f);
  EXPECT_TRUE(rig.motor->grounded);

  // 3. Off the crate and crouched under the bar; standing up there fails.
  t0 = clock();
  rig.script->setAxis(InputAxis::MoveY, t0, 6, 1);
  rig.script->hold(InputButton::Crouch, t0 + 0.2, 30);
  while (feet().z < 19.8f && clock() < t0 + 6) f.step();
  rig.script->clear();
  rig.script->hold(InputButton::Crouch, clock(), 0.3);
  f.simulate(0.3);
  ASSERT_GT(feet().z, 19.2f);
  ASSERT_LT(feet().z, 20.8f);
  EXPECT_TRUE(rig.motor->crouched);
  rig.script->clear();  // crouch released under the bar
  f.simulate(0.5);
  EXPECT_TRUE(rig.motor->crouched) << "no room to stand under the bar";
  EXPECT_LT(rig.capsule->height, 1.21f);

  // 4. Lean right from under the bar.
  t0 = clock();
  Vec3 head = rig.lean->position();
  rig.script->hold(InputButton::LeanRight, t0, 0.8);
  f.simulate(0.6);
  EXPECT_GT(rig.motor->leanAmt, 0.9f);
  EXPECT_GT((rig.lean->position() - head).x, 0.4f);
  f.simulate(0.6);
  EXPECT_NEAR(rig.motor->leanAmt, 0, 1e-3);

  // 5. Out from under the bar (standing up again) and a tap on the lever.
  t0 = clock();
  rig.script->setAxis(InputAxis::MoveY, t0, 1.2, 1);
  f.simulate(2.0);
  EXPECT_FALSE(rig.motor->crouched);
  EXPECT_GT(feet().z, 21.0f);
  rig.script->setAxis(InputAxis::StickLookY, clock(), 0.15, -1);  // look down at the lever a little
  f.simulate(0.3);
  rig.script->hold(InputButton::Use, clock() + 0.02, 0.12);
  f.simulate(0.6);
  EXPECT_EQ(leverProbe->pickUps, 1);
  EXPECT_EQ(leverProbe->activations, 1);
  EXPECT_EQ(leverProbe->user.get(), rig.player);

  // 6. Hits on the peeking head and the body until "Die".
  SceneObject* shooter = f.create("Shooter");
  shooter->setPosition(rig.player->position() + Vec3{0, 0, 8});
  auto* relay = rig.lean->getComponent<LeanColliderDamage>();
  int hits = 0;
  while (playerProbe->deaths == 0 && hits < 50) {
    if (hits % 2) relay->ApplyDamage(15);
    else rig.fps->ApplyDamage(15, shooter, false);
    ++hits;
    f.simulate(0.25);
  }
  EXPECT_EQ(playerProbe->deaths, 1);
  EXPECT_EQ(hits, 7) << "100 hit points in hits of 15";
  EXPECT_LT(rig.fps->hitPoints, 1);
  rig.fps->ApplyDamage(15, shooter, false);
  f.simulate(0.5);
  EXPECT_EQ(playerProbe->deaths, 1) << "\"Die\" arrives once";
  EXPECT_EQ(rig.fps->deathCount, 1);
}

}  // namespace
}  // namespace game::test
