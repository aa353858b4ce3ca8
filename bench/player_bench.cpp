// One frame of the first-person player: input, view, motor on the
// character controller, use ray, HUD and camera, with the player walking
// in circles through a level of 1,000 colliders; and the same frame with a
// rifle on automatic fire sweeping a crowd of 50 NPCs (hitscan, impacts,
// damage, the NPCs' own ticks).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/input/InputSource.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "ai/NPCRegistry.h"
#include "audio/AudioHooks.h"
#include "player/PlayerHud.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "player/WeaponPivot.h"
#include "platform/core/Random.h"
#include "platform/physics/CharacterController.h"
#include "weapons/WeaponBehavior.h"
#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/LocationDamage.h"
#include "platform/audio/AudioSource.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/AnimParams.h"
#include "player/WeaponEffects.h"

namespace {

using namespace eng;
using namespace game;

// Builds a complete player rig in a generated level and times whole runtime steps of it, driven by
// a scripted input instead of a device. Level's constructor does all the assembly: input,
// colliders, camera, player and weapons, then the HUD and the NPC registry, and last some untimed
// frames. Its firing flag picks the input script and adds the rifle and the crowd, so both
// benchmarks share the rest of the scene. What each benchmark reports beside the time, such as
// distance moved or shots fired, shows that the scripted action really took place.
SceneObject* box(Runtime& rt, Vec3 at, Vec3 size) {
  SceneObject* o = rt.createObject("Box");
  o->setPosition(at);
  o->addComponent<BoxCollider>()->size = size;
  return o;
}

struct Level {
  Runtime rt{7};
  PlayerMotor* motor = nullptr;
  WeaponBehavior* rifle = nullptr;
  std::vector<CharacterDamage*> crowd;

