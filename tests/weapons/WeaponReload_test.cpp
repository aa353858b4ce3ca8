// Reloads whole and round by round, what cancels them, the shared reserve,
// the off-hand attack, blocking, and the pooled things that must come back
// fresh: ammunition pickups, grenades, and chained explosions.
#include <gtest/gtest.h>

#include "WeaponWorld.h"
#include "player/Pickups.h"
#include "player/Projectiles.h"
#include "player/Props.h"
#include "platform/physics/RigidBody.h"

namespace game::test {
namespace {

using namespace eng;

// Automatic, so that a trigger held through the reload fires when it may.
WeaponBehavior* pumpShotgun(WeaponWorld& w, int loaded, int reserve) {
  // One round per step against a clip of 8 is what makes this a round-by-round reload; the other
  // weapons here set bulletsToReload to the clip size to load whole.
  return w.give("Shotgun", [&](WeaponBehavior& g) {
    g.bulletsPerClip = 8;
    g.bulletsToReload = 1;
    g.reloadTime = 0.5f;
    g.bulletsLeft = loaded;
    g.ammo = reserve;
    g.fireRate = 0.8f;
    g.reloadLastSnd = "Reload Last";
  });
}

// From 5 of 8 with 10 in reserve: 6 almost at once, 7 and 8 after one reloadTime each, and the
// reserve ends at 10 - 3 = 7.
TEST(WeaponReload, RoundByRoundLoadsTheFirstAtOnceAndTheRestEachStep) {
  WeaponWorld w;
  WeaponBehavior* s = pumpShotgun(w, 5, 10);
  w.equip(s);
  w.tap(InputButton::Reload);
  w.step(2);
  EXPECT_EQ(s->bulletsLeft, 6);
  EXPECT_TRUE(s->reloadInProgress());
  // Each step waits reloadTime from the frame the last one loaded.
  w.simulate(0.52);
  EXPECT_EQ(s->bulletsLeft, 7);
  w.simulate(0.52);
  EXPECT_EQ(s->bulletsLeft, 8);
  EXPECT_EQ(s->ammo, 7);
  EXPECT_FALSE(w.rig.iron->reloading) << "the last round ends the reload";
  EXPECT_EQ(w.sources[1]->lastOneShot()->name(), "Reload Last");
  EXPECT_EQ(w.model(s)->triggerCount("Neutral"), 1);
  EXPECT_TRUE(s->lastReload) << "the closing animation plays";
  // Waits out the closing animation, then checks that lastReload has cleared and that no ninth
  // round slipped into a clip of 8.
  w.simulate(1.3);
  EXPECT_FALSE(s->lastReload);
  EXPECT_EQ(s->bulletsLeft, 8);
}

TEST(WeaponReload, FiringInterruptsARoundByRoundReloadOnceTwoRoundsAreIn) {
  WeaponWorld w;
  WeaponBehavior* s = pumpShotgun(w, 0, 10);
  w.equip(s);  // empty: the reload starts by itself as the weapon is ready
  ASSERT_EQ(s->bulletsLeft, 1);
  // One round in: the held trigger does nothing.
  w.holdFor(InputButton::Fire, 0.3);
  // The held trigger and this wait both end at 0.3 s, before the second round is due at 0.5 s, so
  // the magazine still holds one round.
  w.simulate(0.3);
  EXPECT_EQ(s->bulletsLeft, 1);
  EXPECT_TRUE(s->reloadInProgress());
  // Two rounds in (at 0.5 s): held fire goes off once the second round's
  // step has passed, the reload is abandoned, and what was loaded stays.
  w.holdFor(InputButton::Fire, 1.0);
  w.simulate(1.0);
  EXPECT_FALSE(w.rig.iron->reloading);
  EXPECT_FALSE(s->reloadInProgress());
  // The magazine started empty and loading is what draws on the reserve, so 10 minus the reserve
  // counts the rounds put in. Whether 2 or 3 got in depends on the frame in which the shot breaks
  // the reload; with a reserve of 8, loaded is 2 and one shot leaves 1.
  int loaded = 10 - s->ammo;
  EXPECT_GE(loaded, 2);
  EXPECT_LE(loaded, 3);
  EXPECT_EQ(s->bulletsLeft, loaded - 1) << "one shot fired";
  // The count of rounds loaded so far must return to zero even when the reload is broken off
  // rather than finished.
  EXPECT_EQ(s->bulletsReloaded, 0);
}

// The magazine lacks 18 rounds but the reserve has only 10, so it ends at 12 + 10 = 22 with the
// reserve at exactly zero, never below.
TEST(WeaponReload, WholeMagazineTakesWhatTheReserveHas) {
  WeaponWorld w;
  WeaponBehavior* r = w.give("Rifle", [](WeaponBehavior& g) {
    g.bulletsPerClip = g.bulletsToReload = 30;
    g.bulletsLeft = 12;
    g.ammo = 10;
  });
  w.equip(r);
  w.tap(InputButton::Reload);
  w.step(2);
  EXPECT_TRUE(w.rig.iron->reloading);
  EXPECT_FALSE(w.rig.fps->zoomed);
  EXPECT_EQ(w.model(r)->triggerCount("Reload"), 1);
  EXPECT_EQ(w.camAnim->triggerCount("CamReloadMP5"), 1);
  // No reloadTime is set, so the default applies; 1.8 s has to outlast it, and a longer default
  // would need a longer wait here.
  w.simulate(1.8);
  EXPECT_EQ(r->bulletsLeft, 22);
  EXPECT_EQ(r->ammo, 0);
  EXPECT_FALSE(w.rig.iron->reloading);
}

// Sprinting off during a 1.75 s magazine reload: past half its time the
// reload completes at once, before that it is abandoned.
TEST(WeaponReload, SprintingOffCompletesOrCancelsByHowFarItGot) {
  struct Case {
    double sprintAt;
    // Completing moves the 20 missing rounds, 10 to 30 and 90 to 70. Cancelling must leave both
    // numbers as they were, with no partial load. Half of 1.75 s is 0.875 s, so sprinting at 1.0 s
    // completes and at 0.5 s cancels.
    int wantLeft, wantAmmo;
  } cases[] = {{1.0, 30, 70}, {0.5, 10, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sprintAt);
    WeaponWorld w;
    WeaponBehavior* r = w.give("Rifle", [](WeaponBehavior& g) {
      g.bulletsPerClip = g.bulletsToReload = 30;
      g.bulletsLeft = 10;
      g.ammo = 90;
    });
    w.equip(r);
    w.tap(InputButton::Reload);
    w.simulate(c.sprintAt);
    ASSERT_TRUE(w.rig.iron->reloading);
    // The forward axis goes with the sprint button so that the player really runs off instead of
    // holding the button while standing still.
    w.rig.script->setAxis(InputAxis::MoveY, w.now(), 1.0, 1);
    w.holdFor(InputButton::Sprint, 1.0);
    // In the first case this reaches only 1.5 s after the press, short of the full 1.75 s, so a
    // full magazine here can only come from the early completion.
    w.simulate(0.5);
    EXPECT_FALSE(w.rig.iron->reloading);
    EXPECT_EQ(r->bulletsLeft, c.wantLeft);
    EXPECT_EQ(r->ammo, c.wantAmmo);
    // Takes both cases well past 1.75 s, when a load still pending from the abandoned or completed
    // reload would show up.
    w.simulate(1.5);
    EXPECT_EQ(r->bulletsLeft, c.wantLeft) << "nothing more arrives later";
  }
}

TEST(WeaponReload, ASharedReserveIsWrittenOnEveryChange) {
  // 30 per step loads the missing five rounds in one go, 1 per step loads them singly, so both
  // ways of reloading have to keep the shared reserve in step.
  for (int perStep : {30, 1}) {
    SCOPED_TRACE(perStep);
    WeaponWorld w;
    WeaponBehavior* a = w.give("Pistol A", [&](WeaponBehavior& g) {
      g.bulletsPerClip = 30;
      g.bulletsToReload = perStep;
      g.bulletsLeft = 25;
      g.ammo = 50;
      g.reloadTime = 0.3f;
    });
    WeaponBehavior* b = w.give("Pistol B", [](WeaponBehavior& g) { g.ammo = 50; });
    a->SharedAmmo = true;
    a->WeaponIndexIfShared = 2;  // hands 0, A 1, B 2
    w.equip(a);
    w.tap(InputButton::Reload);
    // Long enough for the slower case: the first round at once and four more at 0.3 s each take
    // about 1.2 s.
    w.simulate(2.5);
    EXPECT_EQ(a->bulletsLeft, 30);
    EXPECT_EQ(a->ammo, 45);
    // Pistol B is never equipped and has no sharing set itself; its reserve follows from 50 to 45
    // only because A writes to the slot it names.
    EXPECT_EQ(b->ammo, 45);
  }
}

TEST(WeaponReload, ZeroRoundsPerStepStillLoadsOneAndEnds) {
  WeaponWorld w;
  WeaponBehavior* s = w.give("Revolver", [](WeaponBehavior& g) {
    g.bulletsPerClip = 6;
    // Taken literally, zero per step would never fill the magazine and the reload would never end.
    // It has to count as one: three steps take 3 to 6 and the reserve from 20 to 17.
    g.bulletsToReload = 0;
    g.bulletsLeft = 3;
    g.ammo = 20;
    g.reloadTime = 0.2f;
  });
  w.equip(s);
  w.tap(InputButton::Reload);
  w.simulate(1.5);
  EXPECT_EQ(s->bulletsLeft, 6);
  EXPECT_EQ(s->ammo, 17);
  EXPECT_FALSE(w.rig.iron->reloading);
}

TEST(WeaponReload, CheckForReloadReportsOnlyAReloadThatStarted) {
  WeaponWorld w;
  WeaponBehavior* r = w.give("Rifle", [](WeaponBehavior& g) {
    g.bulletsPerClip = g.bulletsToReload = 30;
    g.bulletsLeft = 10;
    g.ammo = 90;
  });
  w.step();
  // Selected directly, so that the first check comes about half a second into the level, inside
  // the two seconds in which no reload may start. The 1.7 s wait further down then passes that
  // limit.
  w.rig.inventory->StartSelect(1);
  w.simulate(0.5);
  EXPECT_FALSE(r->CheckForReload()) << "the level's first two seconds";
  EXPECT_FALSE(w.rig.iron->reloading);
  w.simulate(1.7);
  w.rig.motor->hideWeapon = true;
  EXPECT_FALSE(r->CheckForReload()) << "the weapon is lowered";
  w.rig.motor->hideWeapon = false;
  // Only hideWeapon has changed since the refusal just before, so the true result shows that the
  // lowered weapon was the one thing in the way.
  EXPECT_TRUE(r->CheckForReload());
  EXPECT_TRUE(w.rig.iron->reloading);
  EXPECT_FALSE(r->CheckForReload()) << "already reloading";
}

TEST(WeaponReload, EmptyMagazineReloadsByItselfAndAnEmptyReserveClicks) {
  WeaponWorld w;
  WeaponBehavior* r = w.give("Pistol", [](WeaponBehavior& g) {
    g.bulletsPerClip = g.bulletsToReload = 2;
    g.bulletsLeft = 2;
    g.ammo = 2;
    g.reloadTime = 0.5f;
    g.semiAuto = true;
  });
  w.equip(r);
  for (int i = 0; i < 2; ++i) {
    // With semiAuto each tap is one shot, so two taps empty the magazine of two.
    w.tap(InputButton::Fire);
    w.simulate(0.3);
  }
  EXPECT_EQ(r->bulletsLeft, 0);
  w.simulate(0.8);
  EXPECT_EQ(r->bulletsLeft, 2) << "the automatic reload";
  // The automatic reload used up the reserve, so these two shots leave both magazine and reserve
  // empty and no further reload can start.
  for (int i = 0; i < 2; ++i) {
    w.tap(InputButton::Fire);
    w.simulate(0.3);
  }
  // Counted after the last real shots, so that their own sounds don't enter the comparison and
  // exactly one new one-shot is the click.
  int clicks = w.sources[1]->oneShotCount();
  w.tap(InputButton::Fire);
  w.simulate(0.3);
  EXPECT_EQ(w.sources[1]->oneShotCount(), clicks + 1);
  EXPECT_EQ(w.sources[1]->lastOneShot()->name(), "Click");
}

// ---- off-hand melee -----------------------------------------------------------

WeaponBehavior* punchingRifle(WeaponWorld& w, const std::function<void(WeaponBehavior&)>& more = {}) {
  return w.give("Rifle", [&](WeaponBehavior& g) {
    g.bulletsPerClip = g.bulletsToReload = g.bulletsLeft = 30;
    g.ammo = 30;
    g.offhandMeleeAttack = true;
    g.offhandMeleeRange = 1.5f;
    g.offhandMeleeDamage = 60;
    // Gunshot and punch damage differ, so the hit points lost tell which of the two landed.
    g.damage = 10;
    // Runs last so that a test can override any of the settings above. The check is needed because
    // calling an empty std::function throws.
    if (more) more(g);
  });
}

TEST(WeaponOffhand, APunchHitsOnceWithItsOwnReachAndDamage) {
  WeaponWorld w;
  auto guard = w.npc("Guard", {0, 0, 1.1f});
  WeaponBehavior* r = punchingRifle(w, [](WeaponBehavior& g) { g.projectileCount = 5; });
  w.equip(r);
  w.tap(InputButton::Melee);
  w.simulate(0.5);
  // The guard at 1.1 m is inside the punch's 1.5 m reach. A cast per pellet would cost 5 x 60 =
  // 300, and the weapon's own damage would show as tens.
  EXPECT_FLOAT_EQ(guard.damage->initialHitPoints - guard.damage->hitPoints, 60) << "one cast for five pellets";
  EXPECT_EQ(r->bulletsLeft, 30);
  EXPECT_EQ(w.model(r)->triggerCount("Melee"), 1);
  EXPECT_FALSE(r->meleeActive);
}

// The punch's wait outlasts the attack's flag: it must stay a punch, not
// turn into a free gunshot at the guard 5 m away.
TEST(WeaponOffhand, ALongPunchDoesNotBecomeAGunshot) {
  WeaponWorld w;
  auto guard = w.npc("Guard", {0, 0, 5});
  WeaponBehavior* r = punchingRifle(w, [](WeaponBehavior& g) {
    // The attack's flag falls after 0.3 s but the blow is due at 0.5 s; in those 0.2 s the pending
    // blow must still know that it is a punch.
    g.offhandMeleeDelay = 0.5f;
    g.meleeAttackTime = 0.3f;
  });
  w.equip(r);
  w.tap(InputButton::Melee);
  w.simulate(0.8);
  EXPECT_FLOAT_EQ(guard.damage->hitPoints, guard.damage->initialHitPoints);
  EXPECT_EQ(r->bulletsLeft, 30);
}

TEST(WeaponOffhand, RefusedTooSoonProneMovingMidBurstAndWhileReadying) {
  // Each arrange breaks one condition on a weapon that is otherwise ready. The first row changes
  // nothing and proves that the punch would come, without which the refusals would mean little.
  struct Case {
    const char* name;
    std::function<void(WeaponWorld&, WeaponBehavior*)> arrange;
    bool punches;
  } cases[] = {
      {"ready and still", [](WeaponWorld&, WeaponBehavior*) {}, true},
      {"within meleeAttackTime of the last", [](WeaponWorld& w, WeaponBehavior* r) { r->lastMeleeTime = w.rt().time().time() - 0.1f; }, false},
      {"crawling",
       [](WeaponWorld& w, WeaponBehavior*) {
         w.tap(InputButton::Prone);
         w.simulate(1.5);
         w.rig.script->setAxis(InputAxis::MoveY, w.now(), 2, 1);
         w.simulate(0.3);
         // A failed ASSERT_TRUE returns from this lambda only, not from the test, so the loop goes
         // on with the case after reporting it.
         ASSERT_TRUE(w.rig.motor->prone && w.rig.motor->moving);
       },
       false},
      {"mid-burst", [](WeaponWorld&, WeaponBehavior* r) { r->burstState = true; r->burstFire = true; r->burstShotsFired = 3; r->burstShots = 3; }, false},
      {"mid-pull", [](WeaponWorld&, WeaponBehavior* r) { r->fireHoldMult = 0.3f; }, false},
      {"readying", [](WeaponWorld& w, WeaponBehavior* r) { r->startTime = w.rt().time().time(); r->readyTimeAmt = 0.6f; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    WeaponBehavior* r = punchingRifle(w);
    w.equip(r);
    w.step();
    c.arrange(w, r);
    // The melee press is seen in the next frame's update.
    w.tap(InputButton::Melee);
    // A single frame, so that short-lived conditions such as the 0.1 s since the last punch still
    // hold; it is the animation trigger that is checked, not the blow.
    w.step();
    EXPECT_EQ(w.model(r)->triggerCount("Melee"), c.punches ? 1 : 0);
  }
}

TEST(WeaponOffhand, AnEmptyWeaponWithMeleeIfNoAmmoPunchesOnAFirePress) {
  WeaponWorld w;
  WeaponBehavior* r = punchingRifle(w, [](WeaponBehavior& g) {
    // With the reserve empty as well, no automatic reload can come between the press and the
    // punch.
    g.bulletsLeft = 0;
    g.ammo = 0;
    g.meleeIfNoAmmo = true;
  });
  w.equip(r);
  int clicks = w.sources[1]->oneShotCount();
  w.tap(InputButton::Fire);
  w.simulate(0.2);
  EXPECT_EQ(w.model(r)->triggerCount("Melee"), 1);
  EXPECT_EQ(w.sources[1]->oneShotCount(), clicks) << "no empty click";
}

// ---- block -----------------------------------------------------------------------

TEST(WeaponBlock, FrontBehindAndRangedWithOnlyBlockMelee) {
  struct Case {
    const char* name;
    Vec3 attacker;
    bool melee, onlyMelee;
    // Of 40 damage, a blockDefenseAmt of 0.5 lets 20 through; 40 lost means the block did not
    // count. The player faces +z, so the attacker beside stands about 76 degrees off the front.
    float lost;
  } cases[] = {
      {"in front, melee", {0, 0.9f, 2}, true, false, 20},
      {"behind", {0, 0.9f, -2}, true, false, 40},
      {"beside, outside the cover", {2, 0.9f, 0.5f}, true, false, 40},
      {"in front, ranged", {0, 0.9f, 8}, false, false, 20},
      {"in front, ranged, only melee blocks", {0, 0.9f, 8}, false, true, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    WeaponBehavior* sword = w.give("Sword", [&](WeaponBehavior& g) {
      g.meleeSwingDelay = 0.2f;
      g.zoomIsBlock = true;
      g.blockDefenseAmt = 0.5f;
      g.onlyBlockMelee = c.onlyMelee;
      g.doReload = false;
      g.ammo = 1;
    });
    w.equip(sword);
    SceneObject* enemy = w.create("Enemy");
    enemy->setPosition(c.attacker);
    w.rig.fps->hitPoints = 100;
    w.rig.fps->zoomed = true;
    w.rig.fps->ApplyDamage(40, enemy, c.melee);
    EXPECT_FLOAT_EQ(100 - w.rig.fps->hitPoints, c.lost);
    // Checked in every case, so the guard drops even when the hit came from outside its cover and
    // was not blocked.
    EXPECT_FALSE(w.rig.fps->zoomed) << "a hit ends the guard";
  }
}

// ---- pooled things reused -----------------------------------------------------------

TEST(WeaponPools, APooledAmmunitionPickupCanBeTakenEachTimeItComesBack) {
  WeaponWorld w;
  WeaponBehavior* r = w.give("Rifle", [](WeaponBehavior& g) { g.ammo = 10; });
  SceneObject* box = w.create("Ammo Box");
  box->setPosition({0, -50, 0});
  auto* pickup = box->addComponent<AmmoPickup>();
  pickup->weaponNumber = 1;
  pickup->ammoToAdd = 5;
  // Has to match the box's place in poolObjects below, where slot 0 is left empty.
  pickup->objectPoolIndex = 1;
  auto* pool = w.create("Pool")->addComponent<ObjectPool>();
  pool->poolObjects = {Ref<SceneObject>(), Ref<SceneObject>(box)};
  // With one copy in the pool the same object has to serve all three rounds, so a used flag left
  // over from the last pickup would show at once.
  pool->poolSizes = {1, 1};
  w.equip(r);
  for (int i = 0; i < 3; ++i) {
    SceneObject* copy = pool->SpawnPooledObj(1, {0, 0, 2}, Quat::identity());
    ASSERT_TRUE(copy);
    auto* p = copy->getComponent<AmmoPickup>();
    EXPECT_FALSE(p->used) << "round " << i;
    p->PickUpItem(w.rig.player);
    // The reserve grows by 5 a round: 15, 20, 25.
    EXPECT_EQ(r->ammo, 10 + 5 * (i + 1)) << "round " << i;
    EXPECT_FALSE(copy->activeSelf());
    w.step();
  }
}

TEST(WeaponPools, ChainedExplosionsWaitForTheirDelay) {
  WeaponWorld w;
  auto barrel = [&](const char* name, Vec3 at) {
    SceneObject* o = addBox(w.rt(), name, at, {0.6f, 1, 0.6f});
    auto* e = o->addComponent<ExplosiveObject>();
    e->chainDelay = 0.3f;
    e->radius = 3;
    // Each barrel's sound carries its own name, so the explosions can be counted apart.
    e->explosionSound = name;
    return e;
  };
  ExplosiveObject* first = barrel("Barrel 1", {10, 0.5f, 10});
  // Held by Ref because the barrel destroys itself in its blast; the last check reads the Ref as
  // empty, which a raw pointer could not tell. At 1.5 m from the first it is well inside the
  // radius of 3.
  Ref<ExplosiveObject> second = barrel("Barrel 2", {11.5f, 0.5f, 10});
  w.step(2);
  first->ApplyDamage(100);
  EXPECT_EQ(w.rig.sounds->count("Barrel 1"), 1);
  w.simulate(0.2);
  EXPECT_EQ(w.rig.sounds->count("Barrel 2"), 0);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->chainPending);
  // The two waits of 0.2 s stand on either side of the 0.3 s delay: pending at 0.2 s, exploded by
  // 0.4 s.
  w.simulate(0.2);
  EXPECT_EQ(w.rig.sounds->count("Barrel 2"), 1);
  EXPECT_FALSE(second) << "gone with its blast";
}

}  // namespace
}  // namespace game::test
