/*
 * Implements the scalar, vector, quaternion and colour maths behind the headers. Angles go in and
 * come out in degrees and turn into radians only around the trigonometric calls. The angle helpers
 * rest on deltaAngle(), which rests on repeat(), so a change to either reaches all of them.
 * Rotations are expected to be unit quaternions, and most functions that build or blend them
 * normalize the result; q and -q stand for the same rotation throughout.
 */
#include <algorithm>
#include <cmath>

#include "platform/math/Color4.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng {

// ---- scalars ---------------------------------------------------------------

namespace mathf {

// Also works with a above b: inverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75.
float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }

float moveTowards(float current, float target, float maxDelta) {
  // A negative maxDelta never passes this test, so the value then moves away from the target.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
  float d = deltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  // The step aims at the unwrapped target, so the result can leave 0..360: from 350 to 10 by 15
  // aims at 370 and gives 365. When the target is within reach, the line above returns it as
  // passed, here 10.
  return moveTowards(current, current + d, maxDelta);
}

float repeat(float t, float length) {
  if (length == 0) return 0;
  // Flooring rather than truncating makes negative input wrap upwards: repeat(-30, 360) is -30 +
  // 360 = 330. The clamp catches rounding that lands just outside the range.
  return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
  t = repeat(t, length * 2);
  // Folds a period of twice the length into a rise and a fall: pingPong(5, 3) repeats to 5 within
  // 6, then gives 3 - 2 = 1.
  return length - std::fabs(t - length);
}

float deltaAngle(float current, float target) {
  float d = repeat(target - current, 360.0f);
  // From 10 to 350 the repeat gives 340, which becomes -20. Exact opposites stay at +180.
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // Leaves velocity untouched and avoids dividing by a zero deltaTime below.
  if (deltaTime <= 0) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // A cheap approximation of exp(-x), the decay of the spring over this step.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  // Limits speed by pulling the working target closer; originalTo keeps the real one for the
  // overshoot test.
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // Never overshoot the target.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    // The output was just set to originalTo, so this makes the velocity 0.
    velocity = (output - originalTo) / deltaTime;
  }
  return output;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  // Replaces the target with its nearest equivalent, so 350 to 10 is smoothed as 350 to 370 and
  // the result is not wrapped.
  target = current + deltaAngle(current, target);
  return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

float smoothStep(float from, float to, float t) {
  t = clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

bool approximately(float a, float b) {
  // The tolerance grows with the values: 1000000 and 1000000.5 match, while 0 and 1e-7 do not. The
  // tiny floor lets 0 match 0 under the strict comparison.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-45f * 8);
}

float roundHalfEven(float v) { return std::nearbyint(v); }  // default FE_TONEAREST is half-to-even

// The rounded value must fit in an int; the cast is undefined otherwise.
int roundToInt(float v) { return static_cast<int>(roundHalfEven(v)); }

float angleLerpTowards(float x, float target, float rate, float dt) {
  return x + deltaAngle(x, target) * clamp01(rate * dt);
}

}  // namespace mathf

// ---- Vec3 ------------------------------------------------------------------

Vec3 Vec3::lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * mathf::clamp01(t); }

Vec3 Vec3::moveTowards(Vec3 current, Vec3 target, float maxDelta) {
  Vec3 d = target - current;
  float dist = d.magnitude();
  // The zero test matters for a negative maxDelta, which would otherwise reach the division with
  // no distance.
  if (dist <= maxDelta || dist == 0) return target;
  return current + d / dist * maxDelta;
}

Vec3 Vec3::smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  if (deltaTime <= 0) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  Vec3 originalTo = target;
  // Caps the length of the whole offset, not each axis, so the direction is kept.
  change = clampMagnitude(change, maxSpeed * smoothTime);
  target = current - change;
  Vec3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * e;
  Vec3 output = target + (change + temp) * e;
  // A positive dot product means the output lies beyond the target as seen from the start.
  if (dot(originalTo - current, output - originalTo) > 0) {
    output = originalTo;
    velocity = (output - originalTo) / deltaTime;
  }
  return output;
}

float Vec3::angle(Vec3 from, Vec3 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0;
  // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN.
  float c = mathf::clamp(dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(c) * mathf::kRad2Deg;
}

float Vec3::signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float a = angle(from, to);
  float s = dot(axis, cross(from, to));
  // The axis only decides the sign: turning forward to right about up gives 90, and right to
  // forward gives -90. A zero dot product counts as positive.
  return s < 0 ? -a : a;
}

Vec3 Vec3::project(Vec3 v, Vec3 n) {
  float sq = n.sqrMagnitude();
  if (sq < 1e-15f) return zero();
  // Dividing by the squared length means n need not be a unit vector.
  return n * (dot(v, n) / sq);
}

Vec3 Vec3::projectOnPlane(Vec3 v, Vec3 n) { return v - project(v, n); }

Vec3 Vec3::clampMagnitude(Vec3 v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
  return v;
}

