#pragma once
// A box that gives the navmesh inside it another area ("Water" in a pond,
// "Not Walkable" to cut a hole). Applied after the geometry, in scene order.
#include <string>

#include "platform/math/Vec3.h"
#include "platform/navigation/NavMeshSource.h"

namespace eng {

class NavAreaVolume : public NavMeshSource {
 public:
  Vec3 center;                    // box centre in the object's local space [m]
  Vec3 size = Vec3::one();        // box edges in local space, scaled by the object [m, > 0]
  std::string area = "Walkable";  // area given to the mesh inside, by name
};

}  // namespace eng
