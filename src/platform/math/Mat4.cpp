/*
 * Builds pose, view and projection matrices and applies, multiplies and inverts them. Vectors are
 * columns multiplied on the right, so in projection * view * pose the pose acts first. The
 * builders start from the identity and write only the entries they need, except perspective(),
 * which clears it first. Its bottom row makes w vary, so its results need transformPoint(); trs(),
 * view() and orthographic() keep w at 1 and also suit transformPointAffine().
 */
#include "platform/math/Mat4.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace eng {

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
    // Scaling whole columns makes the scale act along the object's own axes, before the rotation.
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
  // The inverse of a rigid pose moves by the eye position turned into view space and negated. With
  // no rotation and the eye at (0, 0, -10), this column is (0, 0, 10), so the world origin lands
  // 10 in front of the camera.
  r.at(0, 3) = -Vec3::dot(cx, eye);
  r.at(1, 3) = -Vec3::dot(cy, eye);
  r.at(2, 3) = -Vec3::dot(cz, eye);
  return r;
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
  float t = 1.0f / std::tan(fovYDeg * 0.5f * mathf::kDeg2Rad);
  Mat4 r;
  // The identity's 1 at (3, 3) has to go, or w would be z + 1 instead of z.
  r.m.fill(0);
  r.at(0, 0) = t / aspect;
  r.at(1, 1) = t;
  // These two entries send near to -1 and far to 1 after the divide. With n = 1 and f = 3 they are
  // 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1. Near and far must differ.
  r.at(2, 2) = (f + n) / (f - n);
  r.at(2, 3) = -2 * f * n / (f - n);
  // Copies view z into w, so the later divide shrinks things with distance.
  r.at(3, 2) = 1;
  return r;
}

Mat4 Mat4::orthographic(float l, float rt, float b, float t, float n, float f) {
  Mat4 r;
  // Each axis is scaled to a width of 2 and then centred. For l = 0 and rt = 4 the scale is 0.5
  // and the offset -1, so x = 0 gives -1 and x = 4 gives 1. Opposite sides must differ.
  r.at(0, 0) = 2 / (rt - l);
  r.at(1, 1) = 2 / (t - b);
  r.at(2, 2) = 2 / (f - n);
  r.at(0, 3) = -(rt + l) / (rt - l);
  r.at(1, 3) = -(t + b) / (t - b);
  r.at(2, 3) = -(f + n) / (f - n);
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
  // Keeps the divide finite for points in the camera plane, where w is 0. Points behind the camera
  // keep their negative w, so they come out mirrored and callers have to test for them separately.
  float w = std::fabs(v[3]) > 1e-12f ? v[3] : 1e-12f;
  return {v[0] / w, v[1] / w, v[2] / w};
}

Vec3 Mat4::transformPointAffine(Vec3 p) const {
  return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
          at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
          at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

Vec3 Mat4::transformVector(Vec3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

// Computes the matrix of signed 3x3 minors (the adjugate) and divides it by the determinant. The
// formula works on the flat array whichever way it is laid out, since the inverse of a transpose
// is the transpose of the inverse.
Mat4 Mat4::inverse() const {
  const float* a = m.data();
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Reuses four of the minors above to expand the determinant, so those entries must still be
  // undivided here.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // The cutoff is absolute: a uniform scale of 1e-7 has a determinant near 1e-21 and yields the
  // identity.
  if (std::fabs(det) < 1e-20f) return r;
  float k = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[size_t(i)] = inv[i] * k;
  return r;
}

}  // namespace eng
