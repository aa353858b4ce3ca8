// What an NPC sees and hears: the sight test's cases, line of sight for the
// target search, hearing gunfire, the lean target, the target search's
// choices, and the chase step.
#include "AIWorld.h"
#include "ai/TargetVisible.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// Each test here puts an NPC into a chosen state by hand, calls one perception method directly and
// reads the result from `ai->state`. The player must be made before the NPC Manager, because
// manager() copies `player_` into the registry only if it is already set.
class Perception : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, 10});
    manager();
  }
  // A hostile guard at the origin facing +z, spawned and past its first
  // second (perception is off before that); its own ticks are stopped so a
  // test drives CanSeeTarget by hand.
  AI* watcher(const std::function<void(AI&)>& more = {}, int faction = 2) {
    // The faction is set before `more` runs, so a test can still override it there. Both run
    // before activation, so the spawn routine sees the final fields.
    AI* ai = npc("Watcher", {0, 0, 0}, [&](AI& a) {
      a.factionNum = faction;
      if (more) more(a);
    });
    simulate(1.3);
    ai->stopRoutine("StandWatch");
    return ai;
  }
  // Target, NPC link and eye height belong together: a player target has no NPC link, and its aim
  // point is a quarter of the 1.8 m capsule, 0.45 m above the feet.
  void aimAtPlayer(AI* ai) {
    ai->state.target = player_;
    ai->state.TargetAIComponent.reset();
    ai->state.targetEyeHeight = 1.8f * 0.25f;
  }
  // A target NPC without colliders of its own unless `body`.
  AI* bystander(const std::string& name, Vec3 at, int faction, bool body = true) {
    AI* ai = npc(name, at, [&](AI& a) { a.factionNum = faction; });
    if (!body) rt().destroy(ai->object().find("Body"));
    // The new NPC needs this frame to register with the NPC Manager, and a destroyed Body is gone
    // after it.
    step();
    return ai;
  }
};

}  // namespace

TEST_F(Perception, SightOfThePlayer) {
  // The last three fields are the expected results. `behind` and `blocked` are separate because a
  // wall or too great a distance blocks sight without the player being behind.
  struct Case {
    const char* name;
    Vec3 playerAt;
    bool hurtRecently;
    bool wall;
    bool visible;
    bool behind;
    bool blocked;
  };
  // The watcher faces +z, so a negative z is behind it. The side case at (10, 1) is about 84
  // degrees off its forward direction and still counts as in front. A recent hurt lifts the rule
  // about the back.
  const Case cases[] = {
      {"in front", {0, 0, 10}, false, false, true, false, false},
      {"to the side", {10, 0, 1}, false, false, true, false, false},
      {"behind", {0, 0, -10}, false, false, false, true, true},
      {"behind, but it was just hurt", {0, 0, -10}, true, false, true, false, false},
      {"behind a wall", {0, 0, 10}, false, true, false, false, true},
      {"beyond the detection range", {0, 0, 40}, false, false, false, false, true},
  };
  AI* ai = watcher();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The wall stands halfway to the player at z = 10 and spans y from -0.5 to 2.5, so it covers
    // the whole line of sight. The navmesh is not rebuilt, so only the rays are affected.
    SceneObject* w = c.wall ? wall({0, 1, 5}, {4, 3, 0.5f}) : nullptr;
    player_->setPosition(c.playerAt);
    // The clock is already past 1.3 s, so -16 reads as an attack more than 17 s ago.
    ai->state.attackedTime = c.hurtRecently ? now() : -16;
    // One NPC serves all the rows, so a flag left true by an earlier row must not pass for this
    // row's result. The target is set again for the same reason, since a sight test may change it.
    ai->state.playerIsBehind = false;
    aimAtPlayer(ai);
    ai->CanSeeTarget();
    EXPECT_EQ(ai->state.targetVisible, c.visible);
    EXPECT_EQ(ai->state.playerIsBehind, c.behind);
    EXPECT_EQ(ai->state.sightBlocked, c.blocked);
    if (c.visible) {
      EXPECT_EQ(ai->state.attackHit.collider.get(), capsule_) << "the hit on the target is kept";
      EXPECT_TRUE(ai->state.timeout <= now()) << "seeing alone does not set the search timeout";
    }
    if (w) {
      rt().destroy(w);
      step();
    }
  }
}

TEST_F(Perception, TheNpcSeesThroughItsOwnColliders) {
  AI* ai = watcher([&](AI& a) {
    // The shield is a child of the NPC, 0.8 m in front of it and outside its 0.4 m body radius, so
    // a ray going forward meets it before the player.
    SceneObject* shield = create("Shield", &a.object());
    shield->setLocalPosition({0, 0.4f, 0.8f});
    shield->addComponent<BoxCollider>()->size = {1, 1, 0.2f};
  });
  aimAtPlayer(ai);
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->state.targetVisible);
  EXPECT_GE(ai->state.hits.size(), 2u) << "the ray met the shield first";
}

