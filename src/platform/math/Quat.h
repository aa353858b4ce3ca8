#pragma once
// Rotation quaternion of 32-bit floats. Conventions: a positive yaw turns +z
// towards +x (clockwise seen from above); Euler angles are in degrees and are
// applied z first, then x, then y.
#include <ostream>

#include "platform/math/Vec3.h"

namespace eng {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quat identity() { return {0, 0, 0, 1}; }
  static Quat euler(float xDeg, float yDeg, float zDeg);
  static Quat euler(Vec3 deg) { return euler(deg.x, deg.y, deg.z); }
  static Quat angleAxis(float deg, Vec3 axis);
  // Rotation whose +z looks along `forward` with +y as close to `up` as it can.
  // A zero `forward` gives identity; one parallel to `up` keeps a sane result.
  static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
  static Quat fromToRotation(Vec3 from, Vec3 to);
  static Quat slerp(Quat a, Quat b, float t);
  static Quat lerp(Quat a, Quat b, float t);
  static Quat rotateTowards(Quat from, Quat to, float maxDegrees);
  static float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations, 0..180.
  static float angle(Quat a, Quat b);

  // Euler angles in degrees, each in [0, 360).
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 deg) { *this = euler(deg); }
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const;

  Quat operator*(Quat o) const;
  Vec3 operator*(Vec3 v) const;
  // Same rotation (q and -q are equal), within float tolerance.
  bool operator==(Quat o) const;
  bool operator!=(Quat o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& os, Quat q);

}  // namespace eng
