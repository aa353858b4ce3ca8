#pragma once
// The check a triangle list gets when a file is loaded (Renderer, MeshCollider):
// whole triangles of vertex indices below the vertex count.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/scene/Reflection.h"

namespace eng {

// `required`: an empty list is an error too. Reports the first bad index
// only: a list of 60,000 shifted indices is one mistake.
inline void checkTriangleList(const std::vector<int>& indices, size_t vertices, const std::string& field, bool required,
                              FieldChecks& out) {
  if (indices.empty()) {
    if (required) out.error(field, "a triangles mesh needs at least one triangle (three vertex indices)");
    return;
  }
  if (indices.size() % 3 != 0)
    out.error(field, std::to_string(indices.size()) + " indices are not whole triangles (three vertex indices each)");
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || size_t(indices[i]) >= vertices) {
      out.error(field + "/" + std::to_string(i), "vertex " + std::to_string(indices[i]) + " of a mesh with " +
                                                     std::to_string(vertices) + " vertices");
      return;
    }
}

}  // namespace eng
