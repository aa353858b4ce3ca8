#pragma once
// A patrol route: its child objects, in child order, rebuilt on the first
// frame (generated routes add children and rely on that).
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class WaypointGroup : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::SceneObject>> wayPoints;

  void RebuildWaypoints();
  void start() override;
};

}  // namespace game
