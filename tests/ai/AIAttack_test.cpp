// The engagement as far as the behaviour loops rely on it: a seen target is
// chased and attacked, a lost one searched for and then given up; hit
// reactions hold the NPC and recover.
#include "AIWorld.h"
#include "ai/NPCAttack.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// The fixture puts the player 12 m straight ahead of the origin, where the tests place their
// soldier or hunter, and creates the manager before any NPC. Each test then only adds its NPCs and
// lets time run.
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
  // An assertion rather than an expectation: everything below reads a running engagement and would
  // mean nothing without one.
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 1; }, 3));
  EXPECT_EQ(running(ai, "StandWatch"), 1) << "the guard loop waits for the engagement";
  ASSERT_TRUE(runUntil([&] { return ai->attacksFired() > 0; }, 6)) << "never attacked";
  // The NPC starts 12 m away, so a distance under 6.5 m (shootRange of 6 plus half a metre of
  // slack) shows that it walked towards the player before its attack.
  EXPECT_LT(flat(ai->object().position(), player_->position()), 6.5f) << "it closed in first";
  EXPECT_LE(ai->state.attackTime, now() + 2);
  // The animator must get one "Attack" trigger for each attack counted, so a doubled or dropped
  // trigger shows up here.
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
  // The crate was added after the level was set up, so the nav mesh is built again before the
  // chase goes on. Its centre is at 3 m and it is 6 m tall, so its top is at 6 m, where the
  // player's feet go next.
  buildNav();
  player_->setPosition({0, 6, 12});
  // Four seconds is well inside the six-second search, so the engagement must still run. The wait
  // below allows five more, so giving up has to come between 4 and 9 seconds after the move.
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
  // The target and its AI component are kept in separate fields, so both are set here to make a
  // consistent engagement with an NPC. The pass that switches to the player must replace the first
  // and clear the second, or the player would be paired with another NPC's component.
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
  // Checked without a frame in between: HitReaction() has to set the flags, the zero run speed and
  // the animator bool before it returns.
  EXPECT_TRUE(ai->state.IsOnHit);
  EXPECT_FALSE(ai->state.CanAttack);
  EXPECT_FLOAT_EQ(ai->runSpeed, 0);
  EXPECT_TRUE(ai->state.AnimStateMachine->GetBool("Hit"));
  // Outlasts the waitTime of 0.5 s by a tenth, so the reaction must have ended and runSpeed must
  // be back at state.newRun.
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

// ---- attacks through the emitter ------------------------------------------------

namespace {

// Unlike Engagement, this fixture sets up only the level. Tests place the player and the manager
// themselves, because distance, stance and height differ between them.
class Combat : public AIWorld {
 protected:
  void SetUp() override { plainLevel(); }
  // An armed soldier: an emitter on its root, no scatter unless told.
  AI* soldier(const std::string& name, Vec3 feet, const std::function<void(AI&)>& setup = {}, float yaw = 0) {
    return npc(
        name, feet,
        [&](AI& a) {
          a.eyeHeight = 1.6f;
          a.factionNum = 2;
          auto* e = a.object().addComponent<NPCAttack>();
          e->inaccuracy = 0;
          // The test's own setup runs last, so it can override the defaults above. The check
          // matters because calling an empty std::function throws.
          if (setup) setup(a);
        },
        yaw);
  }
  // An empty world for the next case of a table.
  void fresh() {
    // A frame runs between destroying the roots and resetting level_. Afterwards nothing is left
    // of the scene, so a caller has to set up level, player and manager again, in that order.
    for (SceneObject* o : rt().roots()) rt().destroy(o);
    step();
    level_ = {};
  }
  static NPCAttack* emitterOf(AI* ai) { return ai->object().getComponent<NPCAttack>(); }
  // Seconds until the NPC's emitter has fired, or -1.
  double firstShotWithin(AI* ai, double seconds, const std::function<void()>& eachFrame = {}) {
    // The result is measured in game time but the limit in unscaled time, so the loop ends even if
    // game time is slowed. The emitter must not have fired before the call, since any earlier shot
    // would count as the first.
    const double start = rt().time().time();
    const double end = rt().time().unscaledTime() + seconds;
    while (rt().time().unscaledTime() < end) {
      if (eachFrame) eachFrame();
      step();
      if (emitterOf(ai)->shotsTotal() > 0) return rt().time().time() - start;
    }
    return -1;
  }
};

}  // namespace

