#pragma once
// Shows a group of on-screen buttons while the player holds a weapon and
// hides them while the player is empty-handed (weapon number 0).
//
// The inventory asks the registered instance to refresh after its start-up
// and after each weapon change (CheckListButtonInstance).
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class ListButtonInstance : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::SceneObject>> Buttons;  // shown while a weapon is held
  // The player's inventory (its PlayerWeapons), found when enabled through
  // the HeldWeaponService the player publishes.
  eng::Ref<eng::SceneComponent> PlayerWeaponsComponent;

  // The first live instance.
  static eng::ClassInstance<ListButtonInstance>& ListButtonInstanceComponent() {
    return eng::classInstance<ListButtonInstance>();
  }

  void awake() override;
  void onEnable() override;
  void onDestroy() override;

  void CheckListButtonInstance();

 private:
  eng::SceneComponent* findInventory();
  bool reportedMissing_ = false;
};

}  // namespace game
