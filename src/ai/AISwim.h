#pragma once
// Switches a group of NPCs to swimming at once (from a SceneEvent): the
// swimming animation controller, water speeds and short attack ranges.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class AI;

class AISwim : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<AI>> AIList;  // the NPCs that start swimming
  float NewSRangeBackup = 3;         // attack range while swimming [m]

  void ActivateSwim();
};

}  // namespace game