TEST_F(Combat, AnAttackWindsUpFiresTheEmitterAndKeepsTheNpcBusyTwoSeconds) {
  player({0, 0, 20});
  manager();
  AI* ai = soldier("Shooter", {0, 0, 0});
  AI* target = npc("Target", {0, 0, 5});
  simulate(0.3);
  // Stops the NPC's own loops, so that the Shoot routine started by hand below is the only thing
  // that can fire and the timing can be measured from t0.
  ai->StopAllBehaviour();
  ai->state.target = &target->object();
  ai->state.TargetAIComponent = target;
  ai->state.lastVisibleTargetPosition = {0, 1, 5};
  const double t0 = rt().time().time();
  ai->startRoutine("Shoot", ai->Shoot());
  // The wind-up lasts 0.35 s, so at 0.33 s there must be no shot yet. The next wait gives it until
  // 0.43 s.
  simulate(0.33);
  EXPECT_EQ(emitterOf(ai)->shotsTotal(), 0) << "still winding up";
  ASSERT_TRUE(runUntil([&] { return emitterOf(ai)->shotsTotal() == 1; }, 0.1));
  const double fired = rt().time().time();
  EXPECT_NEAR(fired - t0, 0.35, 1.5 / 61);
  // The two busy seconds count from the shot, not from the start of the wind-up: a shot at t0 +
  // 0.35 keeps the NPC busy until about t0 + 2.35.
  EXPECT_NEAR(ai->state.attackTime, fired + 2, 1e-3);
  ASSERT_TRUE(emitterOf(ai)->lastStruck);
  // Tested by ancestry because the object struck may be a part below the target's root.
  EXPECT_TRUE(emitterOf(ai)->lastStruck->isChildOf(&target->object()));
}

TEST_F(Combat, ATargetTwoMetresAboveOrBelowIsAttackedOnlyFromClose) {
  // The player hangs 6 m ahead: within shootRange (15 m) the NPC attacks
  // from where it stands; 2 m up or down it must close in to NewSRange (3 m).
  struct Case {
    float rise;  // the player's feet above the NPC's [m]
    bool fromAfar;
  } cases[] = {{1.9f, true}, {2.0f, false}, {-2.0f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rise);
    // SetUp() has already built a level, so even the first case clears the world before building
    // its own.
    fresh();
    plainLevel();
    player({0, k.rise, 6});
    manager();
    AI* ai = soldier("Shooter", {0, 0, 0}, [](AI& a) { a.RangedAttackNewShootAngle = true; });
    step();  // on the mesh now: the rise counts from where the agent stands
    // The rise exactly, as the float comparison will see it.
    const float base = ai->object().position().y;
    // Rounding can make (base + rise) - base come out slightly under the rise, which would put a 2
    // m case on the wrong side of the limit. The loop moves y one float at a time, up or down with
    // the sign of the rise, until the measured difference reaches it.
    float y = base + k.rise;
    while (std::fabs(y - base) < std::fabs(k.rise)) y = std::nextafter(y, k.rise > 0 ? 1e9f : -1e9f);
    player_->setPosition({0, y, 6});
    ASSERT_GE(firstShotWithin(ai, 6), 0);
    const float d = Vec3::distance(ai->object().position(), player_->position());
    // The distance includes height. From 6 m, more than 5.5 m means the NPC hardly moved. Below 3
    // m with a 2 m rise, the level gap must have shrunk to under about 2.24 m.
    if (k.fromAfar) EXPECT_GT(d, 5.5f);
    else EXPECT_LT(d, ai->NewSRange);
  }
}

TEST_F(Combat, AnNpcAttacksOnlyWhenFacingItsTarget) {
  struct Case {
    float offAxis;  // degrees between the NPC's forward and the player
    bool wideAngle;
    // The first two cases bracket the narrow tolerance between 2.9 and 3.1 degrees; the third lies
    // just inside the wide one of 90.
    bool attacks;
  } cases[] = {{2.9f, false, true}, {3.1f, false, false}, {89, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.offAxis);
    fresh();
    plainLevel();
    const float rad = k.offAxis * 3.14159265f / 180;
    // Keeps the player 8 m away at any angle. At 89 degrees that is about x = 8.0, z = 0.14,
    // almost directly to the side.
    player({8 * std::sin(rad), 0, 8 * std::cos(rad)});
    manager();
    AI* ai = soldier("Shooter", {0, 0, 0}, [&](AI& a) {
      a.RangedAttackNewShootAngle = k.wideAngle;
      // A dot product of two unit vectors never goes below -1, so sight cannot rule the player out
      // and facing alone decides the case.
      a.viewDotLimit = -1;  // sees all round
    });
    // A turn is under way that never ends: the NPC keeps its heading.
    EXPECT_EQ(firstShotWithin(ai, 4, [&] { ai->state.turning = true; }) >= 0, k.attacks);
  }
}

