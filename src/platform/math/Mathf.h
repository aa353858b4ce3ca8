#pragma once
// Scalar helpers shared by game code: clamping, interpolation in its several
// flavours, angle wrapping, springs and rounding.
#include <cmath>

namespace eng::mathf {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kInfinity = INFINITY;

constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
constexpr float sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
// Clamped lerp: t outside 0..1 gives an end point.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float inverseLerp(float a, float b, float v);
// Moves by at most maxDelta and lands exactly on the target.
float moveTowards(float current, float target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);
// Repeats t in [0, length).
float repeat(float t, float length);
float pingPong(float t, float length);
// Shortest signed difference target - current, wrapped to -180..180.
float deltaAngle(float current, float target);
// Lerp along the shortest way round, in degrees.
float lerpAngle(float a, float b, float t);
// Critically damped spring towards target; smoothTime is clamped to >= 1e-4.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = INFINITY);
float smoothStep(float from, float to, float t);
bool approximately(float a, float b);
// Rounds half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
float roundHalfEven(float v);
int roundToInt(float v);
// The smoothing words used by the player and weapon code, for one frame of dt:
// lerp towards x at rate r: x += (target - x) * clamp(r * dt, 0, 1).
constexpr float lerpTowards(float x, float target, float rate, float dt) {
  return x + (target - x) * clamp01(rate * dt);
}
// angle-lerp: the same on the signed shortest angle difference.
float angleLerpTowards(float x, float target, float rate, float dt);

}  // namespace eng::mathf