  explicit Level(bool firing = false) {
    rt.time().setFixedDeltaTime(1.0f / 61);
    // Goes in before any object is created, so components find the recorder as their audio service
    // from the start.
    rt.setService<AudioHooks>(std::make_shared<SoundRecorder>());
    auto script = std::make_shared<ScriptedInput>();
    // Forward while turning: circles of about 8 m, for as long as a run lasts.
    if (firing) {
      // Standing, sweeping slowly left and right over the crowd, trigger held.
      script->hold(InputButton::Fire, 1.0, 1e6);
      script->setAxis(InputAxis::LookX, 1.0, 1.0, -0.25f);
      // The single second of turning above is half a sweep. It puts the aim to one side, and the
      // two-second sweeps that follow swing evenly about the starting direction. With k = 0 the
      // turn runs from 2 s to 4 s, with k = 1 back from 4 s to 6 s.
      for (int k = 0; k < 2000; ++k) script->setAxis(InputAxis::LookX, 2.0 + k * 2.0, 2.0, k % 2 ? -0.25f : 0.25f);
    } else {
      script->setAxis(InputAxis::MoveY, 0, 1e6, 1);
      script->setAxis(InputAxis::StickLookX, 0, 1e6, 0.18f);
      script->hold(InputButton::LeanRight, 0, 1e6);
    }
    rt.module<Input>().setSource(script);
    physics(rt);
    box(rt, {0, -0.5f, 0}, {400, 1, 400});
    // 999 more: crates and pillars around the walking circle, none on it.
    Random rnd(3);
    // Starts at 1 because the floor just made is the first of the 1,000.
    int placed = 1;
    while (placed < 1000) {
      Vec3 p{rnd.range(-150.0f, 150.0f), 0, rnd.range(-150.0f, 150.0f)};
      float r = Vec3{p.x - 8, 0, p.z}.magnitude();  // the circle turns right round (8, 0, 0)
      // Keeps a ring free around the walking circle of 8 m radius. A box is at most 3 m wide, so
      // its corner is up to 2.12 m from its centre: from 11 m it reaches in to 8.88 m, from 5 m
      // out to 7.12 m. The player, 0.35 m in radius, passes between.
      if (r > 5 && r < 11) continue;
      float h = rnd.range(0.5f, 4.0f);
      // Half the height as the centre puts the base on the floor: a box 3 m high is centred at
      // 1.5.
      box(rt, {p.x, h * 0.5f, p.z}, {rnd.range(0.5f, 3.0f), h, rnd.range(0.5f, 3.0f)});
      ++placed;
    }

    SceneObject* camera = rt.createObject("Main Camera");
    camera->setTag("MainCamera");
    camera->addComponent<Camera>();
    SceneObject* player = rt.createObject("FPS Player");
    player->setTag("Player");
    player->setLayer(11);
    // Half the controller's height of 1.8, measured from the floor's top at 0.
    player->setPosition({0, 0.9f, 0});
    auto* cc = player->addComponent<CharacterController>();
    cc->radius = 0.35f;
    cc->height = 1.8f;
    SceneObject* lean = rt.createObject("Lean", player);
    lean->setLayer(11);
    auto* s = lean->addComponent<SphereCollider>();
    s->radius = 0.25f;
    s->isTrigger = true;
    player->addComponent<InputControl>();
    motor = player->addComponent<PlayerMotor>();
    // The rig's parts are joined by hand here and below; the links must all be in place before the
    // first step at the end of the constructor.
    motor->leanObj = lean;
    motor->leanCol = Ref<Collider>(s);
    player->addComponent<FPSPlayer>();
    auto* rig = camera->addComponent<CameraControl>();
    rig->playerObj = player;
    camera->addComponent<SmoothMouseLook>()->playerObj = player;
    camera->addComponent<Ironsights>();
    SceneObject* weaponRoot = rt.createObject("Weapon Root", camera);
    weaponRoot->addComponent<WeaponPivot>();
    rig->weaponObj = weaponRoot;
    SceneObject* inv = rt.createObject("Weapons", weaponRoot);
    auto* weapons = inv->addComponent<PlayerWeapons>();
    SceneObject* hands = rt.createObject("Hands", inv);
    auto* w = hands->addComponent<WeaponBehavior>();
    w->unarmed = w->haveWeapon = true;
    // The order of adding is the weapon's index: the hands are 0 and the rifle, added when firing,
    // is 1, which firstWeapon selects below.
    weapons->weaponOrder.emplace_back(hands);
    if (firing) {
      for (int i = 0; i < 3; ++i) weaponRoot->addComponent<AudioSource>()->playOnAwake = false;
      rt.createObject("Effects")->addComponent<WeaponEffects>();
      SceneObject* r = rt.createObject("Rifle", inv);
      rifle = r->addComponent<WeaponBehavior>();
      rifle->haveWeapon = true;
      rifle->fireRate = 0.1f;
      rifle->bulletsPerClip = rifle->bulletsToReload = rifle->bulletsLeft = 30;
      // A reserve this large keeps a long run from ending in an empty rifle.
      rifle->ammo = rifle->maxAmmo = 999999;
      rifle->shotSpread = 0.02f;
      rifle->damage = 1;  // the crowd lives through the run
      rifle->kickUp = rifle->kickSide = 0.5f;  // the aim stays on the crowd
      rifle->fireSnd = "Rifle Fire";
      weapons->weaponOrder.emplace_back(r);
      weapons->firstWeapon = 1;
      // Five rows of ten, 12 to 20 m ahead, standing still.
      for (int i = 0; i < 50; ++i) {
        SceneObject* o = rt.createObject("NPC");
        // Inactive while it is put together, so the NPC goes live below with its body, damage and
        // AI already linked.
        o->setActive(false);
        // Columns run from x -7.2 to 7.2, centred on the player, and rows from z 12 to 20.
        o->setPosition({float(i % 10) * 1.6f - 7.2f, 0, 12 + float(i / 10) * 2});
        o->addComponent<NavAgent>();
        auto* cd = o->addComponent<CharacterDamage>();
        // Far more than the rifle's damage of 1 a hit can use up in a normal run, so the crowd
        // stays at 50.
        cd->hitPoints = 1e6f;
        o->addComponent<AnimParams>();
        SceneObject* body = rt.createObject("Body", o);
        body->setLayer(13);
        body->setTag("Flesh");
        auto* col = body->addComponent<CapsuleCollider>();
        col->radius = 0.4f;
        col->height = 1.8f;
        // Raises the 1.8 m capsule by half its height, so it stands on the NPC's origin at floor
        // level.
        col->center = {0, 0.9f, 0};
        auto* part = body->addComponent<LocationDamage>();
        auto* ai = o->addComponent<AI>();
        ai->PatrolSounds = ai->StandSounds = false;
        // The collider is on a child object, so the hit part is told which AI it belongs to.
        part->AIComponent = ai;
        o->setActive(true);
        crowd.push_back(cd);
      }
    }
    rt.createObject("HUD")->addComponent<PlayerHud>();
    rt.createObject("NPC Manager")->addComponent<NPCRegistry>();
    for (int i = 0; i < 30; ++i) rt.step(1.0 / 61);
  }
};

void BM_PlayerFrame(benchmark::State& state) {
  Level level;
  Vec3 start = level.motor->feetPosition();
  for (auto _ : state) level.rt.step(1.0 / 61);
  state.counters["colliders"] = double(physics(level.rt).colliderCount());
  // Straight-line distance, not path length: on a circle of 8 m radius it stays within about 16 m
  // however long the run, and may be small after a full turn.
  state.counters["moved_m"] = double(Vec3::distance(start, level.motor->feetPosition()));
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayerFrameRifleIntoCrowd(benchmark::State& state) {
  Level level(true);
  // With the constructor's 30 frames this makes 120, almost 2 s, while the trigger is held from 1
  // s on.
  for (int i = 0; i < 90; ++i) level.rt.step(1.0 / 61);  // past the ready delay, firing
  // Clip and reserve are added together because a reload moves rounds from one to the other. From
  // 30 + 1000, thirty shots and a reload leave 30 + 970, a difference of 30.
  int before = level.rifle->bulletsLeft + level.rifle->ammo;
  for (auto _ : state) level.rt.step(1.0 / 61);
  double hp = 0;
  // Measured from the starting hit points, so it takes in hits from the untimed frames too, while
  // the shots counter covers the timed ones.
  for (auto* cd : level.crowd) hp += 1e6 - double(cd->hitPoints);
  state.counters["shots"] = double(before - level.rifle->bulletsLeft - level.rifle->ammo);
  state.counters["damage_dealt"] = hp;
  state.counters["npcs"] = double(level.crowd.size());
}
BENCHMARK(BM_PlayerFrameRifleIntoCrowd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
