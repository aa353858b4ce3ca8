// The engagement as far as the behaviour loops rely on it: a seen target is
// chased and attacked, a lost one searched for and then given up; hit
// reactions hold the NPC and recover.
#include "AIWorld.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

class Engagement : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, 12});
    manager();
  }
};

}  // namespace

TEST_F(Engagement, ASeenPlayerIsChasedAndAttackedInRange) {
  AI* ai = npc("Soldier", {0, 0, 0}, [](AI& a) {
    a.factionNum = 2;
    a.shootRange = 6;
    a.RangedAttackNewShootAngle = true;  // 90 deg facing tolerance
  });
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 1; }, 3));
  EXPECT_EQ(running(ai, "StandWatch"), 1) << "the guard loop waits for the engagement";
  ASSERT_TRUE(runUntil([&] { return ai->attacksFired() > 0; }, 6)) << "never attacked";
  EXPECT_LT(flat(ai->object().position(), player_->position()), 6.5f) << "it closed in first";
  EXPECT_LE(ai->state.attackTime, now() + 2);
  EXPECT_EQ(ai->state.AnimStateMachine->triggerCount("Attack"), ai->attacksFired());
}

TEST_F(Engagement, ALostTargetIsSearchedForSixSecondsThenGivenUp) {
  AI* ai = npc("Soldier", {0, 0, 0}, [](AI& a) {
    a.factionNum = 2;
    a.shootRange = 2;
  });
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 1; }, 3));
  // The player climbs onto a tall crate: out of sight, out of reach.
  wall({0, 3, 12}, {4, 6, 4});
  buildNav();
  player_->setPosition({0, 6, 12});
  simulate(4);
  EXPECT_EQ(running(ai, "AttackTarget"), 1) << "still searching";
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 0; }, 5));
  EXPECT_FALSE(ai->state.target);
  EXPECT_FALSE(ai->state.heardPlayer);
  EXPECT_FALSE(ai->state.alertTaunt);
  EXPECT_EQ(running(ai, "StandWatch"), 1) << "back on guard";
}

TEST_F(Engagement, AHunterOnAnNpcTurnsToThePlayerAndForgetsTheNpc) {
  AI* other = npc("Other", {6, 0, 0});
  AI* ai = npc("Hunter", {0, 0, 0}, [](AI& a) { a.huntPlayer = true; });
  simulate(0.3);
  simulate(1);  // past the attack loop's wait in the level's first second
  ai->state.target = &other->object();
  ai->state.TargetAIComponent = other;
  simulate(2);  // the next pass, once any attack under way is over
  EXPECT_EQ(ai->state.target.get(), player_);
  EXPECT_FALSE(ai->state.TargetAIComponent);
}

TEST_F(Engagement, AHitReactionHoldsTheNpcThenRecovers) {
  AI* ai = npc("Hit", {0, 0, 0}, [](AI& a) { a.waitTime = 0.5f; });
  simulate(0.3);
  ai->HitReaction();
  EXPECT_TRUE(ai->state.IsOnHit);
  EXPECT_FALSE(ai->state.CanAttack);
  EXPECT_FLOAT_EQ(ai->runSpeed, 0);
  EXPECT_TRUE(ai->state.AnimStateMachine->GetBool("Hit"));
  simulate(0.6);
  EXPECT_FALSE(ai->state.IsOnHit);
  EXPECT_TRUE(ai->state.CanAttack);
  EXPECT_FLOAT_EQ(ai->runSpeed, ai->state.newRun);
  EXPECT_FALSE(ai->state.AnimStateMachine->GetBool("Hit"));
  // No reaction while a jump or climb has them off.
  ai->state.HitVoid = false;
  ai->HitReaction();
  EXPECT_FALSE(ai->state.IsOnHit);
}
