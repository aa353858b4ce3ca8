/*
 * Gathers build geometry into one indexed triangle soup and measures the length of a finished
 * path. A box is first turned into corner and index lists and then takes the same checked route as
 * loose triangles, while a whole input is joined on by shifting its indices past the vertices
 * already stored.
 */
#include "platform/navigation/NavMeshTypes.h"

namespace eng {

float NavPath::length() const {
  float d = 0;
  for (size_t i = 1; i < corners.size(); ++i) d += Vec3::distance(corners[i - 1], corners[i]);
  return d;
}

void NavMeshInput::addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris, int area) {
  const int base = int(vertices.size());
  vertices.insert(vertices.end(), verts.begin(), verts.end());
  const int n = int(verts.size());
  for (size_t i = 0; i + 2 < tris.size(); i += 3) {
    if (tris[i] < 0 || tris[i] >= n || tris[i + 1] < 0 || tris[i + 1] >= n || tris[i + 2] < 0 || tris[i + 2] >= n)
      continue;  // a broken index drops its triangle, never the build
    // Incoming indices count from 0, so they are shifted past the stored vertices: with 8 already
    // there, index 2 becomes 10.
    indices.insert(indices.end(), {base + tris[i], base + tris[i + 1], base + tris[i + 2]});
    triangleAreas.push_back(static_cast<uint8_t>(area));
  }
}

void NavMeshInput::addBox(Vec3 center, Vec3 size, int area, Quat rotation) {
  Vec3 h = size * 0.5f;
  std::vector<Vec3> v;
  // Corner 5 (binary 101) lies at +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    v.push_back(center + rotation * Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  // Faces as quads of corner indices (bit 0 x, bit 1 y, bit 2 z).
  static const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  std::vector<int> tris;
  for (auto& q : quads) tris.insert(tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
  addTriangles(v, tris, area);
}

void NavMeshInput::append(const NavMeshInput& o) {
  const int base = int(vertices.size());
  vertices.insert(vertices.end(), o.vertices.begin(), o.vertices.end());
  for (int i : o.indices) indices.push_back(base + i);
  triangleAreas.insert(triangleAreas.end(), o.triangleAreas.begin(), o.triangleAreas.end());
  // Keeps one area per triangle: missing entries at the end become walkable, surplus ones are cut.
  triangleAreas.resize(indices.size() / 3, navarea::kWalkable);
  volumes.insert(volumes.end(), o.volumes.begin(), o.volumes.end());
  links.insert(links.end(), o.links.begin(), o.links.end());
}

}  // namespace eng
