/*
 * Merges six parallel per-slot lists into one vector of model sets, so that everything for a slot
 * sits in one entry. awake runs the merge; lists changed later show up only after another
 * BuildModels.
 */
#include "player/ThirdPersonWeapons.h"

#include <algorithm>

#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(ThirdPersonWeapons) {
  t.field("weaponObjects", &ThirdPersonWeapons::weaponObjects, "right-hand model per slot")
      .field("weaponObjects2", &ThirdPersonWeapons::weaponObjects2, "left-hand model per slot")
      .field("weaponObjectsBack", &ThirdPersonWeapons::weaponObjectsBack, "model on the back per slot")
      .field("muzzleFlashRenderers", &ThirdPersonWeapons::muzzleFlashRenderers)
      .field("muzzleSmokePositions", &ThirdPersonWeapons::muzzleSmokePositions)
      .field("shellEjectPositions", &ThirdPersonWeapons::shellEjectPositions);
}

void ThirdPersonWeapons::BuildModels() {
  // The longest list sets the number of slots: three right-hand models and one back model give
  // three sets, the last two with nothing on the back.
  size_t n = std::max({weaponObjects.size(), weaponObjects2.size(), weaponObjectsBack.size(),
                       muzzleFlashRenderers.size(), muzzleSmokePositions.size(), shellEjectPositions.size()});
  thirdPersonWeaponModels.assign(n, {});
  // Gives an empty handle past the end of a shorter list.
  auto at = [](const std::vector<eng::Ref<eng::SceneObject>>& v, size_t i) {
    return i < v.size() ? v[i] : eng::Ref<eng::SceneObject>();
  };
  for (size_t i = 0; i < n; ++i) {
    auto& m = thirdPersonWeaponModels[i];
    m.weaponObject = at(weaponObjects, i);
    m.weaponObject2 = at(weaponObjects2, i);
    m.weaponObjectBack = at(weaponObjectsBack, i);
    m.muzzleFlashRenderer = at(muzzleFlashRenderers, i);
    m.muzzleSmokePos = at(muzzleSmokePositions, i);
    m.shellEjectPos = at(shellEjectPositions, i);
  }
}

void ThirdPersonWeapons::awake() { BuildModels(); }

}  // namespace game