TEST_F(Perception, AFriendlyNpcDoesNotShootThroughThePlayer) {
  // Enemy, player and friendly NPC stand on the line x = 0 at z = 16, 10 and 0, so the ray to the
  // enemy has to pass through the player.
  AI* enemy = bystander("Enemy", {0, 0, 16}, 2);
  AI* friendly = watcher({}, 1);
  friendly->state.target = &enemy->object();
  friendly->state.TargetAIComponent = enemy;
  friendly->state.targetEyeHeight = enemy->eyeHeight;
  // The player stands between them.
  friendly->CanSeeTarget();
  EXPECT_FALSE(friendly->state.targetVisible);
  EXPECT_TRUE(friendly->state.sightBlocked);
  // Six metres to the side clears the line, and nothing else changes between the two calls.
  player_->setPosition({6, 0, 8});
  friendly->CanSeeTarget();
  EXPECT_TRUE(friendly->state.targetVisible);
}

TEST_F(Perception, AClearRayCountsAsSightButNotAsLineOfSight) {
  // Without its Body the ghost has nothing for a ray to hit. CanSeeTarget takes an unobstructed
  // ray as sight, while HasLineOfSightTo requires the ray to hit the target itself, so the two
  // disagree here.
  AI* ghost = bystander("Ghost", {0, 0, 6}, 1, /*body=*/false);
  AI* ai = watcher();
  ai->state.target = &ghost->object();
  ai->state.TargetAIComponent = ghost;
  ai->state.targetEyeHeight = ghost->eyeHeight;
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->state.targetVisible);
  EXPECT_FALSE(ai->HasLineOfSightTo(&ghost->object(), ghost->eyeHeight));
  EXPECT_FALSE(ai->HasLineOfSightTo(nullptr, 0));

  AI* solid = bystander("Solid", {4, 0, 6}, 1);
  EXPECT_TRUE(ai->HasLineOfSightTo(&solid->object(), solid->eyeHeight));
  // The wall's centre (2, 3) is the midpoint between the watcher at (0, 0) and the NPC at (4, 6),
  // so it cuts that line.
  wall({2, 1, 3}, {1.5f, 3, 0.5f});
  EXPECT_FALSE(ai->HasLineOfSightTo(&solid->object(), solid->eyeHeight));
}

TEST_F(Perception, NothingChangesInTheFirstSecondAfterSpawning) {
  AI* ai = npc("Fresh", {0, 0, 0}, [](AI& a) { a.factionNum = 2; });
  simulate(0.6);  // spawned at 0.1 s
  ai->stopRoutine("StandWatch");
  aimAtPlayer(ai);
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->state.targetVisible);
  // The first call came about 0.5 s after spawning and this brings it to about 1.1 s, past the
  // limit of one second. The target is not set again, so the early call must also have left it in
  // place.
  simulate(0.6);
  ai->CanSeeTarget();
  EXPECT_TRUE(ai->state.targetVisible);
}

