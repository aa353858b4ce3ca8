#pragma once
// What the on-screen weapon buttons need of the player's inventory. The
// player sits above the small systems, so it publishes this service on the
// runtime and the buttons never include a player header.
#include "platform/scene/Runtime.h"

namespace eng {
class SceneComponent;
}

namespace game {

class HeldWeaponService {
 public:
  virtual ~HeldWeaponService() = default;
  // The player's inventory, found through the main camera's rig; or null.
  virtual eng::SceneComponent* findInventory() = 0;
  // The weapon number the inventory holds (0: empty-handed).
  virtual int heldWeapon(const eng::SceneComponent& inventory) const = 0;
  // The component of the weapon in hand, or null.
  virtual eng::SceneComponent* heldWeaponComponent(const eng::SceneComponent&) const { return nullptr; }
  // The player's own component on the rig's player object, or null.
  virtual eng::SceneComponent* findPlayer() { return nullptr; }

  static HeldWeaponService* of(eng::Runtime& runtime) { return runtime.service<HeldWeaponService>(); }
};

}  // namespace game
