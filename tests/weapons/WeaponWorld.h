#pragma once
// A player with a weapon in hand on a floor, at 60 frames a second: the
// player rig of the player tests plus what a weapon uses (the container's
// three audio sources, the ammunition readouts, impact effects, a pool, the
// camera's animation parameters), and helpers to give, equip and fire.
#include <functional>
#include <string>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/LocationDamage.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/ScriptedInput.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "player/AmmoText.h"
#include "player/FPSPlayer.h"
#include "player/Ironsights.h"
#include "player/ObjectPool.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/WeaponEffects.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {

class WeaponWorld : public eng::test::SceneFixture {
 public:
  explicit WeaponWorld(bool audioSources = true) : eng::test::SceneFixture(1, 1.0 / 60.0) {
    rig = buildRig(rt());
    if (audioSources)
      for (int i = 0; i < 3; ++i) {
        auto* s = rig.weaponRoot->addComponent<eng::AudioSource>();
        s->playOnAwake = false;
        sources[i] = s;
      }
    for (int i = 0; i < 2; ++i) {
      eng::SceneObject* t = create(i == 0 ? "Ammo" : "Ammo Shadow");
      readouts[i] = t->addComponent<AmmoText>();
      (i == 0 ? rig.fps->ammoUiObj : rig.fps->ammoUiObjShadow) = t;
    }
    effects = create("Effects")->addComponent<WeaponEffects>();
    rig.fps->WeaponEffectsComponent = effects;
    camAnim = rig.camera->addComponent<eng::AnimParams>();
  }

  // A weapon the player carries, with a model that records its triggers;
  // `setup` runs before its first frame, as scene fields would be set.
  WeaponBehavior* give(const std::string& name, const std::function<void(WeaponBehavior&)>& setup = {}) {
    WeaponBehavior* w = rig.addWeapon(name, true);
    w->object().addComponent<eng::AnimParams>();  // the sprint pose
    eng::SceneObject* mesh = create(name + " Model", &w->object());
    mesh->addComponent<eng::AnimParams>();
    w->weaponMesh = mesh;
    w->fireSnd = "Fire";
    w->noammoSnd = "Click";
    w->reloadSnd = "Reload";
    if (setup) setup(*w);
    return w;
  }
  // Past the level's first two seconds (reloads wait for them), then the
  // weapon in hand and ready.
  void equip(WeaponBehavior* w) {
    if (rt().time().timeSinceLevelLoad() < 2.05) simulate(2.05 - rt().time().timeSinceLevelLoad());
    rig.inventory->StartSelect(w->weaponNumber);
    step();
    for (int i = 0; i < 600 && (rig.inventory->switching || !(rt().time().time() > w->startTime + w->readyTimeAmt + 0.02f)); ++i)
      step();
    step(2);
  }
  eng::AnimParams* model(WeaponBehavior* w) { return w->weaponMesh->getComponent<eng::AnimParams>(); }
  // Script times are unscaled seconds from now.
  double now() const { return runtime_->time().unscaledTime(); }
  void holdFor(eng::InputButton b, double seconds, double from = 0) { rig.script->hold(b, now() + from, seconds); }
  void tap(eng::InputButton b, double from = 0) { rig.script->tap(b, now() + from); }

  // An NPC standing at `feet` facing +z: a body part on layer 13 tagged
  // "Flesh" that passes hits on to the NPC's damage.
  struct Npc {
    AI* ai = nullptr;
    CharacterDamage* damage = nullptr;
    LocationDamage* part = nullptr;
  };
  Npc npc(const std::string& name, eng::Vec3 feet) {
    eng::SceneObject* o = create(name);
    o->setActive(false);
    o->setPosition(feet);
    Npc n;
    o->addComponent<eng::NavAgent>();
    n.damage = o->addComponent<CharacterDamage>();
    o->addComponent<eng::AnimParams>();
    eng::SceneObject* body = create("Body", o);
    body->setLayer(13);
    body->setTag("Flesh");
    auto* col = body->addComponent<eng::CapsuleCollider>();
    col->radius = 0.4f;
    col->height = 1.8f;
    col->center = {0, 0.9f, 0};
    n.part = body->addComponent<LocationDamage>();
    n.ai = o->addComponent<AI>();
    n.ai->PatrolSounds = n.ai->StandSounds = false;
    n.part->AIComponent = n.ai;
    o->setActive(true);
    return n;
  }

  PlayerRig rig;
  eng::AudioSource* sources[3] = {nullptr, nullptr, nullptr};
  AmmoText* readouts[2] = {nullptr, nullptr};
  WeaponEffects* effects = nullptr;
  eng::AnimParams* camAnim = nullptr;
};

}  // namespace game::test
