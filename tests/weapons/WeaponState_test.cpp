// The weapon's own frame: first-frame clamps, fire modes and their
// switching, the sprint block and its recovery, the firing clock, and the
// guards that keep a badly set-up weapon from misbehaving.
#include <gtest/gtest.h>

#include "WeaponWorld.h"
#include "player/CameraControl.h"
#include "player/InputControl.h"
#include "player/MovePlayerAndCamera.h"
#include "player/SmoothMouseLook.h"

namespace game::test {
namespace {

using namespace eng;

WeaponBehavior* rifle(WeaponWorld& w, const std::function<void(WeaponBehavior&)>& more = {}) {
  return w.give("Rifle", [&](WeaponBehavior& r) {
    r.fireRate = 0.1f;
    r.bulletsPerClip = 30;
    r.bulletsToReload = 30;
    r.bulletsLeft = 30;
    r.ammo = 90;
    if (more) more(r);
  });
}

TEST(WeaponSetUp, FirstFrameClampsTheConfiguredAmmunition) {
  struct Case {
    const char* name;
    int bulletsToReload, bulletsLeft, ammo, maxAmmo;
    float meleeSwingDelay;
    int wantToReload, wantLeft, wantAmmo;
  } cases[] = {
      {"defaults: 50 per reload becomes a whole magazine", 50, 45, 150, 999, 0, 30, 30, 150},
      {"negative reserve and magazine become empty", 30, -3, -5, 999, 0, 30, 0, 0},
      {"reserve above its cap is cut to it", 1, 10, 500, 120, 0, 1, 10, 120},
      {"a melee weapon starts with a full 'magazine'", -4, 0, 0, 999, 0.3f, 0, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    WeaponBehavior* wb = w.give("Gun", [&](WeaponBehavior& g) {
      g.bulletsToReload = c.bulletsToReload;
      g.bulletsLeft = c.bulletsLeft;
      g.ammo = c.ammo;
      g.maxAmmo = c.maxAmmo;
      g.meleeSwingDelay = c.meleeSwingDelay;
    });
    w.equip(wb);
    EXPECT_EQ(wb->bulletsToReload, c.wantToReload);
    EXPECT_EQ(wb->bulletsLeft, c.wantLeft);
    EXPECT_EQ(wb->ammo, c.wantAmmo);
    EXPECT_EQ(wb->shootStartTime, -1.0f);
  }
}

// The same clamps, said when the file is loaded, at the field the file set:
// a default that is clamped (50 per reload of a 30-round magazine) is the
// weapon's design and is not warned about.
TEST(WeaponSetUp, RoundsAFileSetsBeyondTheirBoundsAreWarnedWhereTheyAreSet) {
  WeaponWorld w;
  std::vector<ContentError> errors;
  auto scene = w.content().parseScene(R"({"objects": [
      {"name": "Gun", "components": [{"type": "WeaponBehavior", "fields": {"bulletsLeft": 45, "ammo": -5}}]},
      {"name": "Knife", "components": [{"type": "WeaponBehavior", "fields": {"bulletsLeft": 45, "meleeSwingDelay": 0.3}}]}]})",
                                      "guns.json", errors);
  ASSERT_TRUE(scene) << (errors.empty() ? "" : errors[0].text());
  std::vector<std::string> warned;
  for (auto& l : w.log().lines())
    if (l.level == LogLevel::Warning && l.text.starts_with("guns.json: ")) warned.push_back(l.text);
  EXPECT_EQ(warned, (std::vector<std::string>{
                        "guns.json: /objects/0/components/0/fields/bulletsLeft: 45 is outside 0..bulletsPerClip (30); "
                        "the weapon clamps it to 30 on its first frame",
                        "guns.json: /objects/0/components/0/fields/ammo: -5 is outside 0..maxAmmo (999); the weapon "
                        "clamps it to 0 on its first frame"}));
}

