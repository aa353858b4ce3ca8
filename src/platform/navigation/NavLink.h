#pragma once
// A link between two places of the navmesh that is not walked as ground: a
// jump across a gap, a ladder, a drop. It becomes an off-mesh connection of
// its area; an agent on it can find this component (and its object, where a
// ladder's own component sits) through NavAgent::currentLinkData().
//
// The ends are baked at build time; switching the component on and off
// opens and closes the link at once, without a rebuild.
#include <string>

#include "platform/math/Vec3.h"
#include "platform/navigation/NavMeshSource.h"

namespace eng {

class NavLink : public NavMeshSource {
 public:
  Vec3 start{0, 0, -1};           // first end, in the object's local space [m]
  Vec3 end{0, 0, 1};              // second end, in the object's local space [m]
  bool bidirectional = true;      // crossed both ways; otherwise start to end only
  std::string area = "Walkable";  // area of the link, by name ("Jump", "Climb", ...)
  float width = 0;                // across the link [m, >= 0]; 0 is one crossing line

  void onEnable() override;
  void onDisable() override;
};

}  // namespace eng
