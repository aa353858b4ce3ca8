// How a shot looks and sounds: the camera kick by stance and the view
// climb, the shot sounds (alternating, one-shots off full speed, pitch),
// the flash and muzzle light fading, muzzle and barrel smoke, tracers,
// shells, shading in shadow, the flashlight and the block roll.
#include <gtest/gtest.h>

#include <cmath>

#include "WeaponWorld.h"
#include "platform/math/Mathf.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Content.h"
#include "player/CameraControl.h"
#include "player/InputControl.h"
#include "player/MovePlayerAndCamera.h"
#include "player/Projectiles.h"
#include "player/ScriptedPlayer.h"
#include "player/SmoothMouseLook.h"

namespace game::test {
namespace {

using namespace eng;

// A rifle with a first-person flash card, a muzzle light and both smokes.
struct Rifle {
  // The pointers are filled in while the weapon is set up and refer to objects of the scene, so a
  // Rifle is valid as long as its WeaponWorld.
  WeaponBehavior* w = nullptr;
  Renderer* flash = nullptr;
  Light* light = nullptr;
  ParticleSystem* puff = nullptr;
  ParticleSystem* barrel = nullptr;
};

// Smoke that only puffs when told, and lives long enough to be counted.
ParticleSystem* smoke(WeaponWorld& world, const char* name, float rate) {
  auto* p = world.create(name)->addComponent<ParticleSystem>();
  // Stopped so that it does not emit by itself. With a lifetime of 60 s no particle dies during a
  // test, and the particle count is the total puffed so far.
  p->Stop();
  p->rateOverTime = rate;
  p->lifetime = 60;
  p->startSpeed = 0;
  return p;
}

Rifle rifle(WeaponWorld& world, const std::function<void(WeaponBehavior&)>& more = {}) {
  Rifle r;
  r.w = world.give("Rifle", [&](WeaponBehavior& g) {
    g.fireRate = 0.1f;
    g.bulletsPerClip = g.bulletsToReload = g.bulletsLeft = 30;
    g.ammo = 90;
    SceneObject* flash = world.create("Flash", &g.object());
    flash->setLocalPosition({0, 0, 0.6f});
    r.flash = flash->addComponent<Renderer>();
    r.flash->mesh = MeshKind::Plane;
    r.flash->shader = Shader{"Unlit/Transparent"};
    g.muzzleFlash = flash;
    SceneObject* light = world.create("Muzzle Light", &g.object());
    r.light = light->addComponent<Light>();
    g.muzzleLightObj = light;
    r.puff = smoke(world, "Muzzle Smoke", 2.5f);  // rounds to 2
    g.muzzleSmokeParticles = r.puff;
    r.barrel = smoke(world, "Barrel Smoke", 1);
    g.barrelSmokeParticles = r.barrel;
    // Runs after the defaults, so a test can override any of them, and can hang further objects on
    // the weapon.
    if (more) more(g);
  });
  return r;
}

// Reads the alpha that the material is drawn with, which lets a test check that the weapon's own
// colour value really reaches the renderer.
float alphaOf(Renderer* r) { return r->material()->getColor("_TintColor").a; }

// Fires one shot now, whatever the clock says, with the fire button held
// (the frame that polled it has already run).
void shootNow(WeaponBehavior* w) {
  // With both times at 0 the fire rate cannot hold the shot back. The direct update runs the
  // weapon alone, so stance values a test has just set are not overwritten first. The caller must
  // have Fire held and one step done.
  w->lastFireTime = w->nextFireTime = 0;
  w->update();
}

TEST(WeaponKick, FactorsByStanceAndTheViewClimb) {
  struct Case {
    const char* name;
    bool crouched, moving, zoomed, thirdPerson, climb;
    // Multiplies kickUp and kickSide alike: crouched and moving gives 4 x 2.75 = 11 up and 2 x
    // 2.75 = 5.5 to the side. Third person expects 0 because the kick is skipped altogether.
    float factor;  // x kickUp; 0: no kick at all
  } cases[] = {
      {"crouched and moving", true, true, false, false, false, 2.75f},
      {"crouched, still", true, false, false, false, false, 1.75f},
      {"standing", false, false, false, false, false, 1.75f},
      {"zoomed", false, false, true, false, false, 1.0f},
      {"third person", false, false, false, true, false, 0},
      {"standing with view climb", false, false, false, false, true, 1.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    Rifle r = rifle(w, [&](WeaponBehavior& g) {
      g.kickUp = 4;
      g.kickSide = 2;
      g.useViewClimb = c.climb;
    });
    w.rig.cam->allowThirdPerson = true;
    w.equip(r.w);
    if (c.thirdPerson) {
      w.rig.cam->ToggleThirdPerson();
      // Gives the camera time to finish its change to third person before the shot.
      w.step(40);
    }
    w.holdFor(InputButton::Fire, 2);
    // This step polls the button and may already fire. Stance is set after it, and the recoil is
    // cleared below, so that the checks see the next shot alone.
    w.step();
    w.rig.motor->crouched = c.crouched;
    w.rig.motor->inputY = c.moving ? 1.0f : 0.0f;
    w.rig.fps->zoomed = c.zoomed;
    SmoothMouseLook* look = w.rig.look;
    look->recoilX = look->recoilY = 0;
    // A worked-out kick is not negative here, so -1 still standing after the shot shows that the
    // calculation was skipped.
    r.w->kickUpAmt = -1;
    // The kick is measured from the camera's angles, so they have to be taken before the shot.
    Vec3 camAngles = w.rig.camera->localEulerAngles();
    shootNow(r.w);
    if (c.factor == 0) {
      EXPECT_EQ(r.w->kickUpAmt, -1) << "no kick is worked out";
      EXPECT_EQ(look->recoilY, 0);
      continue;
    }
    EXPECT_FLOAT_EQ(r.w->kickUpAmt, 4 * c.factor);
    EXPECT_FLOAT_EQ(r.w->kickSideAmt, 2 * c.factor);
    Vec3 k = r.w->kickRotation.eulerAngles();
    // Going through deltaAngle keeps the difference right across the wrap: from 350 to 0 degrees
    // counts as 10 and not as -350.
    float up = mathf::deltaAngle(k.x, camAngles.x), side = mathf::deltaAngle(k.y, camAngles.y);
    // The upward kick is random between 1.5 and 2 times kickUpAmt. Standing, kickUpAmt is 4 x 1.75
    // = 7, so it lies between 10.5 and 14 degrees.
    EXPECT_GE(up, 1.5f * r.w->kickUpAmt - 1e-3f);
    EXPECT_LE(up, 2.0f * r.w->kickUpAmt + 1e-3f);
    EXPECT_LE(std::fabs(side), 2 * r.w->kickSideAmt + 1e-3f);
    // The climb is worked out from the same random kick, not drawn anew. For a kick of 12 degrees
    // recoilY is 1.2 without climb and 1.2 + 1.5 = 2.7 with it.
    float climbY = c.climb ? up * 0.125f : 0, climbX = c.climb ? side * 0.25f + 0.75f : 0;
    EXPECT_NEAR(look->recoilY, up * 0.1f + climbY, 1e-4f);
    EXPECT_NEAR(look->recoilX, -side * 0.1f + climbX, 1e-4f);
  }
}

TEST(WeaponKick, AStringOfShotsNeverTipsTheViewPastItsLimit) {
  WeaponWorld w;
  Rifle r = rifle(w, [](WeaponBehavior& g) {
    g.kickUp = 20;
    g.useViewClimb = true;
    g.viewClimbUp = 5;
  });
  w.equip(r.w);
  // Starts the view close to its upper limit, so that the first few kicks of 20 already press
  // against it.
  w.rig.look->SetView(0, 80);
  w.holdFor(InputButton::Fire, 1);
  for (int i = 0; i < 60; ++i) {
    w.step();
    // Looking up is a negative x rotation and Euler angles may come back as 0 to 360. An x of 280
    // becomes -280 and is then folded to a pitch of 80.
    float pitch = -w.rig.look->viewRotation().eulerAngles().x;
    pitch = mathf::deltaAngle(0, pitch);
    ASSERT_LE(pitch, w.rig.look->maximumY + 1e-3f) << "frame " << i;
  }
  // Guards the loop above against passing idly: more than five of the 30 rounds must have been
  // fired while the limit held.
  EXPECT_LT(r.w->bulletsLeft, 25);
  // Kick beyond the limit is not stored up: the view comes down as soon
  // as the shots stop.
  w.simulate(0.15);
  float pitch = mathf::deltaAngle(0, -w.rig.look->viewRotation().eulerAngles().x);
  EXPECT_LT(pitch, 84);
}

TEST(WeaponSound, SourcesTakeTurnsAndEachShotHasTwoRatesBeforeItsSourceIsReused) {
  WeaponWorld w;
  Rifle r = rifle(w);
  w.equip(r.w);
  w.holdFor(InputButton::Fire, 0.6);
  std::vector<double> starts[3];
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 45; ++i) {
    w.step();
    // Shots are shared between sources 0 and 2. A change in a source's schedule count marks a new
    // shot on it, and its start time is noted in that frame.
    for (int s : {0, 2})
      if (w.sources[s]->scheduleCount() != seen[s]) {
        seen[s] = w.sources[s]->scheduleCount();
        starts[s].push_back(w.sources[s]->scheduledTime());
      }
  }
  ASSERT_GE(starts[0].size(), 3u);
  ASSERT_GE(starts[2].size(), 3u);
  // With shots 0.1 s apart and two sources in turn, each source starts every 0.2 s. The rate is
  // widened from float because 0.1f differs from 0.1 by about 1.5e-9, more than the tolerance.
  for (int s : {0, 2})
    for (size_t i = 1; i < starts[s].size(); ++i)
      EXPECT_NEAR(starts[s][i] - starts[s][i - 1], 2 * double(0.1f), 1e-9) << "source " << s << ", shot " << i;
  // The first starts of the two sources lie one fire rate apart, which shows that they alternate
  // and do not sound together.
  EXPECT_NEAR(std::fabs(starts[0][0] - starts[2][0]), double(0.1f), 1e-9);
}

TEST(WeaponSound, OffFullSpeedEachShotIsAOneShotAndThePitchFollowsTheTimeScale) {
  WeaponWorld w;
  Rifle r = rifle(w);
  w.equip(r.w);
  w.rig.fps->allowBulletTime = false;  // it would ease the scale back to 1
  w.rt().time().setTimeScale(0.7f);
  w.holdFor(InputButton::Fire, 0.5);
  w.simulate(0.5);
  // Shots are counted from the rounds spent, so the sound count is compared with what was really
  // fired and not with a number worked out from the rate.
  int shots = 30 - r.w->bulletsLeft;
  EXPECT_GE(shots, 2);
  EXPECT_EQ(w.sources[0]->oneShotCount(), shots);
  // Scheduled starts assume full speed. Any of them here would mean that a shot sounded twice or
  // at the wrong time.
  EXPECT_EQ(w.sources[0]->scheduleCount() + w.sources[2]->scheduleCount(), 0);
  EXPECT_FLOAT_EQ(w.sources[1]->pitch, 0.7f);
  EXPECT_GE(r.w->firePitch, 0.96f);
  EXPECT_LE(r.w->firePitch, 1.0f);
  // The random pitch of the shot and the time scale are multiplied: 0.98 at a scale of 0.7 plays
  // at 0.686. Source 1 has no random part and takes the scale as it is.
  for (int s : {0, 2}) EXPECT_FLOAT_EQ(w.sources[s]->pitch, r.w->firePitch * 0.7f);
}

TEST(WeaponFlash, TheFlashFadesAtItsRateAndTheLightAfterItsDelay) {
  WeaponWorld w;
  Rifle r = rifle(w, [](WeaponBehavior& g) { g.semiAuto = true; });
  w.equip(r.w);
  // The rate depends on the kind of fire, so semiAuto has to be set during setup for it to be in
  // force here.
  EXPECT_FLOAT_EQ(r.w->muzzleFlashReduction, 3.5f) << "semi-automatic";
  EXPECT_FALSE(r.flash->enabled()) << "off until a shot";
  w.tap(InputButton::Fire);
  w.step();
  ASSERT_EQ(r.w->bulletsLeft, 29);
  EXPECT_TRUE(r.flash->enabled());
  float a0 = r.w->muzzleFlashColor.a;
  // A new flash has an alpha of 0.4 to 0.5. The lower bound allows for one frame of fading, 3.5 /
  // 60 or about 0.058, that may already have run.
  EXPECT_GE(a0, 0.4f - 3.5f / 60);
  EXPECT_LE(a0, 0.5f);
  EXPECT_TRUE(r.light->enabled());
  EXPECT_FLOAT_EQ(r.light->intensity, 2);
  w.step(3);
  // The flash fades from the first frame on while the light still holds. Three frames take 3 x 3.5
  // / 60 = 0.175 off the alpha.
  EXPECT_NEAR(r.w->muzzleFlashColor.a, a0 - 3 * 3.5f / 60, 1e-4f);
  EXPECT_NEAR(alphaOf(r.flash), r.w->muzzleFlashColor.a, 1e-6f);
  EXPECT_FLOAT_EQ(r.light->intensity, 2) << "held for 0.1 s";
  // At 60 frames a second 0.1 s is six frames, and these four steps go past that. The light then
  // loses about 1.67 a frame, so its 2 is gone in two frames.
  w.step(4);  // past the delay: 100 a second
  EXPECT_LT(r.light->intensity, 2);
  w.step(3);
  EXPECT_FALSE(r.light->enabled()) << "out at zero";
  // Even an alpha of 0.5 is used up after about 0.14 s at this rate. At zero the renderer must go
  // off and not stay on fully transparent.
  w.simulate(0.2);
  EXPECT_FLOAT_EQ(r.w->muzzleFlashColor.a, 0);
  EXPECT_FALSE(r.flash->enabled());
}

TEST(WeaponFlash, UnderwaterTheFlashTakesTheWaterColourAndNoLightOrSmoke) {
  WeaponWorld w;
  Rifle r = rifle(w);
  w.equip(r.w);
  w.rig.inventory->waterMuzzleFlashColor = {0.1f, 0.3f, 0.9f, 1};
  w.holdFor(InputButton::Fire, 1);
  w.step();
  w.rig.motor->holdingBreath = true;
  // The step above may have fired a shot in the air and lit the light. Switching it off makes sure
  // that a light found on afterwards came from the underwater shot.
  r.light->setEnabled(false);
  int puffs = r.puff->particleCount();
  shootNow(r.w);
  EXPECT_FLOAT_EQ(r.w->muzzleFlashColor.b, 0.9f);
  EXPECT_FALSE(r.light->enabled());
  EXPECT_EQ(r.puff->particleCount(), puffs);
}

TEST(WeaponSmoke, APuffEachShotAndBarrelSmokeOnlyWithALongerWindow) {
  struct Case {
    const char* name;
    // How long after firing the barrel may smoke. The smoke also waits for a delay of its own, so
    // a window shorter than that delay produces none.
    float duration;
    bool smokes;
  } cases[] = {
      {"the default window ends before its own delay", 0.35f, false},
      {"a window past the delay smokes", 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponWorld w;
    Rifle r = rifle(w, [&](WeaponBehavior& g) { g.barrelSmokeDuration = c.duration; });
    w.equip(r.w);
    w.holdFor(InputButton::Fire, 0.25);
    w.simulate(0.25);
    int shots = 30 - r.w->bulletsLeft;
    // A rate of 2.5 emits 2 particles per shot, as halves round to the even number. Rounding up
    // would give 3 per shot.
    EXPECT_EQ(r.puff->particleCount(), 2 * shots) << "2.5 rounds to even";
    EXPECT_TRUE(r.w->barrelSmokeActive);
    EXPECT_EQ(r.barrel->particleCount(), 0) << "nothing while firing";
    // Outlasts the longer window of 1 s, so in both cases the routine has come to its end and
    // cleared its flag.
    w.simulate(1.2);
    EXPECT_EQ(r.barrel->particleCount() > 0, c.smokes);
    EXPECT_FALSE(r.w->barrelSmokeActive);
  }
}

TEST(WeaponSmoke, SmokeStoppedFromOutsideShowsAgainOnTheNextString) {
  WeaponWorld w;
  Rifle r = rifle(w, [](WeaponBehavior& g) { g.barrelSmokeDuration = 1.0f; });
  w.equip(r.w);
  w.tap(InputButton::Fire);
  w.step(3);
  ASSERT_TRUE(r.w->barrelSmokeActive);
  // A cinematic stops the weapon's routines mid-smoke.
  auto* mover = w.create("Mover")->addComponent<MovePlayerAndCamera>();
  // Lets the mover start before it is called.
  w.step();
  mover->CancelPlayerActions();
  EXPECT_TRUE(r.w->barrelSmokeActive) << "the flag outlives its routine";
  w.simulate(0.5);
  w.tap(InputButton::Fire);
  w.simulate(1.2);
  // The flag was left true with no routine behind it. If a shot took that as smoke already under
  // way, no barrel smoke would appear again.
  EXPECT_GT(r.barrel->particleCount(), 0) << "the next shot starts barrel smoke again";
  // Put away mid-smoke: enabled again, the flag is clear.
  w.tap(InputButton::Fire);
  w.step(3);
  ASSERT_TRUE(r.w->barrelSmokeActive);
  // Off and on with no step between, so the flag has to be cleared by the switch itself and not by
  // a routine running out.
  r.w->object().setActive(false);
  r.w->object().setActive(true);
  EXPECT_FALSE(r.w->barrelSmokeActive);
}

TEST(WeaponTracers, EachPelletSendsATracerFromNearTheCamera) {
  WeaponWorld w;
  Rifle r = rifle(w, [](WeaponBehavior& g) {
    g.projectileCount = 3;
    g.tracerOffset = {0.1f, -0.05f, 0.2f};
    g.tracerDist = 30;
    g.semiAuto = true;
    g.useWeaponKick = false;  // the camera stays put for the check
  });
  w.equip(r.w);
  w.tap(InputButton::Fire);
  w.step(2);
  EXPECT_EQ(w.effects->tracers, 3);
  SceneObject* cam = w.rig.camera;
  // The offset's x and y run along the camera's axes, then comes a fixed 0.15 forward, and the
  // offset's z runs along the weapon's look direction. Near the middle of the view the two forward
  // parts add up to about 0.35.
  Vec3 want = cam->position() + cam->right() * 0.1f + cam->up() * -0.05f + cam->forward() * 0.15f +
              r.w->weaponLookDirection * 0.2f;
  EXPECT_LT(Vec3::distance(r.w->tracerOrigin, want), 1e-3f);
  // A dot product above 0.99 allows roughly 8 degrees off the camera's axis, which leaves room for
  // the spread of the pellet.
  EXPECT_GT(Vec3::dot((w.effects->lastTracerEnd - r.w->tracerOrigin).normalized(), cam->forward()), 0.99f);
}

TEST(WeaponShells, AShellLeavesThePoolWithItsScaleAndImpulseAndIsLinked) {
  WeaponWorld w;
  SceneObject* pattern = w.create("Shell");
  pattern->setPosition({0, -50, 0});
  pattern->addComponent<BoxCollider>()->size = {0.01f, 0.01f, 0.03f};
  auto* patternBody = pattern->addComponent<RigidBody>();
  // The small mass decides the speed: 0.2 N s on 0.01 kg gives about 20 m/s. The check further
  // down asks for more than 1.
  patternBody->mass = 0.01f;
  pattern->addComponent<ShellEjection>();
  auto* pool = w.create("Pool")->addComponent<ObjectPool>();
  pool->poolObjects = {Ref<SceneObject>(), Ref<SceneObject>(pattern)};
  pool->poolSizes = {1, 2};
  SceneObject* eject = nullptr;
  Rifle r = rifle(w, [&](WeaponBehavior& g) {
    g.spawnShell = true;
    g.shellRBPoolIndex = 1;
    g.shellScale = {2, 2, 2};
    g.shellDuration = 3;
    eject = w.create("Eject", &g.object());
    eject->setLocalPosition({0.05f, 0, 0.2f});
    g.shellEjectPosition = eject;
  });
  w.equip(r.w);
  w.tap(InputButton::Fire);
  w.step();
  SceneObject* shell = r.w->shell.get();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->localScale(), Vec3(2, 2, 2));
  // The shell becomes a sibling of the ejection point and not its child, so it hangs directly on
  // the weapon.
  EXPECT_EQ(shell->parent(), eject->parent());
  Vec3 d = r.w->shellEjectDirection;
  // The direction is random per axis, in the weapon's own frame: x from 0.7 to 1.1 and y from 0.75
  // x 0.6 = 0.45 to 0.75 x 1.1 = 0.825.
  EXPECT_GE(d.x, 0.7f);
  EXPECT_LE(d.x, 1.1f);
  EXPECT_GE(d.y, 0.75f * 0.6f);
  EXPECT_LE(d.y, 0.75f * 1.1f);
  auto* ej = shell->getComponent<ShellEjection>();
  // The link and the pool index travel with the shell, and must be set again each time because
  // pooled shells are reused.
  EXPECT_EQ(ej->WeaponBehaviorComponent.get(), r.w);
  EXPECT_EQ(ej->poolIndex, 1);
  EXPECT_EQ(ej->duration, 3);
  auto* body = shell->getComponent<RigidBody>();
  EXPECT_FLOAT_EQ(body->maxAngularVelocity, 1000);
  // The impulse shows up as velocity after the next physics step, so the speed is read one step
  // after the ejection.
  w.step();
  Vec3 v = body->velocity();
  // The ejection direction is local to the weapon and has to be turned into world space before it
  // can be compared with the velocity.
  Vec3 wantDir = (r.w->object().rotation() * d).normalized();
  EXPECT_GT(v.magnitude(), 1.0f) << "0.2 N s on 10 g";
  EXPECT_GT(Vec3::dot(v.normalized(), wantDir), 0.9f);
}

TEST(WeaponShading, TheModelDarkensInShadowAtRateFiveAndTestsOnlyEveryInterval) {
  WeaponWorld w;
  SceneObject* sun = w.create("Sun");
  sun->setPosition({0, 50, 0});
  w.rig.inventory->sunLightObj = sun;
  w.rig.inventory->shadeColor = {0.4f, 0.4f, 0.4f, 1};
  Rifle r = rifle(w, [](WeaponBehavior& g) { g.shadeWeapon = true; });
  // The renderers are put under weaponMesh before the weapon is equipped, so the shading finds
  // them when it gathers the model's parts.
  Renderer* body = w.create("Body", r.w->weaponMesh.get())->addComponent<Renderer>();
  body->color = {0.5f, 0.5f, 0.5f, 1};
  Renderer* lens = w.create("Lens", r.w->weaponMesh.get())->addComponent<Renderer>();
  r.w->ignoreMeshShading = lens;
  w.equip(r.w);
  EXPECT_FALSE(r.w->shaded);
  EXPECT_NEAR(body->material()->color().r, 0.5f, 1e-4f) << "in the light the model keeps its own colour";
  // A roof appears over the camera.
  addBox(w.rt(), "Roof", {0, 4, 0}, {10, 0.2f, 10});
  w.step();
  float tested = r.w->lastUpdate;
  w.simulate(0.3);
  EXPECT_TRUE(r.w->shaded);
  // In 0.3 s one interval of 0.25 s has passed but not two, so the time of the last test may move
  // on by one interval at most.
  EXPECT_LE(r.w->lastUpdate - tested, 0.25f + 1e-3f);
  w.simulate(2);
  // The shade multiplies the part's own colour and does not replace it: 0.5 x 0.4 = 0.2.
  EXPECT_NEAR(body->material()->color().r, 0.5f * 0.4f, 0.01f);
  // Either outcome is accepted, a lens that was not given its own material or one whose material
  // is still practically white.
  EXPECT_FALSE(lens->hasOwnMaterial() && lens->material()->color().r < 0.99f) << "the lens stays clear";
  // One step of the lerp: from c towards the target by 5 x smoothed frame time.
  r.w->shaded = false;
  // The roof is still there, so without manual mode the next test would set `shaded` back to true.
  r.w->manualShadingMode = true;
  float before = r.w->smoothedColor.r;
  w.step();
  // From 0.4 with a smoothed frame time of 1/60 s, k is 0.083 and the colour moves to 0.4 + 0.6 x
  // 0.083 = 0.45. The clamp keeps a very long frame from overshooting.
  float k = mathf::clamp01(5 * w.rt().time().smoothDeltaTime());
  EXPECT_NEAR(r.w->smoothedColor.r, before + (1 - before) * k, 1e-4f);
}

TEST(WeaponLight, TheFlashlightButtonTogglesConeAndLightsWithAClick) {
  WeaponWorld w;
  Light* spot = nullptr;
  Renderer* cone = nullptr;
  Rifle r = rifle(w, [&](WeaponBehavior& g) {
    g.useLight = true;
    SceneObject* s = w.create("Spot", &g.object());
    spot = s->addComponent<Light>();
    spot->type = LightType::Spot;
    cone = w.create("Cone", s)->addComponent<Renderer>();
    g.spot = spot;
    g.lightConeMesh = cone;
    g.lightBaseObj = &g.object();
  });
  w.equip(r.w);
  EXPECT_FALSE(spot->enabled()) << "off as the weapon comes up";
  // Source 1 may have played sounds while the weapon came up, so the click is counted from here.
  int clicks = w.sources[1]->oneShotCount();
  w.tap(InputButton::Flashlight);
  w.step(2);
  EXPECT_TRUE(r.w->lightOn);
  EXPECT_TRUE(spot->enabled());
  EXPECT_TRUE(cone->enabled());
  EXPECT_EQ(w.sources[1]->oneShotCount(), clicks + 1);
  // The spot is a child of the weapon but must shine from the camera, so the weapon has to move it
  // there.
  EXPECT_LT(Vec3::distance(spot->object().position(), w.rig.camera->position()), 0.02f);
  w.tap(InputButton::Flashlight);
  w.step(2);
  EXPECT_FALSE(spot->enabled());
}

TEST(WeaponRoll, AZoomBlockWeaponRollsThirtyDegreesWhileBlocking) {
  WeaponWorld w;
  Rifle r = rifle(w, [](WeaponBehavior& g) {
    g.zoomIsBlock = true;
    g.meleeSwingDelay = 0.3f;
  });
  w.equip(r.w);
  // Held for twice the simulated time, so the block is still on when the roll is measured.
  w.holdFor(InputButton::Zoom, 3);
  w.simulate(1.5);
  ASSERT_TRUE(w.rig.fps->zoomed);
  // Folds the angle into -180 to 180, so a small roll to the other side reads as -1 and not as
  // 359.
  float roll = mathf::deltaAngle(0, r.w->weaponMesh->localEulerAngles().z);
  EXPECT_NEAR(r.w->weapRollAmtSmoothed, 30, 0.5f);
  EXPECT_NEAR(roll, 30, 2.0f);
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// The shipped player's pistol: a shot shows its flash, lights, puffs smoke
// into the player's emitter, sends a tracer from the effects' pool and
// throws a shell from the pool.
TEST(WeaponPresentationContent, TheShippedPistolFlashesSmokesAndEjectsAShell) {
  eng::test::SceneFixture f(1, 1.0 / 60.0);
  std::vector<ContentError> errors;
  auto content = Content::open(eng::test::SceneFixture::contentDir(), errors);
  ASSERT_TRUE(content) << (errors.empty() ? std::string() : errors[0].text());
  f.rt().setContent(content);
  // The floor is 1 thick and centred at -0.5, so its top is at height 0, where the player stands.
  auto desc = content->parseScene(R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [60, 1, 60] } } ] },
      { "name": "NPC Manager", "components": [ { "type": "NPCRegistry" } ] },
      { "prefab": "player/fps_player", "name": "Player", "position": [0, 0, 0] } ] })",
                                  "presentation.json", errors);
  ASSERT_TRUE(desc) << (errors.empty() ? std::string() : errors[0].text());
  f.rt().loadSceneNow(desc);
  std::vector<std::string> scriptErrors;
  // The script counts from the start of the scene. The shot falls at 3.0 s, so after the 2.9 s
  // below the pistol is up and has not fired.
  ASSERT_TRUE(installScriptedPlayer(f.rt(), "3.0 tap fire\n", scriptErrors));
  f.simulate(2.9);
  auto* inv = f.rt().findObjectOfType<PlayerWeapons>();
  ASSERT_NE(inv, nullptr);
  WeaponBehavior* pistol = inv->CurrentWeaponBehaviorComponent.get();
  ASSERT_NE(pistol, nullptr);
  ASSERT_EQ(pistol->displayName, "weapon.pistol");
  auto* effects = f.rt().findObjectOfType<WeaponEffects>();
  int left = pistol->bulletsLeft;
  // Stops in the frame the round is spent, because the flash fades within a fraction of a second.
  // The cap of 12 steps, 0.2 s, ends the wait if no shot comes.
  for (int i = 0; i < 12 && pistol->bulletsLeft == left; ++i) f.step();
  ASSERT_EQ(pistol->bulletsLeft, left - 1);
  EXPECT_TRUE(pistol->FPmuzzleRenderer->enabled());
  // A fresh flash starts at 0.4 or more, so 0.3 leaves room for about a frame of fading.
  EXPECT_GT(pistol->muzzleFlashColor.a, 0.3f);
  ASSERT_TRUE(pistol->muzzleSmokeParticles);
  EXPECT_GT(pistol->muzzleSmokeParticles->particleCount(), 0);
  EXPECT_EQ(effects->tracers, 1);
  ASSERT_TRUE(pistol->shell);
  EXPECT_TRUE(pistol->shell->activeInHierarchy());
}

}  // namespace
}  // namespace game::test
