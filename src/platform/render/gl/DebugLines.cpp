/*
 * Breaks wire shapes into line segments, each stored as two coloured vertices in one growing list.
 * Boxes, circles and polygons end in line(), and spheres and capsules are built on circle().
 * Shapes add up until clear().
 */
#include "platform/render/gl/DebugLines.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace eng::gl {

void DebugLines::line(Vec3 a, Vec3 b, Color4 c) {
  vertices_.push_back({a, c});
  vertices_.push_back({b, c});
}

void DebugLines::box(Vec3 centre, Vec3 h, Quat q, Color4 c) {
  Vec3 corner[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the sign of x, y and z: corner 5 is +x, -y, +z. Joining one-bit
    // neighbours from the clear side gives 12 edges, each once.
    Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    corner[i] = centre + q * local;
  }
  // Edges join corners that differ in one bit.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) line(corner[i], corner[i | bit], c);
}

// a and b must be perpendicular unit vectors for a true circle of radius r.
void DebugLines::circle(Vec3 centre, Vec3 a, Vec3 b, float r, Color4 c, int segments) {
  segments = segments < 3 ? 3 : segments;
  Vec3 prev = centre + a * r;
  for (int i = 1; i <= segments; ++i) {
    float t = 2 * mathf::kPi * float(i) / float(segments);
    Vec3 p = centre + (a * std::cos(t) + b * std::sin(t)) * r;
    line(prev, p, c);
    prev = p;
  }
}

void DebugLines::sphere(Vec3 centre, float r, Color4 c, int segments) {
  circle(centre, Vec3::right(), Vec3::up(), r, c, segments);
  circle(centre, Vec3::up(), Vec3::forward(), r, c, segments);
  circle(centre, Vec3::forward(), Vec3::right(), r, c, segments);
}

void DebugLines::capsule(Vec3 centre, float r, float height, Quat q, Color4 c) {
  // Half the distance between the cap centres: height 2 with r 0.5 gives 0.5. A height below 2 r
  // gives 0, so the shape becomes a sphere.
  float half = std::fmax(height * 0.5f - r, 0.0f);
  Vec3 up = q * Vec3::up(), right = q * Vec3::right(), fwd = q * Vec3::forward();
  Vec3 top = centre + up * half, bottom = centre - up * half;
  circle(top, right, fwd, r, c);
  circle(bottom, right, fwd, r, c);
  for (Vec3 side : {right, -right, fwd, -fwd}) line(top + side * r, bottom + side * r, c);
  // Half circles over the ends, in two planes.
  const int n = 12;
  // t runs from 0 to pi, carrying each arc from +side over the tip to -side; the bottom one
  // mirrors it with -up.
  for (Vec3 side : {right, fwd}) {
    Vec3 pt = top + side * r, pb = bottom + side * r;
    for (int i = 1; i <= n; ++i) {
      float t = mathf::kPi * float(i) / float(n);
      Vec3 qt = top + (side * std::cos(t) + up * std::sin(t)) * r;
      Vec3 qb = bottom + (side * std::cos(t) - up * std::sin(t)) * r;
      line(pt, qt, c);
      line(pb, qb, c);
      pt = qt;
      pb = qb;
    }
  }
}

void DebugLines::polygon(const std::vector<Vec3>& pts, Color4 c) {
  if (pts.size() < 2) return;
  // The modulo joins the last point back to the first.
  for (size_t i = 0; i < pts.size(); ++i) line(pts[i], pts[(i + 1) % pts.size()], c);
}

}  // namespace eng::gl
