#pragma once
// Marks state of a scene object for the save slots: its active flag and the
// listed fields of its components ("Component.field"; bool, int, float and
// string fields). A slot saved in one scene applies to the object of the
// same name in the scene that loads it, so object names should be unique.
#include <string>
#include <vector>

#include "platform/scene/SceneComponent.h"

namespace game {

class SavedFields : public eng::SceneComponent {
 public:
  std::vector<std::string> fields;  // "Component.field"
  bool saveActive = false;          // also keep whether the object is active

  void onEnable() override;
};

}  // namespace game
