#include "ui/ListButtonInstance.h"

#include "platform/core/Log.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/PlayerWeapons.h"

namespace game {

ENG_COMPONENT(ListButtonInstance) {
  t.field("Buttons", &ListButtonInstance::Buttons, "shown while a weapon is held")
      .field("PlayerWeaponsComponent", &ListButtonInstance::PlayerWeaponsComponent, "found when enabled")
      .op("CheckListButtonInstance", &ListButtonInstance::CheckListButtonInstance);
}

void ListButtonInstance::awake() { ListButtonInstanceComponent().registerIfNone(this); }

void ListButtonInstance::onDestroy() { ListButtonInstanceComponent().unregister(this); }

// Main camera -> its CameraControl -> the player object -> its FPSPlayer ->
// the inventory; the camera rig's weapon root when the player has not
// linked its inventory yet.
PlayerWeapons* ListButtonInstance::findInventory() {
  eng::Camera* cam = eng::Camera::main(runtime());
  CameraControl* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  if (!cc) return nullptr;
  if (auto* player = cc->playerObj.get())
    if (auto* fps = player->getComponent<FPSPlayer>())
      if (auto* w = fps->PlayerWeaponsComponent.get()) return w;
  if (auto* root = cc->weaponObj.get()) return root->getComponentInChildren<PlayerWeapons>(true);
  return nullptr;
}

void ListButtonInstance::onEnable() {
  if (PlayerWeapons* w = findInventory()) PlayerWeaponsComponent = w;
}

void ListButtonInstance::update() {
  PlayerWeapons* w = PlayerWeaponsComponent.get();
  if (w && w->currentWeapon != shownFor_) CheckListButtonInstance();
}

void ListButtonInstance::CheckListButtonInstance() {
  PlayerWeapons* w = PlayerWeaponsComponent.get();
  if (!w) w = (PlayerWeaponsComponent = findInventory()).get();
  if (!w) {
    if (!reportedMissing_) {
      reportedMissing_ = true;
      eng::log::warning("ListButtonInstance on '{}': no player inventory found; the buttons stay as they are",
                        object().name());
    }
    return;
  }
  shownFor_ = w->currentWeapon;
  bool show = w->currentWeapon != 0;
  for (auto& r : Buttons)
    if (eng::SceneObject* b = r.get()) b->setActive(show);
}

}  // namespace game