// One second of held fire at 60 frames a second with 0.1 s between shots.
TEST(WeaponFireModes, OneSecondOfHeldFirePerMode) {
  struct Case {
    const char* name;
    bool semi, burst;
    int shots;
  } cases[] = {
      {"semi-automatic fires once per press", true, false, 1},
      {"burst fires its three shots and stops", false, true, 3},
      // Shots are due at 0, 0.1, ... 1.0 s; the one due as the button is
      // let go may go out up to a fifth of the rate early, so it counts.
      {"automatic fires every 0.1 s", false, false, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    WeaponBehavior* r = rifle(w, [&](WeaponBehavior& g) {
      g.semiAuto = c.semi;
      g.burstFire = c.burst;
    });
    w.equip(r);
    w.holdFor(InputButton::Fire, 1.0);
    w.simulate(1.5);
    EXPECT_EQ(30 - r->bulletsLeft, c.shots);
    EXPECT_FALSE(r->burstState);
  }
}

TEST(WeaponFireModes, AutomaticShotSoundsAlternateExactlyOneRateApart) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w);
  w.equip(r);
  w.holdFor(InputButton::Fire, 0.5);
  std::vector<double> starts;
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 40; ++i) {
    w.step();
    for (int s : {0, 2})
      if (w.sources[s]->scheduleCount() != seen[s]) {
        seen[s] = w.sources[s]->scheduleCount();
        starts.push_back(w.sources[s]->scheduledTime());
      }
  }
  ASSERT_GE(starts.size(), 5u);
  EXPECT_EQ(seen[0], seen[2]) << "the two sources take turns";
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], double(0.1f), 1e-9) << "shot " << i;
}

TEST(WeaponFireModes, ABurstIsNotExtendedByPressingAgainAndASwitchResetsIt) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w, [](WeaponBehavior& g) { g.burstFire = true; });
  w.equip(r);
  w.tap(InputButton::Fire);
  w.tap(InputButton::Fire, 0.12);
  w.simulate(0.8);
  EXPECT_EQ(30 - r->bulletsLeft, 3);
  // A second press fires a second burst, cut short by a weapon switch.
  w.tap(InputButton::Fire);
  w.step(4);
  w.rig.inventory->StartSelect(0);
  w.simulate(0.6);
  EXPECT_LT(30 - r->bulletsLeft, 6);
  EXPECT_EQ(r->burstShotsFired, 0);
}

TEST(WeaponFireModes, TheModeButtonCyclesAndRefusesWhileReloading) {
  struct Case {
    const char* name;
    bool burstAndAuto, burst;
    std::vector<const char*> cycle;
  } cases[] = {
      {"semi, burst and automatic", true, false,
       {"hud.firemode.semi", "hud.firemode.burst", "hud.firemode.auto", "hud.firemode.semi"}},
      {"semi and automatic", false, false, {"hud.firemode.semi", "hud.firemode.auto", "hud.firemode.semi"}},
      {"semi and burst", false, true, {"hud.firemode.semi", "hud.firemode.burst", "hud.firemode.semi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    WeaponBehavior* r = rifle(w, [&](WeaponBehavior& g) {
      g.fireModeSelectable = true;
      g.semiAuto = true;
      g.burstAndAuto = c.burstAndAuto;
      g.burstFire = c.burst;
    });
    w.equip(r);
    for (size_t i = 0; i < c.cycle.size(); ++i) {
      EXPECT_STREQ(r->fireModeKey(), c.cycle[i]) << "step " << i;
      int clicks = w.sources[1]->oneShotCount();
      w.tap(InputButton::FireMode);
      w.step(3);
      if (i + 1 < c.cycle.size()) {
        EXPECT_EQ(w.sources[1]->oneShotCount(), clicks + 1) << "step " << i;
      }
    }
    // Mid-reload the button does nothing.
    r->bulletsLeft = 10;
    w.tap(InputButton::Reload);
    w.step(3);
    ASSERT_TRUE(r->reloadInProgress());
    const char* before = r->fireModeKey();
    w.tap(InputButton::FireMode);
    w.step(3);
    EXPECT_STREQ(r->fireModeKey(), before);
  }
}

