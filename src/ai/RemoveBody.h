#pragma once
// On NPCs and their dead replacements: removes the body some time after
// death. Disabled until the death enables it.
#include "platform/scene/SceneComponent.h"

namespace game {

class RemoveBody : public eng::SceneComponent {
 public:
  bool removeBody = true;
  float bodyStayTime = 15;          // [s] after death
  bool ignoreNpcCollisions = true;
  bool diedOnNavLink = false;

  void onEnable() override;
};

}  // namespace game