TEST_F(Perception, Hearing) {
  struct Case {
    const char* name;
    bool silent;
    float droppedAgo;  // seconds since the player let go of a carried object
    Vec3 playerAt;
    bool heard;
  };
  // The player is behind the NPC in every row, so sight cannot find him and only hearing can. The
  // rows at 1 s and 3 s lie on either side of the time for which a drop masks a shot, and those at
  // 10 m and 35 m on either side of the hearing distance.
  const Case cases[] = {
      {"a shot behind it", false, 100, {0, 0, -10}, true},
      {"a silenced shot", true, 100, {0, 0, -10}, false},
      {"a shot 1 s after a drop", false, 1, {0, 0, -10}, false},
      {"a shot 3 s after a drop", false, 3, {0, 0, -10}, true},
      {"a shot out of hearing", false, 100, {0, 0, -35}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AI* ai = watcher();
    player_->setPosition(c.playerAt);
    motor_->dropTime = now() - c.droppedAgo;
    playerShoots(c.silent);
    // A single hit with the made-up distance 123 acts as a marker: if it survives the call, no ray
    // test has refilled the list.
    ai->state.hits.assign(1, AIRayHit{});  // a sight test would replace these
    ai->state.hits[0].distance = 123;
    ai->CanSeeTarget();
    EXPECT_EQ(ai->state.heardPlayer, c.heard);
    if (c.heard) {
      EXPECT_EQ(ai->state.target.get(), player_);
      EXPECT_FLOAT_EQ(ai->state.timeout, now() + 6);
      ASSERT_EQ(ai->state.hits.size(), 1u) << "no sight test on the tick a shot is heard";
      EXPECT_FLOAT_EQ(ai->state.hits[0].distance, 123);
    }
    rt().destroy(&ai->object());
    // The next row's watcher runs its own ticks while it warms up, and could hear this row's shot
    // if the start time were left recent.
    weapon_->shootStartTime = -16;
    step();
  }
}

TEST_F(Perception, AHeardPlayerIsEngagedAtTheNextTick) {
  // StandWatch keeps running here, unlike with watcher(), because the test is about the routine
  // itself noticing the shot and starting the attack.
  AI* ai = npc("Listener", {0, 0, 0}, [](AI& a) { a.factionNum = 2; }, 180);  // faces away from the player
  simulate(1.5);
  EXPECT_EQ(running(ai, "AttackTarget"), 0);
  playerShoots();
  simulate(0.4);
  EXPECT_TRUE(ai->state.heardPlayer);
  EXPECT_EQ(running(ai, "AttackTarget"), 1);
}

TEST_F(Perception, BecomingThePlayerTargetForgetsTheNpcTarget) {
  AI* other = bystander("Other", {8, 0, 0}, 1);
  // Hearing: an NPC link left over without a target.
  AI* ai = watcher();
  ai->state.target.reset();
  ai->state.TargetAIComponent = other;
  player_->setPosition({0, 0, -10});
  playerShoots();
  ai->CanSeeTarget();
  EXPECT_EQ(ai->state.target.get(), player_);
  EXPECT_FALSE(ai->state.TargetAIComponent);

  // Hunting: the hunter turns from the NPC it was on to the player.
  ai->state.heardPlayer = false;
  // The old shot has to be cleared, or the hearing path could set the player as target and hide
  // whether hunting does it.
  weapon_->shootStartTime = -16;
  ai->huntPlayer = true;
  ai->state.target = &other->object();
  ai->state.TargetAIComponent = other;
  ai->CanSeeTarget();
  EXPECT_EQ(ai->state.target.get(), player_);
  EXPECT_FALSE(ai->state.TargetAIComponent);
}

TEST_F(Perception, APeekingPlayerIsAimedAtByTheHeadWhicheverWayHeLeans) {
  for (float lean : {1.0f, -1.0f}) {
    SCOPED_TRACE(testing::Message() << "lean " << lean);
    AI* ai = watcher();
    ai->state.attackedTime = now();  // hurt: it looks for the head
    aimAtPlayer(ai);
    motor_->leanAmt = lean;
    // The test moves the lean object itself, 0.55 m to one side and 1.6 m up. It is already at
    // head height, so the expected eye height on top of it is 0.
    motor_->leanObj->setLocalPosition({lean * 0.55f, 1.6f, 0});
    ai->CanSeeTarget();
    EXPECT_EQ(ai->state.target.get(), motor_->leanObj.get());
    EXPECT_FLOAT_EQ(ai->state.targetEyeHeight, 0);
    EXPECT_TRUE(ai->state.pursueTarget);
    ai->CanSeeTarget();
    EXPECT_EQ(ai->state.target.get(), motor_->leanObj.get()) << "still leaning: it keeps the head";
    // The lean object stays at its sideways position, so it is the lean amount alone that sends
    // the aim back to the body.
    motor_->leanAmt = 0;
    ai->CanSeeTarget();
    EXPECT_EQ(ai->state.target.get(), player_) << "upright again: back to the body";
    EXPECT_FLOAT_EQ(ai->state.targetEyeHeight, 0.45f);
    rt().destroy(&ai->object());
    step();
  }
}

TEST_F(Perception, DeadOrVanishedTargetsAreDropped) {
  AI* other = bystander("Other", {0, 0, 5}, 1);
  AI* ai = watcher();
  ai->state.target = &other->object();
  ai->state.TargetAIComponent = other;
  ai->state.heardTarget = true;
  // Only the AI component is disabled; its object stays in the scene. The target must be dropped
  // all the same, together with the NPC link and the heard flag.
  other->setEnabled(false);  // dead
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->state.target);
  EXPECT_FALSE(ai->state.TargetAIComponent);
  EXPECT_FALSE(ai->state.heardTarget);

  aimAtPlayer(ai);
  player_->setActive(false);
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->state.target);
  // The player must be active again, or the neutral check below would pass merely because he is
  // missing.
  player_->setActive(true);

  ai->NeutralBehavior = true;
  aimAtPlayer(ai);
  ai->state.heardPlayer = true;
  ai->CanSeeTarget();
  EXPECT_FALSE(ai->state.target);
  EXPECT_FALSE(ai->state.heardPlayer);
}

