#pragma once
// A player built in code the way the player prefab lays it out: the
// player's root (capsule, FPSPlayer, PlayerMotor, InputControl, lean head),
// the main camera (CameraControl, SmoothMouseLook, Ironsights) with the
// weapon root and the inventory, the HUD, the fade and "NPC Manager".
// Scripted input and a sound recorder are installed on the runtime.
#include <memory>
#include <string_view>

#include "platform/core/Log.h"

#include "platform/input/ScriptedInput.h"
#include "platform/scene/Runtime.h"
#include "audio/AudioHooks.h"

namespace eng {
class CharacterController;
class BoxCollider;
}

namespace game {
class FPSPlayer;
class PlayerMotor;
class InputControl;
class CameraControl;
class SmoothMouseLook;
class Ironsights;
class PlayerWeapons;
class WeaponBehavior;
class PlayerHud;
class NPCRegistry;
class LevelLoadFade;
}

namespace game::test {

struct PlayerRig {
  eng::SceneObject* player = nullptr;
  eng::SceneObject* camera = nullptr;
  eng::SceneObject* weaponRoot = nullptr;
  eng::SceneObject* lean = nullptr;
  FPSPlayer* fps = nullptr;
  PlayerMotor* motor = nullptr;
  InputControl* input = nullptr;
  eng::CharacterController* capsule = nullptr;
  CameraControl* cam = nullptr;
  SmoothMouseLook* look = nullptr;
  Ironsights* iron = nullptr;
  PlayerWeapons* inventory = nullptr;
  WeaponBehavior* hands = nullptr;
  PlayerHud* hud = nullptr;
  NPCRegistry* registry = nullptr;
  LevelLoadFade* fade = nullptr;
  std::shared_ptr<eng::ScriptedInput> script;
  std::shared_ptr<SoundRecorder> sounds;

  // Adds a weapon object under the inventory (and to weaponOrder).
  WeaponBehavior* addWeapon(const std::string& name, bool owned);
};

struct RigOptions {
  eng::Vec3 feet{0, 0, 0};
  bool floor = true;         // a 200 x 200 m floor at y = 0
  bool fade = false;         // a LevelLoadFade (starts without a fade-in)
};

PlayerRig buildRig(eng::Runtime& rt, const RigOptions& options = {});

// Lines of the capture containing `part` (at `level`, or any level).
int logCount(const eng::LogCapture& log, std::string_view part);
bool logHas(const eng::LogCapture& log, std::string_view part, eng::LogLevel level);

// A static box collider of `size` centred at `centre`.
eng::SceneObject* addBox(eng::Runtime& rt, const std::string& name, eng::Vec3 centre, eng::Vec3 size,
                         const std::string& tag = "Untagged", int layer = 0);

}  // namespace game::test
