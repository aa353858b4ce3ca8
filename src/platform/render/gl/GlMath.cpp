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

Mat4 Mat4::trs(Vec3 p, Quat q, Vec3 s) {
  Vec3 cx, cy, cz;
  rotationColumns(q, cx, cy, cz);
  Mat4 r;
  for (int i = 0; i < 3; ++i) {
    r.at(i, 0) = cx[i] * s.x;
    r.at(i, 1) = cy[i] * s.y;
    r.at(i, 2) = cz[i] * s.z;
    r.at(i, 3) = p[i];
  }
  return r;
}

Mat4 Mat4::view(Vec3 eye, Quat q) {
  Vec3 cx, cy, cz;
  rotationColumns(q, cx, cy, cz);
  // Rows of the inverse rotation are the basis vectors.
  Mat4 r;
  for (int i = 0; i < 3; ++i) {
    r.at(0, i) = cx[i];
    r.at(1, i) = cy[i];
    r.at(2, i) = cz[i];
  }
  r.at(0, 3) = -Vec3::dot(cx, eye);
  r.at(1, 3) = -Vec3::dot(cy, eye);
  r.at(2, 3) = -Vec3::dot(cz, eye);
  return r;
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
  float t = 1.0f / std::tan(fovYDeg * 0.5f * mathf::kDeg2Rad);
  Mat4 r;
  r.m.fill(0);
  r.at(0, 0) = t / aspect;
  r.at(1, 1) = t;
  r.at(2, 2) = (f + n) / (f - n);
  r.at(2, 3) = -2 * f * n / (f - n);
  r.at(3, 2) = 1;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  float v[4];
  for (int row = 0; row < 4; ++row) v[row] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
  float w = std::fabs(v[3]) > 1e-12f ? v[3] : 1e-12f;
  return {v[0] / w, v[1] / w, v[2] / w};
}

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
