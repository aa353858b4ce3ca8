/*
 * Builds a playable player in code for the tests, along with helpers that search captured log
 * lines and place box colliders. buildRig installs the sound recorder and scripted input, creates
 * the physics world, then adds the camera, the body, the view components, the inventory and the
 * HUD, linking them by hand where a component has a field for it. The rig it returns holds plain
 * pointers to scene objects, so it is of use only while the runtime's scene lives. Tests then
 * drive the player by scheduling input on the script and stepping the runtime.
 */
#include "PlayerRig.h"

#include "platform/input/InputSource.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Camera.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/LevelLoadFade.h"
#include "ai/NPCRegistry.h"
#include "player/PlayerHud.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/Props.h"
#include "player/SmoothMouseLook.h"
#include "player/WeaponPivot.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {

using namespace eng;

// Counts lines, not occurrences: a line that contains the text twice still adds one.
int logCount(const LogCapture& log, std::string_view part) {
  int n = 0;
  for (auto& l : log.lines())
    if (l.text.find(part) != std::string::npos) ++n;
  return n;
}

// The level must match exactly, so a more severe line with the same text does not count.
bool logHas(const LogCapture& log, std::string_view part, LogLevel level) {
  for (auto& l : log.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) return true;
  return false;
}

SceneObject* addBox(Runtime& rt, const std::string& name, Vec3 centre, Vec3 size, const std::string& tag, int layer) {
  SceneObject* o = rt.createObject(name);
  o->setTag(tag);
  o->setLayer(layer);
  o->setPosition(centre);
  auto* box = o->addComponent<BoxCollider>();
  box->size = size;
  return o;
}

// Needs player and inventory to be set already. The new weapon goes to the end of weaponOrder, and
// that index is what StartSelect takes: Hands is 0, the first weapon a test adds is 1.
WeaponBehavior* PlayerRig::addWeapon(const std::string& name, bool owned) {
  SceneObject* holder = inventory ? &inventory->object() : nullptr;
  SceneObject* o = player->runtime().createObject(name, holder);
  auto* w = o->addComponent<WeaponBehavior>();
  w->haveWeapon = owned;
  inventory->weaponOrder.emplace_back(o);
  return w;
}

PlayerRig buildRig(Runtime& rt, const RigOptions& opt) {
  PlayerRig r;
  r.sounds = std::make_shared<SoundRecorder>();
  rt.setService<AudioHooks>(r.sounds);
  r.script = std::make_shared<ScriptedInput>();
  rt.module<Input>().setSource(r.script);
  physics(rt);  // the world exists before the first collider

  // Centred at y -0.5 with a height of 1, so the top face lies at y 0.
  if (opt.floor) addBox(rt, "Floor", {0, -0.5f, 0}, {200, 1, 200});

  // The camera rig comes first: everything else finds the player through it.
  r.camera = rt.createObject("Main Camera");
  r.camera->setTag("MainCamera");
  r.camera->addComponent<Camera>();

  r.player = rt.createObject("FPS Player");
  r.player->setTag("Player");
  r.player->setLayer(11);
  // Half of the 1.8 capsule height lifts the root, so feet at y 0 put the object at y 0.9.
  r.player->setPosition(opt.feet + Vec3{0, 0.9f, 0});
  r.capsule = r.player->addComponent<CharacterController>();
  r.capsule->radius = 0.35f;
  r.capsule->height = 1.8f;
  r.lean = rt.createObject("Lean", r.player);
  r.lean->setLayer(11);
  auto* leanSphere = r.lean->addComponent<SphereCollider>();
  leanSphere->radius = 0.25f;
  leanSphere->isTrigger = true;
  r.lean->addComponent<LeanColliderDamage>();
  r.input = r.player->addComponent<InputControl>();
  r.motor = r.player->addComponent<PlayerMotor>();
  r.motor->leanObj = r.lean;
  r.motor->leanCol = Ref<Collider>(leanSphere);
  r.fps = r.player->addComponent<FPSPlayer>();

  r.cam = r.camera->addComponent<CameraControl>();
  r.cam->playerObj = r.player;
  r.look = r.camera->addComponent<SmoothMouseLook>();
  r.look->playerObj = r.player;
  r.look->smoothSpeed = 0;  // tests turn the view exactly
  r.iron = r.camera->addComponent<Ironsights>();
  r.weaponRoot = rt.createObject("Weapon Root", r.camera);
  r.weaponRoot->addComponent<WeaponPivot>();
  r.cam->weaponObj = r.weaponRoot;
  SceneObject* inv = rt.createObject("Weapons", r.weaponRoot);
  r.inventory = inv->addComponent<PlayerWeapons>();
  // Comes after the inventory exists because addWeapon parents to it, and before a test can add
  // weapons so that index 0 stays with the hands.
  r.hands = r.addWeapon("Hands", true);
  r.hands->unarmed = true;

  SceneObject* hudObj = rt.createObject("HUD");
  r.hud = hudObj->addComponent<PlayerHud>();
  SceneObject* mgr = rt.createObject("NPC Manager");
  r.registry = mgr->addComponent<NPCRegistry>();
  r.registry->playerObj = r.player;
  // Without this option the rig's fade pointer stays null.
  if (opt.fade) {
    SceneObject* f = rt.createObject("Level Fade");
    r.fade = f->addComponent<LevelLoadFade>();
    r.fade->fadeInOnStart = false;
  }
  return r;
}

}  // namespace game::test
