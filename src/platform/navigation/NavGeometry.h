#pragma once
// Marks the static colliders of its object and of its children as navmesh
// geometry of one area. A child with a NavGeometry of its own uses that one.
#include <string>

#include "platform/navigation/NavMeshSource.h"

namespace eng {

class NavGeometry : public NavMeshSource {
 public:
  // Area of the marked surfaces, by name: "Walkable", or "Not Walkable" for
  // obstacles that block without being walked on, or any other area.
  std::string area = "Walkable";
};

}  // namespace eng
