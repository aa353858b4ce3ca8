// Following the player, the player's follow/stay command and its joke,
// ordered moves, the speed commands and the loop's tick cadence.
#include "AIWorld.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

class Orders : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, -20});
    manager();
  }
  // A friendly follower, spawned and settled.
  AI* follower(Vec3 at = {0, 0, 0}) {
    AI* ai = npc("Follower", at, [](AI& a) {
      a.followPlayer = true;
      a.runSpeed = 6;
      a.walkSpeed = 1;
    });
    simulate(0.2);
    return ai;
  }
  // Keeps the player `offset` from the NPC for `seconds` (the NPC never
  // catches up), recording the speed it asked for.
  void lead(AI* ai, Vec3 offset, double seconds) {
    runUntil(
        [&] {
          player_->setPosition(ai->object().position() + offset);
          return false;
        },
        seconds);
  }
};

}  // namespace

TEST_F(Orders, AFollowerWalksWhenCloseRunsWhenFarAndHaltsBesideThePlayer) {
  struct Case {
    float distance;
    float speed;  // speedAmt it settles on
    bool moving;
  };
  // pickNextDestDist 2.5: halt within 2.5 m, walk up to 5 m, run beyond.
  const Case cases[] = {{1.5f, 0, false}, {4, 1, true}, {7, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.distance << " m away");
    AI* ai = follower({float(c.distance) * 3, 0, 0});
    // Past the 2 s a run keeps its gait, so each case stands on its own.
    ai->state.lastRunTime = -16;
    lead(ai, {0, 0, c.distance}, 0.7);
    EXPECT_FLOAT_EQ(ai->state.speedAmt, c.speed);
    EXPECT_EQ(ai->state.agent->isStopped, !c.moving);
    EXPECT_EQ(ai->state.AnimStateMachine->GetInteger("AnimState"), c.moving ? (c.speed > 1 ? 2 : 1) : 0);
    rt().destroy(&ai->object());
    step();
  }
}

TEST_F(Orders, AFollowerKeepsRunningForTwoSecondsAfterItLastChoseTo) {
  AI* ai = follower();
  lead(ai, {0, 0, 7}, 0.7);
  ASSERT_FLOAT_EQ(ai->state.speedAmt, 6);
  const float ranAt = ai->state.lastRunTime;
  // Close again: still running until 2 s after the last run choice.
  runUntil(
      [&] {
        player_->setPosition(ai->object().position() + Vec3{0, 0, 4});
        if (now() < ranAt + 2) {
          EXPECT_FLOAT_EQ(ai->state.speedAmt, 6) << "at " << now() - ranAt << " s";
        }
        return now() > ranAt + 2.4f;
      },
      3);
  EXPECT_FLOAT_EQ(ai->state.speedAmt, 1);
}

TEST_F(Orders, AFollowerToldToStayGuardsWhereItStood) {
  AI* ai = npc("Friend", {0, 0, 0}, [](AI& a) { a.followOnUse = true; });
  simulate(0.6);  // commands are half a second apart, from the level's start
  ai->CommandNPC();
  EXPECT_TRUE(ai->followPlayer);
  simulate(1.5);  // walks towards the player at (0, 0, -20)
  const Vec3 stoodAt = ai->object().position();
  ai->CommandNPC();
  EXPECT_FALSE(ai->followPlayer);
  EXPECT_EQ(ai->state.startPosition, stoodAt);
  simulate(1);
  EXPECT_LT(flat(ai->object().position(), stoodAt), 0.6f);
}

