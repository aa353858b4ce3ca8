// What the HUD model shows at a glance: where a hit came from, the health
// bar's share, stance, sprint and breath.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/math/Mathf.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/PlayerHud.h"
#include "player/PlayerMotor.h"
#include "player/SmoothMouseLook.h"

namespace game::test {
namespace {

using namespace eng;

// The members are built in the order they are declared, and the rig needs the world's runtime, so
// world must stay above rig. The three steps let the new components start before a test reads the
// HUD.
struct Hud : ::testing::Test {
  eng::test::SceneFixture world;
  PlayerRig rig = buildRig(world.rt());
  void SetUp() override { world.step(3); }
};

TEST_F(Hud, AHitShowsItsDirectionAgainstTheView) {
  // Angles grow clockwise seen from above, with 0 straight ahead: an attacker at +x shows at 90
  // for view yaw 0, but at 0 once the view itself is turned to 90.
  struct Case {
    float viewYaw;
    Vec3 attacker;  // relative to the player
    float shown;
  } cases[] = {
      {0, {0, 0, 5}, 0}, {0, {5, 0, 0}, 90}, {0, {-5, 0, 0}, -90}, {0, {0, 0, -5}, 180}, {90, {5, 0, 0}, 0},
  };
  SceneObject* npc = world.rt().createObject("Shooter");
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "view " << c.viewYaw << ", attacker at " << c.attacker.x << ","
                                      << c.attacker.z);
    rig.look->SetView(c.viewYaw, 0);
    // The new view has to be stepped in before the hit, since the shown angle is relative to it.
    world.step();
    npc->setPosition(rig.player->position() + c.attacker);
    rig.fps->ApplyDamage(1, npc, false);
    // The difference is taken around the circle, so -180 passes for 180 when the attacker is
    // directly behind.
    EXPECT_NEAR(std::fabs(mathf::deltaAngle(rig.hud->damageYaw, c.shown)), 0, 0.5f);
    EXPECT_FLOAT_EQ(rig.hud->damageAlpha, 1);
  }
  world.simulate(rig.hud->damageFadeTime + 0.1);
  EXPECT_EQ(rig.hud->damageAlpha, 0) << "it fades";
}

TEST_F(Hud, HealthBarStanceSprintAndBreath) {
  rig.fps->ApplyDamage(rig.fps->maximumHitPoints * 0.25f, nullptr, false);
  world.step();
  EXPECT_NEAR(rig.hud->healthFraction, 0.75f, 1e-4f);
  // Crouch is held for 0.5 s and read at 0.3 s. The next read comes well after its release, so the
  // player has had time to stand up.
  rig.script->hold(InputButton::Crouch, world.rt().time().unscaledTime(), 0.5);
  world.simulate(0.3);
  EXPECT_EQ(rig.hud->stance, PlayerHud::Stance::Crouched);
  world.simulate(0.5);
  rig.script->setAxis(InputAxis::MoveY, world.rt().time().unscaledTime(), 1, 1);
  rig.script->hold(InputButton::Sprint, world.rt().time().unscaledTime(), 1);
  world.simulate(0.5);
  EXPECT_EQ(rig.hud->stance, PlayerHud::Stance::Standing);
  EXPECT_TRUE(rig.hud->sprinting);
  // Sets half the breath directly rather than waiting under water; the tolerance leaves room for
  // what one step changes.
  rig.motor->breathLeft = rig.motor->holdBreathDuration * 0.5f;
  world.step();
  EXPECT_NEAR(rig.hud->breath, 0.5f, 0.05f);
}

}  // namespace
}  // namespace game::test
