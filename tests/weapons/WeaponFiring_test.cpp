// Shots and swings: pellets into an NPC's body part, the spread by stance
// and string of fire, water surfaces, swings left and right, and the pull
// and release of bows and grenades with what the projectile is told.
#include <gtest/gtest.h>

#include "WeaponWorld.h"
#include "player/Projectiles.h"
#include "player/Props.h"
#include "player/PlayerHud.h"
#include "platform/physics/RigidBody.h"

namespace game::test {
namespace {

using namespace eng;

TEST(WeaponHits, ShotgunPelletsEachDamageTheBodyPartButOnlyThreeShowImpacts) {
  WeaponWorld w;
  auto guard = w.npc("Guard", {0, 0, 5});
  WeaponBehavior* shotgun = w.give("Shotgun", [](WeaponBehavior& g) {
    // Eight pellets exceed the three impacts that are shown, which lets the test tell damage
    // counted per pellet from effects that are capped.
    g.projectileCount = 8;
    // Spread is sideways offset per metre of distance: at 5 m a pellet strays at most 0.02 x 5 =
    // 0.1 m on each axis, so the whole pattern fits on the body part.
    g.shotSpread = 0.02f;
    g.damage = 5;
    g.bulletsPerClip = g.bulletsToReload = g.bulletsLeft = 6;
    g.semiAuto = true;
  });
  w.equip(shotgun);
  // Read just before the shot, so the difference below is the damage of this one trigger pull: 8 x
  // 5 = 40.
  float before = guard.damage->hitPoints;
  w.tap(InputButton::Fire);
  w.step(2);
  EXPECT_FLOAT_EQ(before - guard.damage->hitPoints, 8 * 5.0f) << "every pellet lands on the part";
  EXPECT_EQ(w.effects->impacts, 3);
  EXPECT_EQ(w.effects->marks, 0) << "no bullet marks on flesh";
  EXPECT_TRUE(w.rig.hud->hitMarkerVisible);
}

TEST(WeaponHits, DeadNpcsAndOtherLayersTakeNoDamage) {
  WeaponWorld w;
  auto guard = w.npc("Guard", {0, 0, 5});
  // Disabling the AI stands for death here. The collider remains, which is why the shot still
  // shows an impact while hit points and hit marker stay untouched.
  guard.ai->setEnabled(false);
  WeaponBehavior* r = w.give("Rifle", [](WeaponBehavior& g) { g.bulletsLeft = 30; });
  w.equip(r);
  w.tap(InputButton::Fire);
  w.step(2);
  EXPECT_FLOAT_EQ(guard.damage->hitPoints, guard.damage->initialHitPoints);
  EXPECT_FALSE(w.rig.hud->hitMarkerVisible);
  EXPECT_EQ(w.effects->impacts, 1) << "the body still shows the strike";
}

TEST(WeaponSpread, ByZoomCrouchModeAndStringOfFire) {
  struct Case {
    const char* name;
    bool zoomed, crouched, selectableSemi, recoilIncrease;
    // The count is of shots already fired, so 4 means the fifth shot is next. From the sixth on
    // the factor is (count - 3) to the power 0.6: 5 gives 2^0.6, about 1.52, and 6 gives 3^0.6,
    // about 1.93.
    int bulletsJustFired;
    // Factors do not simply multiply: zoom gives a third and selectable semi a half, yet together
    // they give 0.2 and not 0.17. Crouching does multiply, as 0.2 x 0.75 = 0.15 shows.
    float want;  // x shotSpread (0.1)
  } cases[] = {
      {"standing, automatic", false, false, false, false, 0, 1.0f},
      {"standing, selectable semi", false, false, true, false, 0, 0.5f},
      {"zoomed, automatic", true, false, false, false, 0, 1.0f / 3},
      {"zoomed, selectable semi", true, false, true, false, 0, 0.2f},
      {"zoomed and crouched, selectable semi", true, true, true, false, 0, 0.15f},
      {"crouched", false, true, false, false, 0, 0.75f},
      {"string of fire, fifth shot", false, false, false, true, 4, 1.2f},
      {"string of fire, sixth shot", false, false, false, true, 5, std::pow(2.0f, 0.6f)},
      {"string of fire, seventh shot", false, false, false, true, 6, std::pow(3.0f, 0.6f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    WeaponBehavior* r = w.give("Rifle", [&](WeaponBehavior& g) {
      g.shotSpread = 0.1f;
      g.fireModeSelectable = c.selectableSemi;
      g.semiAuto = c.selectableSemi;
      g.useRecoilIncrease = c.recoilIncrease;
    });
    w.equip(r);
    // Stance and shot count are set after equipping, and no step follows, so no frame update can
    // overwrite them before the spread is read.
    w.rig.fps->zoomed = c.zoomed;
    w.rig.motor->crouched = c.crouched;
    r->bulletsJustFired = c.bulletsJustFired;
    EXPECT_NEAR(r->spreadInForce(), 0.1f * c.want, 1e-5f);
    // And a pellet stays inside that square around the aim.
    for (int i = 0; i < 20; ++i) {
      // Undoing the weapon's rotation gives the direction in the weapon's own axes. It is not
      // normalised: z stays 1, and x and y are the offsets that the spread bounds directly.
      Vec3 local = r->object().rotation().inverse() * r->SprayDirection();
      EXPECT_LE(std::fabs(local.x), 0.1f * c.want + 1e-5f);
      EXPECT_LE(std::fabs(local.y), 0.1f * c.want + 1e-5f);
      EXPECT_NEAR(local.z, 1, 1e-5f);
    }
  }
}

TEST(WeaponSpread, TheStringResetsAfterAPause) {
  WeaponWorld w;
  WeaponBehavior* r = w.give("Rifle", [](WeaponBehavior& g) {
    g.fireRate = 0.1f;
    g.bulletsLeft = 30;
  });
  w.equip(r);
  // holdFor sets up the press and simulate lets the time pass, so the two durations match. At 0.1
  // s between shots, 0.45 s leaves room for at least four.
  w.holdFor(InputButton::Fire, 0.45);
  w.simulate(0.45);
  EXPECT_GE(r->bulletsJustFired, 4);
  // The pause is four times the fire rate, long enough for the string to count as ended and the
  // spread to start again from the first shot.
  w.simulate(0.4);
  EXPECT_EQ(r->bulletsJustFired, 0);
}

TEST(WeaponHits, AShotIntoWaterMarksTheSurfaceAndHitsWhatLiesBehind) {
  WeaponWorld w;
  SceneObject* water = addBox(w.rt(), "Pond", {0, 1.6f, 3}, {4, 4, 0.2f}, "Water", 4);
  // As a trigger the water does not stop the shot. One bullet must both mark the surface and go on
  // to the crate 3 m behind it.
  water->getComponent<BoxCollider>()->isTrigger = true;
  SceneObject* crate = addBox(w.rt(), "Crate", {0, 1.6f, 6}, {1, 1, 1}, "Untagged", 1);
  auto* breakable = crate->addComponent<BreakableObject>();
  breakable->hitPoints = 100;
  WeaponBehavior* r = w.give("Rifle", [](WeaponBehavior& g) {
    g.bulletsLeft = 30;
    g.damage = 15;
  });
  w.equip(r);
  w.tap(InputButton::Fire);
  w.step(2);
  // 100 - 15 = 85 shows one full hit, neither reduced by the water nor counted twice.
  EXPECT_FLOAT_EQ(breakable->hitPoints, 85);
  EXPECT_EQ(w.effects->impacts, 1) << "one effect, on the surface";
  // The pond is centred at z = 3 and is 0.2 thick, so its near face lies at 2.9. An effect on the
  // crate would be at about 5.5.
  EXPECT_NEAR(w.effects->lastImpactPoint.z, 2.9f, 0.05f);
  EXPECT_EQ(w.effects->marks, 0) << "water takes no mark";
}

TEST(WeaponMelee, SwingsAlternateAndAreRightHandedWhileABackstabIsPossible) {
  WeaponWorld w;
  WeaponBehavior* knife = w.give("Knife", [](WeaponBehavior& g) {
    g.meleeSwingDelay = 0.2f;
    g.fireRate = 0.5f;
    g.range = 1.5f;
    g.damage = 30;
    g.doReload = false;
    g.ammo = 1;
    g.semiAuto = true;
  });
  w.equip(knife);
  // Each swing waits 0.6 s, past the 0.5 s fire rate, so the next tap is not refused as too early.
  auto swing = [&] {
    w.tap(InputButton::Fire);
    w.simulate(0.6);
  };
  // Three swings from a fresh knife go left, right, left, which gives the counts of 2 and 1 below.
  for (int i = 0; i < 3; ++i) swing();
  EXPECT_EQ(w.model(knife)->triggerCount("MeleeSwingLeft"), 2);
  EXPECT_EQ(w.model(knife)->triggerCount("MeleeSwingRight"), 1);
  EXPECT_EQ(knife->ammo, 1) << "swings spend nothing";
  // An NPC in reach that has lost sight of the player behind it: every
  // swing is a right swing. A backstab slows time, so each swing waits out
  // the knife's rate in game time, not in frames.
  auto sentry = w.npc("Sentry", {0, 0, 1.3f});
  // Enough hit points that backstabs cannot kill the sentry. A dead one would stop offering a
  // backstab and the swings would alternate again.
  sentry.damage->hitPoints = 1e6f;
  for (int i = 0; i < 3; ++i) {
    w.tap(InputButton::Fire);
    const float until = w.rt().time().time() + 0.6f;
    // The bound of 600 frames ends the loop even if game time crawls, so a fault shows as a failed
    // check and not as a hang.
    for (int k = 0; k < 600 && w.rt().time().time() < until; ++k) {
      // Set again before every step, so the condition holds in each frame whatever the NPC's own
      // update works out.
      sentry.ai->state.playerIsBehind = true;
      w.step();
    }
  }
  // Three plain hits would take 90 hit points. Losing more than that shows that the damage was
  // raised.
  EXPECT_LT(sentry.damage->hitPoints, 1e6f - 3 * 30) << "the swings were backstabs";
  EXPECT_TRUE(w.rig.fps->canBackstab);
  EXPECT_EQ(w.model(knife)->triggerCount("MeleeSwingLeft"), 2);
  // One right swing from before and three backstabs make 4, while the left count stays at 2.
  EXPECT_EQ(w.model(knife)->triggerCount("MeleeSwingRight"), 4);
}

TEST(WeaponMelee, TheSwingHitsAfterItsDelayAndANewSwingCancelsAPendingOne) {
  WeaponWorld w;
  auto guard = w.npc("Guard", {0, 0, 1.2f});
  WeaponBehavior* knife = w.give("Knife", [](WeaponBehavior& g) {
    g.meleeSwingDelay = 0.3f;
    // The rate is shorter than the 0.3 s swing delay, so a second swing can begin while the first
    // has yet to land. A slower rate would refuse the second press and leave nothing to cancel.
    g.fireRate = 0.1f;
    g.range = 1.5f;
    g.damage = 25;
    g.doReload = false;
    g.ammo = 1;
    g.semiAuto = true;
  });
  w.equip(knife);
  float hp = guard.damage->hitPoints;
  w.tap(InputButton::Fire);
  w.simulate(0.2);
  EXPECT_FLOAT_EQ(guard.damage->hitPoints, hp) << "not yet";
  w.simulate(0.2);
  EXPECT_FLOAT_EQ(guard.damage->hitPoints, hp - 25);
  // Two presses 0.15 s apart: only the second swing lands.
  w.tap(InputButton::Fire);
  // The first swing would land at 0.3 s and the second lands at about 0.45 s. If both counted the
  // guard would be at hp - 75.
  w.tap(InputButton::Fire, 0.15);
  w.simulate(0.8);
  EXPECT_FLOAT_EQ(guard.damage->hitPoints, hp - 50);
}

// The projectile pool of these tests: pool 1 holds copies of `pattern`.
ObjectPool* poolOf(WeaponWorld& w, SceneObject* pattern) {
  auto* pool = w.create("Pool")->addComponent<ObjectPool>();
  // Entry 0 is an empty placeholder so that the pattern sits at index 1, the projectilePoolIndex
  // the weapons use. The sizes run parallel to the objects, which leaves two copies of the
  // pattern.
  pool->poolObjects = {Ref<SceneObject>(), Ref<SceneObject>(pattern)};
  pool->poolSizes = {1, 2};
  return pool;
}

// Builds the bare body of a projectile. The caller adds ArrowObject or GrenadeObject before
// passing it to poolOf, so that the pooled copies carry it.
SceneObject* projectilePattern(WeaponWorld& w, const std::string& name) {
  SceneObject* p = w.create(name);
  // Parked far below the scene, so the pattern's own collider cannot get in the way of a shot.
  p->setPosition({0, -50, 0});
  auto* box = p->addComponent<BoxCollider>();
  box->size = {0.1f, 0.1f, 0.1f};
  auto* body = p->addComponent<RigidBody>();
  body->mass = 0.5f;
  return p;
}

TEST(WeaponPull, ABowHeldHalfTheMaximumLaunchesAtHalfItsForce) {
  WeaponWorld w;
  SceneObject* arrow = projectilePattern(w, "Arrow");
  arrow->addComponent<ArrowObject>()->damageAdd = 40;
  poolOf(w, arrow);
  WeaponBehavior* bow = w.give("Bow", [](WeaponBehavior& g) {
    g.fireOnRelease = true;
    g.doReload = false;
    g.ammo = 10;
    g.projectilePoolIndex = 1;
    g.maxHoldTime = 3;
    g.pullProjectileForce = true;
    g.projectileForce = 20;
    g.minimumProjForce = 1.5f;
    g.fireRate = 0.5f;
  });
  w.equip(bow);
  w.holdFor(InputButton::Fire, 1.5);
  w.simulate(1.5);
  // 1.5 s of a maximum of 3 s is half a pull. It is read while the pull stands, because the launch
  // sets it back to 0.
  EXPECT_NEAR(bow->fireHoldMult, 0.5f, 0.02f);
  w.simulate(1.0);  // released: pullTime has passed, then releaseTime
  ASSERT_TRUE(bow->projectile);
  // The minimum force is added to the pulled share: 1.5 + 0.5 x 20 = 11.5. The arrow's bonus
  // damage scales the same way, 0.5 x 40 = 20.
  EXPECT_NEAR(bow->projectileForceAmt, 11.5f, 0.3f);
  auto* a = bow->projectile->getComponent<ArrowObject>();
  EXPECT_NEAR(a->velFactor, 0.5f, 0.02f);
  EXPECT_NEAR(a->damageAddAmt, 20, 0.8f);
  EXPECT_EQ(a->objectPoolIndex, 1);
  EXPECT_EQ(bow->ammo, 9);
  EXPECT_EQ(bow->fireHoldMult, 0);
  EXPECT_FALSE(bow->doReleaseFire);
}

TEST(WeaponPull, AnArrowWoundsTheNpcItStrikesAndStaysInIt) {
  WeaponWorld w;
  auto target = w.npc("Target", {0, 0, 4});
  const float hp = target.damage->hitPoints;
  SceneObject* arrow = projectilePattern(w, "Arrow");
  auto* pattern = arrow->addComponent<ArrowObject>();
  pattern->baseDamage = 20;
  pattern->damageAdd = 40;
  poolOf(w, arrow);
  WeaponBehavior* bow = w.give("Bow", [](WeaponBehavior& g) {
    g.fireOnRelease = true;
    g.doReload = false;
    g.ammo = 10;
    g.projectilePoolIndex = 1;
    g.maxHoldTime = 1;
    g.pullProjectileForce = true;
    g.projectileForce = 10;
    g.minimumProjForce = 1.5f;
    g.fireRate = 0.5f;
  });
  w.equip(bow);
  // Held longer than the maximum of 1 s, so the pull must be capped at 1. At 1.2 the bonus would
  // be 48 and the total 68 instead of 60.
  w.holdFor(InputButton::Fire, 1.2);
  w.simulate(3);
  ASSERT_TRUE(bow->projectile);
  EXPECT_TRUE(bow->projectile->getComponent<ArrowObject>()->stuck);
  EXPECT_EQ(bow->projectile->parent(), &target.part->object()) << "it stays in the part it struck";
  EXPECT_FLOAT_EQ(target.damage->hitPoints, hp - (20 + 40)) << "base damage and the bonus of a full pull, no more";
}

TEST(WeaponPull, AShortTapStillPlaysTheWholePullBeforeTheShot) {
  WeaponWorld w;
  SceneObject* arrow = projectilePattern(w, "Arrow");
  arrow->addComponent<ArrowObject>();
  poolOf(w, arrow);
  WeaponBehavior* bow = w.give("Bow", [](WeaponBehavior& g) {
    g.fireOnRelease = true;
    g.doReload = false;
    g.ammo = 10;
    g.projectilePoolIndex = 1;
    g.projectileForce = 10;
  });
  w.equip(bow);
  // The button is up after 0.1 s, but the shot waits for the pull of 0.5 s and the release of 0.5
  // s. The checks fall at 0.45, 0.9 and 1.1 s, one in each stage.
  w.holdFor(InputButton::Fire, 0.1);
  w.simulate(0.45);
  EXPECT_EQ(bow->ammo, 10) << "still in the pull (pullTime 0.5)";
  w.simulate(0.45);
  EXPECT_EQ(bow->ammo, 10) << "releasing (releaseTime 0.5)";
  w.simulate(0.2);
  EXPECT_EQ(bow->ammo, 9);
}

TEST(WeaponPull, GrenadeFuseByPullAndAPooledGrenadeGoesOffEveryThrow) {
  struct Case {
    const char* name;
    double hold;
    // Pulling cooks the grenade. The wanted values fit the unpulled share of fuseTime plus 0.2 s:
    // 2 + 0.2 for a tap and 0 + 0.2 for a full pull.
    float fuse;
  } cases[] = {{"a tap", 0.0, 2.2f}, {"a full pull", 3.1, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    SceneObject* g = projectilePattern(w, "Grenade");
    auto* grenade = g->addComponent<GrenadeObject>();
    grenade->explosionSound = "Boom";
    grenade->radius = 3;
    grenade->damage = 1;
    poolOf(w, g);
    WeaponBehavior* thrown = w.give("Grenades", [](WeaponBehavior& t) {
      t.fireOnRelease = true;
      t.doReload = false;
      t.ammo = 3;
      t.projectilePoolIndex = 1;
      t.projectileForce = 3;
      t.fuseTime = 2;
      t.maxHoldTime = 3;
    });
    w.equip(thrown);
    int booms = 0;
    // Three throws from a pool of two copies, so at least one copy is thrown twice and has to arm
    // itself anew.
    for (int throwNo = 0; throwNo < 3; ++throwNo) {
      if (c.hold > 0) w.holdFor(InputButton::Fire, c.hold);
      else w.tap(InputButton::Fire);
      // The 1.1 s covers the pull and release times that a tap still has to play out. After a long
      // hold it is more than enough.
      w.simulate(std::max(c.hold, 0.0) + 1.1);
      ASSERT_TRUE(thrown->projectile) << "throw " << throwNo;
      EXPECT_NEAR(thrown->projectile->getComponent<GrenadeObject>()->fuseTimeAmt, c.fuse, 0.03f);
      w.simulate(c.fuse + 0.2);
      // The expected count rises by one per throw, so a grenade that stays silent and one that
      // goes off twice both fail here.
      EXPECT_EQ(w.rig.sounds->count("Boom"), ++booms) << "throw " << throwNo;
      w.simulate(0.6);
    }
    EXPECT_EQ(thrown->ammo, 0);
  }
}

TEST(WeaponPull, CancellingAPullOwesNoShot) {
  WeaponWorld w;
  SceneObject* arrow = projectilePattern(w, "Arrow");
  arrow->addComponent<ArrowObject>();
  poolOf(w, arrow);
  WeaponBehavior* bow = w.give("Bow", [](WeaponBehavior& g) {
    g.fireOnRelease = true;
    g.doReload = false;
    g.ammo = 10;
    g.projectilePoolIndex = 1;
  });
  w.equip(bow);
  w.holdFor(InputButton::Fire, 0.1);
  w.simulate(1.05);  // the release shot is due now
  // Around this moment the shot is either marked as due or already fired. Either is accepted, as
  // which one depends on the exact frame.
  ASSERT_TRUE(bow->doReleaseFire || bow->ammo == 9);
  // Forces the narrowest case, a shot owed in the same frame as the cancel, whatever the timing
  // above led to.
  bow->doReleaseFire = true;  // due this very frame
  bow->CancelWeaponPull(true);
  EXPECT_FALSE(bow->doReleaseFire);
  // Taken after the cancel, because the shot may already have been spent. A full second without
  // further loss shows that nothing was still owed.
  int ammo = bow->ammo;
  w.simulate(1.0);
  EXPECT_EQ(bow->ammo, ammo);
  EXPECT_GE(w.model(bow)->triggerCount("Neutral"), 1);
}

}  // namespace
}  // namespace game::test
