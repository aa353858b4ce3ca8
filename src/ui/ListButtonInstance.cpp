/*
 * Keeps a group of buttons in step with whether the player has a weapon in hand. Enabling the
 * component looks the inventory up through the service on the runtime, and each refresh reads the
 * weapon number from it and switches all the buttons together. If the inventory was not there yet,
 * the refresh looks again, so the player may appear later than the buttons.
 */
#include "ui/ListButtonInstance.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "ui/HeldWeapon.h"

namespace game {

ENG_COMPONENT(ListButtonInstance) {
  t.field("Buttons", &ListButtonInstance::Buttons, "shown while a weapon is held")
      .field("PlayerWeaponsComponent", &ListButtonInstance::PlayerWeaponsComponent, "found when enabled")
      .op("CheckListButtonInstance", &ListButtonInstance::CheckListButtonInstance);
}

void ListButtonInstance::awake() { ListButtonInstanceComponent().registerIfNone(this); }

void ListButtonInstance::onDestroy() { ListButtonInstanceComponent().unregister(this); }

eng::SceneComponent* ListButtonInstance::findInventory() {
  HeldWeaponService* held = HeldWeaponService::of(runtime());
  return held ? held->findInventory() : nullptr;
}

// A failed lookup leaves an earlier link in place instead of overwriting it with null.
void ListButtonInstance::onEnable() {
  if (eng::SceneComponent* w = findInventory()) PlayerWeaponsComponent = w;
}

void ListButtonInstance::CheckListButtonInstance() {
  eng::SceneComponent* w = PlayerWeaponsComponent.get();
  if (!w) w = (PlayerWeaponsComponent = findInventory()).get();
  HeldWeaponService* held = HeldWeaponService::of(runtime());
  if (!w || !held) {
    // Refreshes can be frequent, so the flag limits the warning to one per instance.
    if (!reportedMissing_) {
      reportedMissing_ = true;
      eng::log::warning("ListButtonInstance on '{}': no player inventory found; the buttons stay as they are",
                        object().name());
    }
    return;
  }
  bool show = held->heldWeapon(*w) != 0;
  for (auto& r : Buttons)
    if (eng::SceneObject* b = r.get()) b->setActive(show);
}

}  // namespace game
