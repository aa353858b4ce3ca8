#pragma once
// A list of coloured line segments in world space: collider and navmesh
// wireframes, NPC debug shapes. Filled on the CPU by whoever has something
// to show, drawn by the renderer over the scene.
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng::gl {

struct LineVertex {
  Vec3 position;
  Color4 color;
};

class DebugLines {
 public:
  void line(Vec3 a, Vec3 b, Color4 c);
  // A box of the given half extents, posed by centre and rotation.
  void box(Vec3 centre, Vec3 halfExtents, Quat rotation, Color4 c);
  // Three great circles.
  void sphere(Vec3 centre, float radius, Color4 c, int segments = 24);
  void circle(Vec3 centre, Vec3 axisA, Vec3 axisB, float radius, Color4 c, int segments = 24);
  // A capsule along `rotation * up`, `height` end to end (at least 2 r).
  void capsule(Vec3 centre, float radius, float height, Quat rotation, Color4 c);
  // A closed polygon outline.
  void polygon(const std::vector<Vec3>& points, Color4 c);

  const std::vector<LineVertex>& vertices() const { return vertices_; }
  size_t lineCount() const { return vertices_.size() / 2; }
  void clear() { vertices_.clear(); }

 private:
  std::vector<LineVertex> vertices_;  // two per segment
};

}  // namespace eng::gl
