/*
 * Leads the on-screen weapon buttons from the main camera to the player's inventory and held
 * weapon. Both searches start at the camera's CameraControl on every call and cache nothing, so a
 * new camera or player is picked up by the next call. The two weapon queries take the inventory
 * that findInventory() returned.
 */
#include "player/HeldWeaponPublisher.h"

#include <memory>

#include "platform/scene/Camera.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

HeldWeaponPublisher& HeldWeaponPublisher::install(eng::Runtime& runtime) {
  // A service of another type fails the cast and is replaced by a new publisher; a second
  // install() returns the first one.
  if (auto* existing = dynamic_cast<HeldWeaponPublisher*>(runtime.service<HeldWeaponService>())) return *existing;
  auto p = std::make_shared<HeldWeaponPublisher>(runtime);
  runtime.setService<HeldWeaponService>(p);
  return *p;
}

// Main camera -> its CameraControl -> the player object -> its FPSPlayer ->
// the inventory; the camera rig's weapon root when the player has not
// linked its inventory yet.
eng::SceneComponent* HeldWeaponPublisher::findInventory() {
  eng::Camera* cam = eng::Camera::main(runtime_);
  CameraControl* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  if (!cc) return nullptr;
  if (auto* player = cc->playerObj.get())
    if (auto* fps = player->getComponent<FPSPlayer>())
      if (auto* w = fps->PlayerWeaponsComponent.get()) return w;
  if (auto* root = cc->weaponObj.get()) return root->getComponentInChildren<PlayerWeapons>(true);
  return nullptr;
}

// A component that is not a PlayerWeapons reads as weapon 0, and heldWeaponComponent() returns
// null for it.
int HeldWeaponPublisher::heldWeapon(const eng::SceneComponent& inventory) const {
  auto* w = dynamic_cast<const PlayerWeapons*>(&inventory);
  return w ? w->currentWeapon : 0;
}

eng::SceneComponent* HeldWeaponPublisher::heldWeaponComponent(const eng::SceneComponent& inventory) const {
  auto* w = dynamic_cast<const PlayerWeapons*>(&inventory);
  return w ? w->CurrentWeaponBehaviorComponent.get() : nullptr;
}

// Unlike findInventory() this has no fallback through the weapon root: without a linked player
// object the result is null.
eng::SceneComponent* HeldWeaponPublisher::findPlayer() {
  eng::Camera* cam = eng::Camera::main(runtime_);
  CameraControl* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  eng::SceneObject* player = cc ? cc->playerObj.get() : nullptr;
  return player ? player->getComponent<FPSPlayer>() : nullptr;
}

}  // namespace game