TEST_F(Combat, ALowWallCoversACrouchingOrPronePlayerButNotAStandingOne) {
  struct Case {
    const char* name;
    float height;
    bool crouched, prone;
    bool hit;
  } cases[] = {{"standing", 1.8f, false, false, true},
               {"crouched", 1.0f, true, false, false},
               {"prone", 0.5f, false, true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fresh();
    // The wall's top is at 1.1 m and its far side is half a metre in front of the player. Only the
    // standing capsule of 1.8 m rises above it.
    wall({0, 0.55f, 9.4f}, {3, 1.1f, 0.2f});
    plainLevel();
    player({0, 0, 10});
    capsule_->height = k.height;
    // The centre moves with the height, so the capsule's bottom stays at the player's feet.
    capsule_->center = {0, k.height / 2, 0};
    motor_->crouched = k.crouched;
    motor_->prone = k.prone;
    manager();
    AI* ai = soldier("Shooter", {0, 0, 0}, [](AI& a) { a.RangedAttackNewShootAngle = true; });
    bool struckPlayer = false;
    // The return value is ignored because two cases expect the wait to run out; struckPlayer
    // carries the result.
    runUntil(
        [&] {
          if (SceneObject* s = emitterOf(ai)->lastStruck.get()) struckPlayer |= s == player_;
          return struckPlayer;
        },
        6);
    EXPECT_EQ(struckPlayer, k.hit) << emitterOf(ai)->shotsTotal() << " shots";
  }
}

TEST_F(Combat, ALostTargetEndsTheStrafeWithTheEngagement) {
  // The player stays 30 m behind, which leaves the NPC of faction 3 as the one to engage.
  player({0, 0, -30});
  manager();
  AI* target = npc("Target", {0, 0, 8}, [](AI& a) { a.factionNum = 3; });
  AI* ai = soldier("Strafer", {0, 0, 0}, [](AI& a) { a.canStrafe = true; });
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 1; }, 4));
  // The strafe is set by hand, in the state and in the animator, instead of waiting for one to
  // start. Destroying the target must then clear both.
  ai->state.isStrafing = true;
  ai->state.AnimStateMachine->SetBool("Strafe", true);
  rt().destroy(&target->object());
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 0; }, 3));
  EXPECT_FALSE(ai->state.isStrafing);
  EXPECT_FALSE(ai->state.AnimStateMachine->GetBool("Strafe"));
}

TEST_F(Combat, ASurroundedNpcFallsBackThenWaitsOutItsCooldown) {
  player({0, 0, -30});
  manager();
  AI* ai = soldier("Cornered", {0, 0, 0}, [](AI& a) { a.HaveEscapeBehavior = true; });
  simulate(5.1);  // the level's first retreat waits out a cooldown too
  // One hostile with three colliders within 2 m counts three times.
  npc("Enemy", {1.2f, 0, 0}, [&](AI& a) {
    a.factionNum = 3;
    for (int i = 0; i < 2; ++i) {
      SceneObject* extra = create("Part", &a.object());
      // With the parts at heights of 0.5 and 1.0 m and 1.2 m to the side, the farther centre is
      // about 1.56 m from the NPC's feet, inside the 2 m radius.
      extra->addComponent<SphereCollider>()->radius = 0.2f;
      extra->setLocalPosition({0, 0.5f + 0.5f * float(i), 0});
    }
  });
  ASSERT_TRUE(runUntil([&] { return ai->state.isRetreating; }, 3));
  const Vec3 from = ai->object().position();
  ASSERT_TRUE(runUntil([&] { return !ai->state.isRetreating; }, 3));
  EXPECT_GT(flat(ai->object().position(), from), 1.0f) << "it moved away";
  // Called right after the retreat ends, so only the cooldown can keep a new one from starting.
  ai->CheckSurroundedAndRetreat();
  EXPECT_FALSE(ai->state.isRetreating) << "cooling down";
}

TEST_F(Combat, AHybridPicksItsEmitterByChance) {
  player({0, 0, 12});
  manager();
  NPCAttack *knife = nullptr, *rifle = nullptr;
  AI* ai = npc("Hybrid", {0, 0, 0}, [&](AI& a) {
    a.factionNum = 2;
    a.HybridAttack = true;
    a.shootRange = 2;
    a.rangedShootRange = 14;
    SceneObject* k = create("Knife", &a.object());
    knife = k->addComponent<NPCAttack>();
    knife->HybridAttack = true;
    SceneObject* r = create("Rifle", &a.object());
    rifle = r->addComponent<NPCAttack>();
    rifle->HybridAttack = true;
    a.meleeAttackComponent = knife;
    a.rangedAttackComponent = rifle;
  });
  struct Case {
    float chance;
    bool ranged;
  } cases[] = {{1, true}, {0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.chance);
    // A chance of 1 or 0 makes the random pick certain.
    ai->hybridSwitchChance = k.chance;
    // Zero makes the next pick due at once and also marks it as not yet made: the wait below ends
    // when the pick has written a new time.
    ai->state.nextHybridSwitchTime = 0;
    ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 1 && ai->state.nextHybridSwitchTime > 0; }, 4));
    EXPECT_EQ(ai->state.RangedAttackActive, k.ranged);
    EXPECT_EQ(ai->state.NPCAttackComponent.get(), k.ranged ? rifle : knife);
    // The ranged case overwrites shootRange with 14, so the second case also shows that the melee
    // value of 2 comes back.
    EXPECT_FLOAT_EQ(ai->shootRange, k.ranged ? 14 : 2);
    EXPECT_EQ(&knife->AIComponent->object(), &ai->object()) << "a child emitter serves its NPC";
  }
}

