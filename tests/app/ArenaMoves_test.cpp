// The arena as a player moves through it: up the ramp at a sprint without
// leaving the ground, onto a 1.5 m crate, up the lookout's ladder and off
// at its top, with footsteps by surface on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "SceneFixture.h"
#include "audio/AudioHooks.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Content.h"
#include "platform/scene/SceneObject.h"
#include "player/PlayerMotor.h"

namespace game::test {
namespace {

using namespace eng;

class Arena : public eng::test::SceneFixture {
 public:
  void load() {
    std::vector<ContentError> errs;
    auto c = Content::open(contentDir(), errs);
    ASSERT_TRUE(c) << (errs.empty() ? "" : errs[0].text());
    content_ = c;
    rt().setContent(content_);
    auto scene = content().scene("Arena", errs);
    ASSERT_TRUE(scene) << (errs.empty() ? "" : errs[0].text());
    rt().loadSceneNow(scene);
    script = std::make_shared<ScriptedInput>();
    rt().module<Input>().setSource(script);
    sounds = std::make_shared<SoundRecorder>();
    rt().setService<AudioHooks>(sounds);
    SceneObject* player = rt().find("FPS Player");
    ASSERT_TRUE(player);
    motor = player->getComponent<PlayerMotor>();
    ASSERT_TRUE(motor);
    step(5);
  }
  double now() { return rt().time().unscaledTime(); }
  // The highest the feet stood (grounded) over the next `seconds`.
  float highestStand(double seconds) {
    float best = -1e9f;
    double end = now() + seconds;
    while (now() < end) {
      step();
      if (motor->grounded) best = std::max(best, feet().y);
    }
    return best;
  }
  Vec3 feet() { return motor->feetPosition(); }
  int footsteps(const std::string& clip) { return sounds->count(clip); }
  std::shared_ptr<ScriptedInput> script;
  std::shared_ptr<SoundRecorder> sounds;
  PlayerMotor* motor = nullptr;
};

TEST(ArenaMoves, UpTheRampAtASprintOntoTheCrateAndUpTheLadder) {
  Arena a;
  a.load();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  // The ramp: from its foot to the platform, sprinting, never airborne.
  a.motor->Teleport({8, 0.02f, -2.5f}, 0);
  a.simulate(0.3);
  a.script->setAxis(InputAxis::MoveY, a.now(), 2.2, 1);
  a.script->hold(InputButton::Sprint, a.now(), 2.2);
  int airborne = 0, sprinting = 0, frames = 0;
  while (a.now() < a.script->endTime()) {
    a.step();
    ++frames;
    airborne += !a.motor->grounded;
    sprinting += a.motor->sprintActive;
  }
  EXPECT_EQ(airborne, 0);
  EXPECT_GT(sprinting, frames * 3 / 4);
  // The capsule's feet float its skin above what it stands on.
  float skin = a.motor->capsule->skinWidth;
  EXPECT_NEAR(a.feet().y, 1.5f + skin, 0.03f) << "on the platform";
  EXPECT_GT(a.footsteps("Footstep Metal"), 0) << "the ramp and platform ring as metal";
  EXPECT_GT(a.footsteps("Footstep Concrete"), 0) << "the floor before it";

  // The 1.5 m crate by the platform: run at it and jump (the hands take the edge).
  a.script->clear();
  a.motor->Teleport({-9, 0.02f, 4.4f}, 0);
  a.simulate(0.3);
  a.script->setAxis(InputAxis::MoveY, a.now(), 1.0, 1);
  a.script->hold(InputButton::Jump, a.now() + 0.45, 0.3);
  EXPECT_NEAR(a.highestStand(1.6), 1.5f + skin, 0.03f) << "stood on top of the crate";

  // The lookout's ladder: up it, and off onto the top.
  a.script->clear();
  a.motor->Teleport({-11, 0.02f, -6.4f}, 180);
  a.simulate(0.3);
  a.script->setAxis(InputAxis::MoveY, a.now(), 4, 1);
  bool climbed = false;
  while (a.now() < a.script->endTime()) {
    a.step();
    climbed |= a.motor->climbing;
    // Off the ladder and standing: the player lets go of the key.
    if (climbed && !a.motor->climbing && !a.motor->mantling && a.motor->grounded) break;
  }
  a.script->clear();
  a.simulate(0.3);
  EXPECT_TRUE(climbed);
  EXPECT_FALSE(a.motor->climbing);
  EXPECT_TRUE(a.motor->grounded);
  EXPECT_NEAR(a.feet().y, 3.5f + skin, 0.03f) << "standing on the lookout";
  EXPECT_LT(a.feet().z, -7.9f) << "off the ladder, over the top";
}

}  // namespace
}  // namespace game::test
