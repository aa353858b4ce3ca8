#include "player/PlayerCharacter.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(PlayerCharacter) {
  t.field("UseHitOrPickUpAnim", &PlayerCharacter::UseHitOrPickUpAnim)
      .op("CallHitReaction", &PlayerCharacter::CallHitReaction)
      .op("CallPickUp", &PlayerCharacter::CallPickUp)
      .op("SelectCurrentWeapon", &PlayerCharacter::SelectCurrentWeapon)
      .executionOrder(-150);  // registers before the weapons' first frames
}

void PlayerCharacter::start() {
  auto* cam = Camera::main(runtime());
  auto* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  if (!cc) return;
  cc->PlayerCharacterComponent = this;
  cc->PlayerCharacterObj = &object();
  if (auto* p = cc->playerObj.get())
    if (auto* m = p->getComponent<PlayerMotor>()) {
      m->PlayerCharacterComponent = this;
      m->PlayerCharacterObj = &object();
    }
}

void PlayerCharacter::CallHitReaction() { ++hitReactions; }
void PlayerCharacter::CallPickUp() { ++pickUps; }

void PlayerCharacter::SelectCurrentWeapon() {
  auto* cam = Camera::main(runtime());
  auto* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  PlayerWeapons* inv = cc && cc->weaponObj ? cc->weaponObj->getComponentInChildren<PlayerWeapons>(true) : nullptr;
  WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  if (!w || lastWeapon == w->weaponNumber) return;
  lastWeapon = w->weaponNumber;
}

}  // namespace game