TEST_F(Orders, CommandsSayTheirLinesAndRapidUsesEndInTheJoke) {
  clips::define("npc/follow", 1);
  clips::define("npc/stay", 1);
  clips::define("npc/joke", 3);
  AI* ai = npc("Joker", {0, 0, 0}, [](AI& a) {
    a.followOnUse = true;
    a.followFx1 = a.followFx2 = "npc/follow";
    a.stayFx1 = "npc/stay";  // a pair with one line says that one
    a.jokeFx = "npc/joke";
  });
  simulate(0.6);
  AudioSource* voice = ai->vocalFx.get();

  ai->CommandNPC();
  EXPECT_TRUE(ai->followPlayer);
  EXPECT_EQ(voice->clip->name(), "npc/follow");
  EXPECT_EQ(ai->state.jokeCount, 1);

  // 33 more uses, each about 0.1 s after the last: counted toward the joke;
  // follow and stay still toggle at most every half second.
  float lastToggle = now();
  bool following = ai->followPlayer;
  for (int use = 2; use <= 34; ++use) {
    simulate(0.1);
    ai->CommandNPC();
    if (ai->followPlayer != following) {
      EXPECT_GT(now() - lastToggle, 0.5f) << "use " << use;
      lastToggle = now();
      following = ai->followPlayer;
    }
    if (use <= 33) {
      EXPECT_EQ(ai->state.jokeCount, use);
      EXPECT_NE(voice->clip->name(), "npc/joke") << "use " << use;
    }
  }
  // The 34th rapid use (jokeActivate 33) plays the joke and starts over.
  EXPECT_EQ(voice->clip->name(), "npc/joke");
  EXPECT_EQ(ai->state.jokeCount, 0);

  // While the joke plays, a command toggles but says nothing.
  simulate(0.7);
  const int plays = voice->playCount();
  const bool before = ai->followPlayer;
  ai->CommandNPC();
  EXPECT_NE(ai->followPlayer, before);
  EXPECT_EQ(voice->playCount(), plays);
  simulate(3);
  ai->CommandNPC();
  EXPECT_EQ(voice->clip->name(), ai->followPlayer ? "npc/follow" : "npc/stay");
}

TEST_F(Orders, OnlyAFriendlyNpcThatFollowsOnUseTakesCommands) {
  AI* hostile = npc("Hostile", {0, 0, 0}, [](AI& a) {
    a.factionNum = 2;
    a.followOnUse = true;
  });
  AI* deaf = npc("Deaf", {3, 0, 0});
  simulate(0.6);
  hostile->CommandNPC();
  deaf->CommandNPC();
  EXPECT_FALSE(hostile->followPlayer);
  EXPECT_FALSE(deaf->followPlayer);
}

TEST_F(Orders, AnOrderedMoveRunsToThePointThenGuardsIt) {
  AI* ai = npc("Soldier", {0, 0, 0}, [](AI& a) { a.followPlayer = true; });
  simulate(0.3);
  // The player's order to the followers (the registry holds who gets it).
  ASSERT_EQ(registry_->MoveFollowers({10, 0, 10}), 1);
  EXPECT_TRUE(ai->orderedMove);
  EXPECT_FALSE(ai->followPlayer);
  simulate(0.7);
  EXPECT_FLOAT_EQ(ai->state.speedAmt, ai->runSpeed);
  ASSERT_TRUE(runUntil([&] { return flat(ai->object().position(), {10, 0, 10}) < 2.5f; }, 6));
  simulate(1);
  EXPECT_TRUE(ai->state.agent->isStopped);
}

