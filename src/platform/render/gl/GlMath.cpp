#include "platform/render/gl/GlMath.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace eng::gl {

namespace {
// Columns of the rotation matrix are the rotated basis vectors.
void rotationColumns(Quat q, Vec3& cx, Vec3& cy, Vec3& cz) {
  cx = q * Vec3::right();
  cy = q * Vec3::up();
  cz = q * Vec3::forward();
}
}  // namespace

std::array<float, 9> normalMatrix(Quat q, Vec3 s) {
  Vec3 cx, cy, cz;
  rotationColumns(q, cx, cy, cz);
  auto inv = [](float v) { return std::fabs(v) > 1e-6f ? 1.0f / v : 0.0f; };
  cx *= inv(s.x);
  cy *= inv(s.y);
  cz *= inv(s.z);
  return {cx.x, cx.y, cx.z, cy.x, cy.y, cy.z, cz.x, cz.y, cz.z};
}

}  // namespace eng::gl
