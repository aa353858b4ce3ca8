#pragma once
// 4x4 matrices for the renderer, column-major as OpenGL takes them.
//
// The game's world is left-handed (x right, y up, z forward) and a camera
// looks along its +z. OpenGL's clip space is left-handed as well once the
// projection maps view +z to depth, so the only conversion at this edge is
// the projection below: view-space z in [near, far] goes to depth [-1, 1]
// with w = z. No axis is mirrored, which is why meshes wound with their
// cross product along the outward normal are front faces under glFrontFace(GL_CW).
#include <array>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng::gl {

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

  Mat4 operator*(const Mat4& o) const;
  Vec3 transformPoint(Vec3 p) const;  // with the perspective divide
};

// The 3x3 matrix that carries normals of a TRS transform: rotation *
// inverse scale (column-major, 9 floats).
std::array<float, 9> normalMatrix(Quat rotation, Vec3 scale);

}  // namespace eng::gl