TEST_F(Orders, SpeedCommands) {
  AI* ai = npc("Runner", {0, 0, 0});
  simulate(0.3);
  struct Case {
    const char* name;
    std::function<void()> command;
    float run, walk;
  };
  const Case cases[] = {
      {"ResumeAIManual", [&] { ai->ResumeAIManual(); }, 3.5f, 2},
      {"ResumeAISelect(5)", [&] { ai->ResumeAISelect(5); }, 5, 3.5f},
      // Below 1.5 the walk would go backwards: it stands instead.
      {"ResumeAISelect(1)", [&] { ai->ResumeAISelect(1); }, 1, 0},
      {"AISelectRunSpeed(4)", [&] { ai->AISelectRunSpeed(4); }, 4, 0},
      {"AISelectWalkSpeed(1.5)", [&] { ai->AISelectWalkSpeed(1.5f); }, 4, 1.5f},
      {"StopAI", [&] { ai->StopAI(); }, 0, 0},
      {"StopResumeAI after a stop resumes", [&] { ai->StopResumeAI(); }, 4, 1.5f},
      {"StopResumeAI again stops", [&] { ai->StopResumeAI(); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.command();
    EXPECT_FLOAT_EQ(ai->runSpeed, c.run);
    EXPECT_FLOAT_EQ(ai->walkSpeed, c.walk);
    EXPECT_GE(ai->state.newWalk, 0);
  }
  EXPECT_FLOAT_EQ(ai->state.newRun, 4);
  ai->AISelectRunSpeed(-2);
  EXPECT_FLOAT_EQ(ai->runSpeed, 0);
  EXPECT_TRUE(log().contains("AI on \"Runner\": AISelectRunSpeed(-2) is a negative speed; 0 is used",
                             LogLevel::Warning));
}

TEST_F(Orders, ToggleCommands) {
  AI* ai = npc("Toggled", {0, 0, 0}, [](AI& a) {
    a.AnimControllerBackup = "soldier";
    a.AnimControllerNew = "soldier-wounded";
  });
  ai->FollowPlayer();
  ai->WalkPatrol();
  ai->StandSoundsToggle();
  ai->PatrolSoundsToggle();
  ai->NeutralBeahavior();
  ai->ChangePickNextDestDist(4);
  ai->ChangeAttackRange(50);
  EXPECT_TRUE(ai->followPlayer);
  EXPECT_FALSE(ai->walkOnPatrol);
  EXPECT_TRUE(ai->StandSounds);  // the fixture turned chatter off
  EXPECT_TRUE(ai->PatrolSounds);
  EXPECT_TRUE(ai->NeutralBehavior);
  EXPECT_FLOAT_EQ(ai->pickNextDestDist, 4);
  EXPECT_FLOAT_EQ(ai->attackRange, 50);
  ai->ChangeAnimController();
  EXPECT_EQ(ai->state.AnimStateMachine->controller, "soldier-wounded");
  ai->ChangeAnimController();
  EXPECT_EQ(ai->state.AnimStateMachine->controller, "soldier");
  ai->state.target = player_;
  ai->ChangeFaction(3);
  EXPECT_EQ(ai->factionNum, 3);
  EXPECT_FALSE(ai->state.target);
}

TEST_F(Orders, TheLoopTicksEveryThirdOfASecondAndOneFrameAfterTheFirstMove) {
  AI* ai = npc("Ticker", {0, 0, 0});
  std::vector<int> moveFrames;
  ai->OnStopAttack.addListener([&] { moveFrames.push_back(rt().frame()); });
  // Sent home far away before it spawns: every tick moves it.
  ai->GoToPosition({0, 0, 25}, false);
  simulate(1.5);
  ASSERT_GE(moveFrames.size(), 5u);
  // The spawn routine's move and the first tick share a frame; the next tick
  // is one frame later; every later one 0.3 s after the last.
  EXPECT_EQ(moveFrames[1], moveFrames[0]);
  EXPECT_EQ(moveFrames[2], moveFrames[1] + 1);
  for (size_t i = 3; i < moveFrames.size(); ++i) {
    const double gap = (moveFrames[i] - moveFrames[i - 1]) * frameSeconds;
    EXPECT_GE(gap, 0.3 - 1e-9) << "tick " << i;
    EXPECT_LT(gap, 0.3 + frameSeconds) << "tick " << i;
  }
}

TEST_F(Orders, DetectionRangeIsSixfoldForSixSecondsAfterDamage) {
  AI* ai = npc("Hurt", {0, 0, 0}, [](AI& a) { a.attackRange = 20; });
  simulate(0.5);
  EXPECT_FLOAT_EQ(ai->state.attackRangeAmt, 20) << "attackedTime starts long ago";
  ai->state.attackedTime = now();
  simulate(0.4);
  EXPECT_FLOAT_EQ(ai->state.attackRangeAmt, 120);
  simulate(5.3);
  EXPECT_FLOAT_EQ(ai->state.attackRangeAmt, 120);
  simulate(0.7);
  EXPECT_FLOAT_EQ(ai->state.attackRangeAmt, 20);
}

TEST_F(Orders, GuardsChatterNowAndThenButNotBeforeTheirAlert) {
  clips::define("npc/chatter", 1.5);
  AI* ai = npc("Chatty", {0, 0, 0}, [](AI& a) {
    a.StandSounds = true;
    a.standSnds = {"npc/chatter"};
    a.standChance = 1;
    a.standDelay = 2;
    a.standVol = 0.6f;
  });
  simulate(0.5);
  ASSERT_EQ(ai->vocalFxStand->playCount(), 0) << "no chatter within standDelay of the level start";
  simulate(2);
  EXPECT_EQ(ai->vocalFxStand->playCount(), 1);
  EXPECT_EQ(ai->vocalFxStand->clip->name(), "npc/chatter");
  EXPECT_FLOAT_EQ(ai->vocalFxStand->volume, 0.6f);
  EXPECT_GE(ai->vocalFxStand->pitch, 0.94f);
  EXPECT_NEAR(ai->state.laststandTime, now(), 2.01f);
  simulate(2.2);
  EXPECT_EQ(ai->vocalFxStand->playCount(), 2) << "once per delay";

  // An NPC with an alert to say first keeps quiet until it has said it.
  ai->alertSnds = {"npc/chatter"};
  ai->state.alertTaunt = false;
  simulate(3);
  EXPECT_EQ(ai->vocalFxStand->playCount(), 2);
  ai->state.alertTaunt = true;
  simulate(0.4);
  EXPECT_EQ(ai->vocalFxStand->playCount(), 3);
}
