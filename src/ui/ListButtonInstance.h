#pragma once
// Shows a group of on-screen buttons while the player holds a weapon and
// hides them while the player is empty-handed (weapon number 0).
//
// The inventory asks the registered instance to refresh after its start-up
// and after each weapon change (CheckListButtonInstance). Until every
// inventory does, the instance also refreshes itself on the frame it sees
// the held weapon change, so the buttons never show a stale state.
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
  void update() override;
  void onDestroy() override;

  void CheckListButtonInstance();

 private:
  eng::SceneComponent* findInventory();
  int shownFor_ = -1;  // the weapon number the buttons were last set for
  bool reportedMissing_ = false;
};

}  // namespace game