TEST_F(Combat, AnNpcSwitchedOffMidwayMovesAgainWhenSwitchedOn) {
  player({0, 0, -30});
  manager();
  WaypointGroup* r = route("Route", {{-6, 0, 8}, {6, 0, 8}});
  struct Case {
    const char* name;
    std::function<void(AI&)> freeze;  // leaves what the cut-short routine would
  } cases[] = {
      {"hit reaction", [](AI& a) { a.HitReaction(); }},
      {"jump wait",
       [](AI& a) {
         a.runSpeed = a.walkSpeed = 0;
         a.state.HitVoid = false;
         a.state.ForceAttackChase = true;
         a.state.CanAttack = false;
         a.state.BlockJumpNavLink = true;
       }},
      {"mid-jump",
       [](AI& a) {
         a.runSpeed = a.walkSpeed = a.JumpAgentSpeedOnLink;
         a.state.HitVoid = false;
         a.state.ForceAttackChase = true;
         a.state.CanAttack = false;
       }},
      {"strafe", [](AI& a) { a.state.isStrafing = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    AI* ai = npc("Walker", {-6, 0, 8}, [&](AI& a) {
      a.waypointGroup = r;
      a.walkSpeed = 2;
      a.waitTime = 60;  // a hit reaction that would outlast the test
    });
    simulate(1);
    k.freeze(*ai);
    // Switching the object off cuts its routines short, so their own clean-up never runs.
    // Switching it on again has to restore speeds and flags.
    ai->object().setActive(false);
    step();
    ai->object().setActive(true);
    const Vec3 from = ai->object().position();
    EXPECT_TRUE(runUntil([&] { return flat(ai->object().position(), from) > 0.5f; }, 2)) << "still frozen";
    // The jump cases overwrote walkSpeed, so walking alone is not enough: the configured speed
    // must be back too.
    EXPECT_FLOAT_EQ(ai->walkSpeed, 2);
    // Only the walker is replaced between cases; level, player, manager and route stay.
    rt().destroy(&ai->object());
    step();
  }
}

TEST_F(Combat, AHunterWhoseEngagementEndedHuntsAgainWhenThePlayerIsBack) {
  player({0, 0, 12});
  manager();
  AI* ai = npc("Hunter", {0, 0, 0}, [](AI& a) { a.huntPlayer = true; });
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 1; }, 2));
  ai->stopRoutine("AttackTarget");  // the engagement ends while the player is away
  player_->setActive(false);
  // With the player inactive, a whole second must pass without a new engagement, though huntPlayer
  // is still set.
  simulate(1);
  EXPECT_EQ(running(ai, "AttackTarget"), 0);
  player_->setActive(true);
  ASSERT_TRUE(runUntil([&] { return running(ai, "AttackTarget") == 1; }, 2)) << "hunting again";
  EXPECT_EQ(ai->state.target.get(), player_);
}

TEST_F(Combat, ASelectorOverAListOfOneIsSetToZero) {
  player({0, 0, -30});
  manager();
  AI* ai = npc("One", {0, 0, 0}, [](AI& a) {
    a.HaveMultipleAttack = a.BlendTreeMultipleAttack = true;
    a.AttacksCount = 1;
    a.HaveMultipleHitReaction = a.BlendTreeMultipleHitReaction = true;
    a.HitWaitTimes = {0.5f};
  });
  simulate(0.3);
  ai->StopAllBehaviour();
  AnimParams* anim = ai->state.AnimStateMachine.get();
  // A value other than zero is planted first, so reading zero later proves that the selector was
  // written and not just left at its default.
  anim->SetFloat("Attacks", 0.7f);
  anim->SetFloat("Hits", 0.7f);
  ai->startRoutine("Shoot", ai->Shoot());
  // Read with no frame in between, so Shoot() must set the selector before its first wait.
  EXPECT_FLOAT_EQ(anim->GetFloat("Attacks"), 0);
  ai->HitReaction();
  EXPECT_FLOAT_EQ(anim->GetFloat("Hits"), 0);
}
