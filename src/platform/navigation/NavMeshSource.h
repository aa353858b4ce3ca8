#pragma once
// Base of the components the navmesh is built from (NavGeometry,
// NavAreaVolume, NavLink, NavMeshSettings): one that wakes up after the last
// build, or is destroyed while part of it, marks the mesh for a rebuild.
#include <cstdint>

#include "platform/scene/SceneComponent.h"

namespace eng {

class NavMeshWorld;

class NavMeshSource : public SceneComponent {
 public:
  void awake() override;
  void onDestroy() override;

  // The build that read this component (0: none yet). Set by the world.
  uint64_t builtInto = 0;

 protected:
  NavMeshWorld& world() const;
};

}  // namespace eng
