// The flamethrower's fuel and flame: draining by the second, the readout
// floored, never below empty; the blocked states; the flames' own hits.
#include <gtest/gtest.h>

#include "WeaponWorld.h"
#include "ai/EnvironmentDamage.h"
#include "platform/input/TouchControls.h"
#include "platform/particles/ParticleSystem.h"
#include "weapons/FlamethrowerLogic.h"

namespace game::test {
namespace {

using namespace eng;

struct Flamethrower {
  WeaponBehavior* weapon = nullptr;
  flamethrowerLogic* logic = nullptr;
  ParticleSystem* flame = nullptr;
  ParticleSystem* smoke = nullptr;
  AudioSource* audio = nullptr;
};

// A flamethrower of `fuel` units: its weapon has no shots of its own, the flame
// (two particle systems) under "Flames", placed by hip and aim points.
Flamethrower flamethrower(WeaponWorld& w, int fuel, float drain = 1) {
  Flamethrower f;
  f.weapon = w.give("Flamethrower", [&](WeaponBehavior& g) {
    g.ownShots = false;
    g.projectileCount = 0;
    g.damage = 0;
    g.bulletsPerClip = g.bulletsToReload = 10;
    g.bulletsLeft = fuel;
    g.ammo = 20;
  });
  SceneObject* o = &f.weapon->object();
  SceneObject* flames = w.create("Flames", o);
  f.flame = w.create("Flame", flames)->addComponent<ParticleSystem>();
  f.flame->collision = true;
  f.smoke = w.create("Smoke", flames)->addComponent<ParticleSystem>();
  SceneObject* hip = w.create("Pos Normal", o);
  hip->setLocalPosition({0.2f, -0.2f, 0.6f});
  SceneObject* aim = w.create("Pos Zoom", o);
  aim->setLocalPosition({0, -0.15f, 0.6f});
  f.audio = o->addComponent<AudioSource>();
  f.audio->playOnAwake = false;
  f.logic = o->addComponent<flamethrowerLogic>();
  f.logic->flames = flames;
  f.logic->PosNormal = hip;
  f.logic->PosZoom = aim;
  f.logic->fireAudioSource = f.audio;
  f.logic->fireSound = clips::define("flamethrower_roar_test", 1.0);
  f.logic->drainRatePerSecond = drain;
  return f;
}

TEST(Flamethrower, FuelDrainsByTheSecondAndTheCountShowsItFloored) {
  WeaponWorld w;
  Flamethrower f = flamethrower(w, 10);
  w.equip(f.weapon);
  EXPECT_FLOAT_EQ(f.logic->ammoFloat, 10);
  EXPECT_EQ(f.flame->rateOverTime, 0);
  w.holdFor(InputButton::Fire, 10);
  w.stepSeconds(0.02);
  EXPECT_EQ(f.weapon->bulletsLeft, 9);  // the first frame of fire already shows it
  for (int i = 1; i < 125; ++i) w.stepSeconds(0.02);  // 125 frames: 2.5 s of fire
  EXPECT_NEAR(f.logic->ammoFloat, 7.5f, 1e-3f);
  EXPECT_EQ(f.weapon->bulletsLeft, 7);
  EXPECT_EQ(f.flame->rateOverTime, 50);
  EXPECT_EQ(f.smoke->rateOverTime, 50);
  EXPECT_GT(f.flame->particleCount(), 50);
  EXPECT_TRUE(f.audio->isPlaying());
  EXPECT_TRUE(f.audio->loop);
  EXPECT_GT(f.weapon->shootStartTime, 2.0f) << "the flame is heard as firing";
  EXPECT_EQ(f.weapon->bulletsJustFired, 0) << "and throws no shots";
  // From the hip: the flame sits at the hip point.
  EXPECT_LT(Vec3::distance(f.logic->flames->position(), f.logic->PosNormal->position()), 1e-4f);
  w.rig.script->clear();
  w.step(2);
  EXPECT_EQ(f.flame->rateOverTime, 0);
  EXPECT_FALSE(f.audio->isPlaying());
}

TEST(Flamethrower, ALongFrameOrASteepDrainEmptiesTheTankToZeroNotBelow) {
  WeaponWorld w;
  Flamethrower f = flamethrower(w, 2, 30);
  w.equip(f.weapon);
  const int reserve = f.weapon->ammo;
  w.holdFor(InputButton::Fire, 0.2);
  w.stepSeconds(0.25);  // 30 units a second for a quarter second: more than the tank
  EXPECT_FLOAT_EQ(f.logic->ammoFloat, 0);
  EXPECT_EQ(f.weapon->bulletsLeft, 0);
  w.simulate(4);  // the weapon reloads the empty magazine
  EXPECT_EQ(f.weapon->bulletsLeft, 10);
  EXPECT_EQ(f.weapon->ammo, reserve - 10) << "a full magazine costs ten, not eleven";
  EXPECT_FLOAT_EQ(f.logic->ammoFloat, 10);  // the tank follows the finished reload
}

TEST(Flamethrower, NoFlameUnderWaterClimbingOrReloadingEvenWithFuel) {
  struct Case {
    const char* name;
    std::function<void(WeaponWorld&)> block;
  } cases[] = {
      // The motor stands still so that its state holds as set.
      {"under water", [](WeaponWorld& w) { w.rig.motor->setEnabled(false); w.rig.motor->holdingBreath = true; }},
      {"climbing", [](WeaponWorld& w) { w.rig.motor->setEnabled(false); w.rig.motor->climbing = true; }},
      {"reloading", [](WeaponWorld& w) { w.rig.iron->reloading = true; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WeaponWorld w;
    Flamethrower f = flamethrower(w, 8);
    w.equip(f.weapon);
    w.holdFor(InputButton::Fire, 1);
    for (int i = 0; i < 30; ++i) {
      k.block(w);
      w.step();
    }
    EXPECT_FALSE(f.logic->firing);
    EXPECT_EQ(f.flame->particleCount(), 0);
    EXPECT_FLOAT_EQ(f.logic->ammoFloat, 8);
    EXPECT_EQ(f.weapon->bulletsLeft, 8) << "the weapon's own fire spends nothing while the flame is out";
  }
}

TEST(Flamethrower, AimingMovesTheFlameToTheAimPointAndItsHitsSetAPartOnFire) {
  WeaponWorld w;
  auto guard = w.npc("Guard", {0, 0, 3});
  Flamethrower f = flamethrower(w, 10);
  f.flame->startSpeed = 10;
  f.flame->spread = 2;
  f.flame->lifetime = 0.6f;
  std::vector<ContentError> errs;
  auto* fire = f.flame->object().addComponent<FlameThrowerCollisionMax>();
  fire->fireEffectTemplate =
      w.content().parsePrefab(R"({"name": "Fire", "components": [{"type": "ParticleSystem"}]})", "fire.json", errs);
  auto* burn = f.flame->object().addComponent<ParticleCollision>();
  burn->NpcDamage = 2;
  w.equip(f.weapon);
  w.holdFor(InputButton::Zoom, 3);
  w.holdFor(InputButton::Fire, 2);
  w.simulate(2);
  EXPECT_TRUE(w.rig.fps->zoomed);
  EXPECT_LT(Vec3::distance(f.logic->flames->position(), f.logic->PosZoom->position()), 1e-3f);
  EXPECT_EQ(fire->fireCount(&guard.part->object()), 3);
  EXPECT_LT(guard.damage->hitPoints, guard.damage->initialHitPoints);
  EXPECT_TRUE(TouchControls::of(w.rt()).GetButton("Fire"));
  EXPECT_FALSE(TouchControls::of(w.rt()).GetButton("Flame"));  // no such button: released, and said once
  EXPECT_FALSE(TouchControls::of(w.rt()).GetButton("Flame"));
  EXPECT_EQ(logCount(w.log(), "no button \"Flame\""), 1);
}

}  // namespace
}  // namespace game::test
