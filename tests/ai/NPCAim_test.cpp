// A shipped soldier points its rifle at what it fights: the aim solver
// turns its spine and arm while the target is in sight, the arms layer
// raises the rifle, and both let go once the target is lost.
#include <cmath>

#include "AIWorld.h"
#include "ai/NPCAimIK.h"
#include "audio/AudioHooks.h"
#include "platform/animation/Animator.h"
#include "platform/animation/IKSolvers.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/scene/Content.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

class NPCAim : public AIWorld {
 protected:
  void SetUp() override {
    std::vector<ContentError> errs;
    auto c = Content::open(contentDir(), errs);
    ASSERT_TRUE(c) << (errs.empty() ? "" : errs[0].text());
    content_ = c;
    rt().setContent(content_);
    rt().setService<AudioHooks>(std::make_shared<SoundRecorder>());
    plainLevel();
    player({0, 0, -500});  // far out of sight until a case brings it in
    manager();
  }
  AI* soldier(const char* name) {
    std::vector<ContentError> errs;
    PrefabRef p = content().prefab(name, errs);
    EXPECT_TRUE(p) << (errs.empty() ? "" : errs[0].text());
    return rt().instantiate(p, {0, 0, 0}, Quat::identity())->getComponent<AI>();
  }
  // How far the left hand's wrist is from its grip on the rifle.
  static float leftHandOff(AI* ai) {
    SceneObject* grip = ai->object().find("Model/Hand_R/Rifle/Left Grip");
    auto* skin = ai->object().getComponentInChildren<SkinnedModel>();
    SceneObject* hand = skin ? skin->bone("Hand_L") : nullptr;
    if (!grip) grip = below(&ai->object(), "Left Grip");
    return grip && hand ? Vec3::distance(grip->position(), hand->position()) : 1e9f;
  }
  static SceneObject* below(SceneObject* o, std::string_view name) {
    for (SceneObject* c : o->children()) {
      if (c->name() == name) return c;
      if (SceneObject* found = below(c, name)) return found;
    }
    return nullptr;
  }
  // How far (degrees) the rifle's barrel points from the target.
  static float aimError(AI* ai) {
    auto* solver = ai->object().getComponentInChildren<AimSolver>();
    SceneObject* rifle = solver ? solver->transform.get() : nullptr;
    if (!rifle) return 180;
    Vec3 barrel = rifle->rotation() * solver->axis;
    return Vec3::angle(barrel, ai->state.targetPos - rifle->position());
  }
};

}  // namespace

TEST_F(NPCAim, ASoldierAimsAtATargetInSightAndLowersTheRifleOnceItIsLost) {
  for (const char* name : {"npc/guard", "npc/hunter"}) {
    SCOPED_TRACE(name);
    AI* ai = soldier(name);
    auto* aim = ai->object().getComponent<NPCAimIK>();
    ASSERT_NE(aim, nullptr);
    auto* animator = ai->object().getComponentInChildren<Animator>();
    ASSERT_NE(animator, nullptr);
    simulate(0.5);
    float idle = aimError(ai);
    EXPECT_LT(leftHandOff(ai), 0.01f) << "the left hand holds the handguard at low ready";

    player_->setPosition({3, 0, 10});
    simulate(1.5);
    ASSERT_TRUE(ai->state.targetVisible) << "the soldier sees the player in front of it\n" << log().dump();
    EXPECT_FLOAT_EQ(aim->weight(), 1);
    EXPECT_EQ(animator->stateName(1), "Aim") << "the arms layer raises the rifle";
    EXPECT_LT(aimError(ai), 4.0f) << "before the aim: " << idle;
    EXPECT_LT(leftHandOff(ai), 0.01f) << "and while aiming, after the aim has moved the rifle";

    // Out of sight behind a wall: the aim fades within a second and the
    // arms go down.
    SceneObject* cover = wall({0, 2, 6}, {40, 4, 0.5f});
    simulate(1.5);
    EXPECT_FALSE(ai->state.targetVisible);
    EXPECT_FLOAT_EQ(aim->weight(), 0);
    EXPECT_EQ(animator->stateName(1), "Lowered");
    rt().destroy(cover);
    rt().destroy(&ai->object());
    player_->setPosition({0, 0, -500});
    step();
  }
}
