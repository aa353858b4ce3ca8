#pragma once
// Forces per-pixel lighting for a list of lights on its first frame, so
// that the lamps a scene cares about are never lit per vertex.
#include <vector>

#include "platform/render/Light.h"

namespace game {

class PointLightChanges : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::Light>> LightList;  // empty or missing entries are logged and skipped

  void start() override;
};

}  // namespace game
