/*
 * Holds a colour as four plain floats, with named constants, channel-wise arithmetic that treats
 * alpha like the others, and a tolerant comparison.
 */
#pragma once
// RGBA colour, channels 0..1 as 32-bit floats.
#include <ostream>

namespace eng {

struct Color4 {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color4() = default;
  constexpr Color4(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color4 white() { return {1, 1, 1, 1}; }
  static constexpr Color4 black() { return {0, 0, 0, 1}; }
  static constexpr Color4 clear() { return {0, 0, 0, 0}; }
  static constexpr Color4 red() { return {1, 0, 0, 1}; }
  static constexpr Color4 green() { return {0, 1, 0, 1}; }
  static constexpr Color4 blue() { return {0, 0, 1, 1}; }
  static constexpr Color4 yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }

  // Clamped linear interpolation.
  static Color4 lerp(Color4 from, Color4 to, float t);

  // Results are not clamped: white() * 2 has every channel at 2, alpha included.
  constexpr Color4 operator+(Color4 o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color4 operator-(Color4 o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color4 operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  // Equal when the sum of squared channel differences is below 1e-10.
  constexpr bool operator==(Color4 o) const {
    // One channel off by 0.000005 gives 2.5e-11 and still counts as equal; off by 0.001 gives 1e-6
    // and does not. Such equality does not chain: a == b and b == c do not imply a == c.
    float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
  }
  constexpr bool operator!=(Color4 o) const { return !(*this == o); }
};

std::ostream& operator<<(std::ostream& os, Color4 c);

}  // namespace eng