TEST_F(Perception, TheTargetSearchChoosesLikeTheRuleSays) {
  struct Case {
    const char* name;
    int searcher;
    float playerDistance;
    int stance;  // 0 standing, 1 crouched, 2 prone
    bool heard;
    float npcDistance;  // a faction-1 NPC beside the player; 0: none
    const char* expected;
  };
  // Crouching and going prone shorten the range at which the player is picked, and having been
  // heard cancels that. At equal distance the NPC wins over the player; otherwise the nearer one
  // does.
  const Case cases[] = {
      {"player alone", 2, 15, 0, false, 0, "player"},
      {"crouched at 15 m: range 12 m", 2, 15, 1, false, 0, "none"},
      {"crouched at 11 m", 2, 11, 1, false, 0, "player"},
      {"prone at 10 m: range 9 m", 2, 10, 2, false, 0, "none"},
      {"prone at 8 m", 2, 8, 2, false, 0, "player"},
      {"crouched but heard", 2, 15, 1, true, 0, "player"},
      {"NPC and player at the same distance", 2, 10, 0, false, 10, "Friend"},
      {"NPC farther than the player", 2, 8, 0, false, 12, "player"},
      {"a friendly NPC never picks the player", 1, 5, 0, false, 0, "none"},
      {"faction 3 takes faction 1", 3, 40, 0, false, 10, "Friend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AI* friendNpc = c.npcDistance > 0 ? bystander("Friend", {3, 0, c.npcDistance}, 1) : nullptr;
    AI* ai = watcher({}, c.searcher);
    // The 0.6 and 0.8 factors put the NPC at exactly the wanted distance: 10 gives (6, 8), whose
    // length is 10. It is moved after the warm-up, so the distance is exact when the search runs,
    // and it stands off the player's line.
    if (friendNpc) friendNpc->object().setPosition({c.npcDistance * 0.6f, 0, c.npcDistance * 0.8f});
    player_->setPosition({0, 0, c.playerDistance});
    motor_->crouched = c.stance == 1;
    motor_->prone = c.stance == 2;
    ai->state.heardPlayer = c.heard;
    // The watcher may have picked a target while warming up, so it is cleared to leave only the
    // choice of the call below, which writes its result into the NPC's state.
    ai->state.target.reset();
    ai->state.TargetAIComponent.reset();
    registry_->FindClosestTarget(&ai->object(), ai, ai->object().position(), ai->state.attackRangeAmt, ai->factionNum);
    const std::string chosen = !ai->state.target ? "none" : ai->state.target.get() == player_ ? "player" : ai->state.target->name();
    EXPECT_EQ(chosen, c.expected);
    rt().destroy(&ai->object());
    if (friendNpc) rt().destroy(&friendNpc->object());
    motor_->crouched = motor_->prone = false;
    step();
  }
}

TEST_F(Perception, SearchingWithNoTargetAtAllGivesUp) {
  AI* ai = watcher();
  ai->state.target.reset();
  ai->state.TargetAIComponent.reset();
  ai->state.timeout = now() + 6;
  ai->state.damaged = true;
  // With nothing to search for, SearchTarget must end the alert and leave the agent's destination
  // as it was.
  const Vec3 destination = ai->state.agent->destination();
  ai->SearchTarget();
  EXPECT_FLOAT_EQ(ai->state.timeout, 0);
  EXPECT_FALSE(ai->state.damaged);
  EXPECT_EQ(ai->state.agent->destination(), destination);

  aimAtPlayer(ai);
  ai->SearchTarget();
  EXPECT_FLOAT_EQ(ai->state.speedAmt, ai->runSpeed);
  EXPECT_LT(flat(ai->state.agent->destination(), player_->position()), 0.5f);
}

TEST_F(Perception, TargetVisibleFiresOnEveryFrameOfSight) {
  AI* ai = watcher();
  aimAtPlayer(ai);
  ai->CanSeeTarget();
  ASSERT_TRUE(ai->state.targetVisible);
  SceneObject* o = create("Sentry Light");
  auto* tv = o->addComponent<TargetVisible>();
  tv->AIComponent = ai;
  int fired = 0;
  tv->OnTargetVisible.addListener([&] { ++fired; });
  step(5);
  EXPECT_EQ(fired, 5);
  // No tick of the NPC rewrites the flag, since its StandWatch is stopped, so the three further
  // frames must add nothing to the count of 5.
  ai->state.targetVisible = false;
  step(3);
  EXPECT_EQ(fired, 5);
}