TEST(WeaponSprint, SprintingBlocksFiringAndTheFirstShotWaitsForRecovery) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w, [](WeaponBehavior& g) { g.semiAuto = true; });
  w.equip(r);
  w.rig.script->setAxis(InputAxis::MoveY, w.now(), 1.5, 1);
  w.holdFor(InputButton::Sprint, 1.5);
  w.simulate(1.0);
  ASSERT_TRUE(w.rig.motor->sprintActive);
  EXPECT_FALSE(r->canShoot);
  EXPECT_EQ(r->object().getComponent<AnimParams>()->triggerCount("Sprinting"), 1);
  // Let go of sprint and forward; the block lifts and stamps the recovery.
  w.rig.script->clear();
  w.simulate(0.1);
  EXPECT_TRUE(r->canShoot);
  float lifted = r->recoveryTime;
  EXPECT_GT(lifted, 0);
  // Inside the 0.4 s recovery a press fires nothing; after it, one shot.
  w.tap(InputButton::Fire);
  w.step(2);
  EXPECT_EQ(r->bulletsLeft, 30);
  w.simulate(0.45);
  w.tap(InputButton::Fire);
  w.step(2);
  EXPECT_EQ(r->bulletsLeft, 29);
}

TEST(WeaponSprint, HoldingFireWhileSprintingLiftsTheBlock) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w);
  w.equip(r);
  w.rig.script->setAxis(InputAxis::MoveY, w.now(), 2, 1);
  w.holdFor(InputButton::Sprint, 2);
  w.simulate(0.8);
  ASSERT_FALSE(r->canShoot);
  w.holdFor(InputButton::Fire, 0.6);
  w.simulate(0.6);
  EXPECT_TRUE(r->canShoot);
  EXPECT_LT(r->bulletsLeft, 30) << "firing resumes after the recovery";
}

// The firing clock at full speed runs on the audio clock; in bullet time
// game time also holds the weapon to one shot per fireRate.
TEST(WeaponClock, ShotsPerSecondOfGameTimeAtFullAndHalfSpeed) {
  struct Case {
    float timeScale;
    int minShots, maxShots;
  } cases[] = {{1.0f, 10, 11}, {0.5f, 10, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeScale);
    WeaponWorld w;
    WeaponBehavior* r = rifle(w);
    w.equip(r);
    w.rt().time().setTimeScale(c.timeScale);
    double start = w.rt().time().now();
    w.holdFor(InputButton::Fire, 10);
    while (w.rt().time().now() < start + 1.0) w.step();
    int shots = 30 - r->bulletsLeft;
    EXPECT_GE(shots, c.minShots);
    EXPECT_LE(shots, c.maxShots);
  }
}

TEST(WeaponClock, AChangeOfClockRestartsTheStamps) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w);
  w.equip(r);
  w.holdFor(InputButton::Fire, 0.3);
  w.simulate(0.4);
  ASSERT_FALSE(r->audioDisabled);
  double audioStamp = r->lastFireTime;
  ASSERT_GT(audioStamp, 1.0);
  // The audio clock stands still (audio paused): game time takes over, and
  // the audio-clock stamps must not hold the next shot back or forward.
  w.rt().time().setAudioPaused(true);
  r->oldTime = w.rt().time().audioTime();
  int before = r->bulletsLeft;
  w.holdFor(InputButton::Fire, 0.25);
  w.simulate(0.3);
  EXPECT_TRUE(r->audioDisabled);
  EXPECT_LT(r->bulletsLeft, before);
  EXPECT_LT(r->lastFireTime, w.rt().time().now() + 0.2);
}

TEST(WeaponCamera, ASwingBetweenViewsHoldsFire) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w);
  w.rig.cam->allowThirdPerson = true;
  w.equip(r);
  w.holdFor(InputButton::Fire, 2.0);
  w.simulate(0.3);
  ASSERT_LT(r->bulletsLeft, 30);
  w.rig.cam->ToggleThirdPerson();
  EXPECT_TRUE(w.rig.cam->rotating);
  // A shot is due this very frame (the clock restarted), yet none leaves
  // while the camera swings.
  int left = r->bulletsLeft;
  r->lastFireTime = r->nextFireTime = 0;
  r->update();
  EXPECT_EQ(r->bulletsLeft, left);
  w.step();
  EXPECT_FALSE(w.rig.cam->rotating) << "the camera has arrived";
  r->lastFireTime = r->nextFireTime = 0;
  r->update();
  EXPECT_EQ(r->bulletsLeft, left - 1);
}

