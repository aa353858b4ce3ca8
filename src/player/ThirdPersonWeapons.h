#pragma once
// The third-person weapon models of the player model, one set per weapon
// slot (entry i belongs to weaponOrder[i]). Scenes give the sets as
// parallel lists; thirdPersonWeaponModels is built from them on creation.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

struct MultiDimensionalWeapons {
  eng::Ref<eng::SceneObject> weaponObject;       // right-hand model (may be empty)
  eng::Ref<eng::SceneObject> weaponObject2;      // second model, for the left hand
  eng::Ref<eng::SceneObject> weaponObjectBack;   // carried on the back
  eng::Ref<eng::SceneObject> muzzleFlashRenderer;
  eng::Ref<eng::SceneObject> muzzleSmokePos;
  eng::Ref<eng::SceneObject> shellEjectPos;
};

class ThirdPersonWeapons : public eng::SceneComponent {
 public:
  // Scene lists, entry i for slot i (shorter lists leave the rest empty).
  std::vector<eng::Ref<eng::SceneObject>> weaponObjects, weaponObjects2, weaponObjectsBack;
  std::vector<eng::Ref<eng::SceneObject>> muzzleFlashRenderers, muzzleSmokePositions, shellEjectPositions;

  std::vector<MultiDimensionalWeapons> thirdPersonWeaponModels;

  void BuildModels();
  void awake() override;
};

}  // namespace game