Vec3 Vec3::slerp(Vec3 a, Vec3 b, float t) {
  t = mathf::clamp01(t);
  float la = a.magnitude(), lb = b.magnitude();
  // A vector this short has no usable direction to turn, so the blend is a straight line.
  if (la < 1e-6f || lb < 1e-6f) return lerp(a, b, t);
  Vec3 na = a / la, nb = b / lb;
  float deg = angle(na, nb);
  Vec3 axis = cross(na, nb);
  // The cross product vanishes for parallel and for opposite directions; the dot product below
  // tells them apart.
  if (axis.sqrMagnitude() < 1e-12f) {
    if (dot(na, nb) > 0) return lerp(a, b, t);
    // Opposite directions: turn about any perpendicular axis.
    axis = cross(na, std::fabs(na.x) < 0.9f ? right() : up());
  }
  Vec3 dir = Quat::angleAxis(deg * t, axis) * na;
  // Length is blended apart from direction: halfway between lengths 1 and 3 it is 2.
  return dir * mathf::lerpUnclamped(la, lb, t);
}

std::ostream& operator<<(std::ostream& os, Vec3 v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// ---- Quat ------------------------------------------------------------------

Quat Quat::angleAxis(float deg, Vec3 axis) {
  Vec3 n = axis.normalized();
  if (n.sqrMagnitude() == 0) return identity();
  float h = deg * mathf::kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
  // Applied z, then x, then y: q = qy * qx * qz.
  return angleAxis(yDeg, Vec3::up()) * angleAxis(xDeg, Vec3::right()) * angleAxis(zDeg, Vec3::forward());
}

// The product applies o first and then this rotation.
Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
          w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
  // v' = v + 2w(q x v) + 2 q x (q x v)
  Vec3 q{x, y, z};
  Vec3 t = Vec3::cross(q, v) * 2.0f;
  return v + t * w + Vec3::cross(q, t);
}

bool Quat::operator==(Quat o) const { return std::fabs(dot(*this, o)) > 1.0f - 1e-6f; }

Quat Quat::normalized() const {
  float m = std::sqrt(dot(*this, *this));
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

static Quat fromBasis(Vec3 r, Vec3 u, Vec3 f) {
  // Columns r, u, f of a rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by a component it knows to be large. A half turn has trace -1 and w = 0,
  // so this first form would divide by zero there; the others start from the largest diagonal
  // entry.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.sqrMagnitude() == 0) return identity();
  Vec3 r = Vec3::cross(up, f).normalized();
  if (r.sqrMagnitude() == 0) return fromToRotation(Vec3::forward(), f);  // forward parallel to up
  // Up is rebuilt at right angles to f and r, so the given up need only point off the forward
  // line.
  Vec3 u = Vec3::cross(f, r);
  return fromBasis(r, u, f);
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return identity();
  float d = Vec3::dot(a, b);
  // For opposite directions both the cross product and 1 + d below vanish, so any perpendicular
  // axis serves for the half turn. The second choice covers a lying along x.
  if (d < -0.999999f) {
    Vec3 axis = Vec3::cross(Vec3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vec3::cross(Vec3::up(), a);
    return angleAxis(180.0f, axis);
  }
  Vec3 c = Vec3::cross(a, b);
  // The cross product and 1 + d are in the ratio of the half angle's sine and cosine: at 90
  // degrees both have size 1, and normalizing makes each about 0.707.
  return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat Quat::lerp(Quat a, Quat b, float t) {
  t = mathf::clamp01(t);
  // Negating b keeps its rotation but makes the blend take the shorter way round.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

Quat Quat::slerp(Quat a, Quat b, float t) {
  t = mathf::clamp01(t);
  float c = dot(a, b);
  if (c < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    c = -c;
  }
  // Nearly equal rotations would divide by a sine close to 0, and a straight blend is almost the
  // same there.
  if (c > 0.9995f) return lerp(a, b, t);
  float theta = std::acos(c);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

float Quat::angle(Quat a, Quat b) {
  float d = std::min(std::fabs(dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * mathf::kRad2Deg;
}

Quat Quat::rotateTowards(Quat from, Quat to, float maxDegrees) {
  float a = angle(from, to);
  if (a == 0) return to;
  // Turns the step into a fraction of the way: 30 of 90 degrees is t = 1/3. A negative step gives
  // a negative t, which slerp() clamps to 0, so nothing moves.
  return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

Vec3 Quat::eulerAngles() const {
  Quat q = normalized();
  float m02 = 2 * (q.x * q.z + q.w * q.y);
  float m12 = 2 * (q.y * q.z - q.w * q.x);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float m10 = 2 * (q.x * q.y + q.w * q.z);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float m20 = 2 * (q.x * q.z - q.w * q.y);
  // For the y * x * z order of euler(), this matrix entry is minus the sine of the x angle; the
  // clamp keeps rounding from giving asin a bad argument.
  float sx = mathf::clamp(-m12, -1.0f, 1.0f);
  float ex = std::asin(sx), ey, ez;
  if (std::fabs(sx) < 0.99999f) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {  // gimbal lock: put all yaw into y
    // With x at 90 or -90 degrees, y and z turn about the same line and the entries used above
    // vanish.
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  auto wrap = [](float rad) {
    float d = rad * mathf::kRad2Deg;
    d = std::fmod(d, 360.0f);
    // fmod keeps the sign, so -90 becomes 270. A tiny negative angle would end up just under 360,
    // and the next line turns it into 0.
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

std::ostream& operator<<(std::ostream& os, Quat q) {
  return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

// ---- Color4 ----------------------------------------------------------------

Color4 Color4::lerp(Color4 from, Color4 to, float t) {
  t = mathf::clamp01(t);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

std::ostream& operator<<(std::ostream& os, Color4 c) {
  return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace eng