// The readout shows the magazine and the reserve, and for a weapon without
// a magazine (a bow, grenades) what it carries.
TEST(WeaponHud, TheReadoutShowsTheMagazineAndReserveOrWhatIsCarried) {
  struct Case {
    bool doReload;
    int bulletsLeft, ammo;
    const char* text;
  };
  for (Case k : {Case{true, 12, 48, "12 / 48"}, Case{false, 0, 7, "7"}}) {
    WeaponWorld w;
    WeaponBehavior* g = w.give("Gun", [&](WeaponBehavior& x) {
      x.doReload = k.doReload;
      x.bulletsPerClip = 12;
      x.bulletsLeft = k.bulletsLeft;
      x.ammo = k.ammo;
    });
    w.equip(g);
    EXPECT_EQ(w.readouts[0]->text, k.text);
  }
}

TEST(WeaponDeath, TheDeadCannotFireEvenAboveZeroHitPoints) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w);
  w.equip(r);
  w.rig.fps->hitPoints = 0.5f;
  w.holdFor(InputButton::Fire, 0.5);
  w.simulate(0.5);
  EXPECT_EQ(r->bulletsLeft, 30);
}

TEST(WeaponGuards, MissingPartsAreLoggedAndSkipped) {
  {
    SCOPED_TRACE("fewer than three audio sources");
    WeaponWorld w(false);
    WeaponBehavior* r = rifle(w);
    w.equip(r);
    w.holdFor(InputButton::Fire, 0.3);
    w.simulate(0.3);
    EXPECT_TRUE(logHas(w.log(), "needs three audio sources", LogLevel::Warning));
    EXPECT_LT(r->bulletsLeft, 30) << "a silent weapon still fires";
  }
  {
    SCOPED_TRACE("no model, no readouts");
    WeaponWorld w;
    WeaponBehavior* r = rifle(w);
    w.rt().destroy(r->weaponMesh.get());
    r->weaponMesh = nullptr;
    w.rig.fps->ammoUiObj = nullptr;
    w.rig.fps->ammoUiObjShadow = nullptr;
    w.equip(r);
    w.holdFor(InputButton::Fire, 0.3);
    w.simulate(0.3);
    EXPECT_TRUE(logHas(w.log(), "has no weaponMesh", LogLevel::Info));
    EXPECT_TRUE(logHas(w.log(), "found no AmmoText", LogLevel::Info));
    EXPECT_LT(r->bulletsLeft, 30);
  }
  for (int index : {-1, 7}) {
    SCOPED_TRACE(index);
    WeaponWorld w;
    WeaponBehavior* r = rifle(w, [&](WeaponBehavior& g) {
      g.SharedAmmo = true;
      g.WeaponIndexIfShared = index;
      g.bulletsLeft = 0;
      g.ammo = 40;
    });
    w.equip(r);
    w.simulate(2.0);
    EXPECT_TRUE(logHas(w.log(), "names no weapon of the inventory", LogLevel::Warning));
    EXPECT_EQ(r->ammo, 40 - 30 + 0) << "kept its own reserve and reloaded from it";
    EXPECT_EQ(r->bulletsLeft, 30);
  }
}

TEST(WeaponMotor, ClimbingLowersTheWeaponAndBlocksFiring) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w);
  w.equip(r);
  w.rig.motor->holdingObject = false;
  // As the motor does on a ladder.
  w.rig.motor->climbing = true;
  w.rig.motor->lowerGunForClimb = true;
  w.rig.motor->hideWeapon = true;
  r->update();
  EXPECT_FALSE(r->canShoot);
  EXPECT_FLOAT_EQ(w.rig.iron->climbMove, -0.4f);
}

TEST(WeaponCinematic, MovingThePlayerClearsAReloadInProgress) {
  WeaponWorld w;
  WeaponBehavior* r = rifle(w, [](WeaponBehavior& g) { g.bulletsLeft = 5; });
  w.equip(r);
  w.tap(InputButton::Reload);
  w.step(3);
  ASSERT_TRUE(w.rig.iron->reloading);
  auto* mover = w.create("Mover")->addComponent<MovePlayerAndCamera>();
  w.step();
  mover->CancelPlayerActions();
  EXPECT_FALSE(w.rig.iron->reloading);
  // And the weapon works again: it reloads and fires.
  w.tap(InputButton::Reload);
  w.simulate(2.0);
  EXPECT_EQ(r->bulletsLeft, 30);
  w.tap(InputButton::Fire);
  w.step(3);
  EXPECT_EQ(r->bulletsLeft, 29);
}

}  // namespace
}  // namespace game::test
