#pragma once
// 4x4 matrices, column-major as OpenGL takes them: poses of bones and
// objects (translation * rotation * scale), the skin's inverse bind
// matrices, and the renderer's view and projections.
//
// The game's world is left-handed (x right, y up, z forward) and a camera
// looks along its +z. OpenGL's clip space is left-handed as well once the
// projection maps view +z to depth, so the projections below map view-space
// z in [near, far] to depth [-1, 1]; no axis is mirrored.
#include <array>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major

  float& at(int row, int col) { return m[size_t(col * 4 + row)]; }
  float at(int row, int col) const { return m[size_t(col * 4 + row)]; }
  const float* data() const { return m.data(); }

  static Mat4 identity() { return {}; }
  // Translation * rotation * scale.
  static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
  // The inverse of a camera's rigid pose: world to view space.
  static Mat4 view(Vec3 eye, Quat rotation);
  // Left-handed perspective: fovY in degrees, view +z into the screen.
  static Mat4 perspective(float fovYDeg, float aspect, float nearPlane, float farPlane);
  // Left-handed orthographic box: x in [l, r], y in [b, t], z in [n, f].
  static Mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);

  Mat4 operator*(const Mat4& o) const;
  Vec3 transformPoint(Vec3 p) const;        // with the perspective divide
  Vec3 transformPointAffine(Vec3 p) const;  // w taken as 1, no divide
  Vec3 transformVector(Vec3 v) const;       // the upper 3x3 only
  Vec3 translation() const { return {at(0, 3), at(1, 3), at(2, 3)}; }
  // The general inverse; the identity when the matrix is singular.
  Mat4 inverse() const;
};

}  // namespace eng
