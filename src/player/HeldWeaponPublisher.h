#pragma once
// The player's side of the on-screen weapon buttons: publishes the
// runtime's HeldWeaponService from the inventory the main camera's rig
// leads to.
#include "ui/HeldWeapon.h"

namespace game {

class HeldWeaponPublisher : public HeldWeaponService {
 public:
  explicit HeldWeaponPublisher(eng::Runtime& runtime) : runtime_(runtime) {}

  // The runtime's publisher, made and installed on first use.
  static HeldWeaponPublisher& install(eng::Runtime& runtime);

  eng::SceneComponent* findInventory() override;
  int heldWeapon(const eng::SceneComponent& inventory) const override;
  eng::SceneComponent* heldWeaponComponent(const eng::SceneComponent& inventory) const override;
  eng::SceneComponent* findPlayer() override;

 private:
  eng::Runtime& runtime_;
};

}  // namespace game
