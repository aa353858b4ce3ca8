/*
 * Evaluates a keyed curve as a cubic Hermite spline whose tangents are worked out from
 * neighbouring keys on each call. Times outside the keys hold the end values, and a curve without
 * keys returns t itself.
 */
#include "platform/camera/Curve.h"

#include <algorithm>
#include <cmath>

namespace eng {

Curve Curve::easeInOut() {
  Curve c;
  for (int i = 0; i <= 8; ++i) {
    float t = float(i) / 8;
    c.keys.push_back({t, t * t * (3 - 2 * t)});
  }
  return c;
}

float Curve::evaluate(float t) const {
  if (keys.empty()) return t;
  // Sorting a copy leaves the caller's key order alone.
  std::vector<CurveKey> k = keys;
  if (!std::is_sorted(k.begin(), k.end(), [](auto& a, auto& b) { return a.time < b.time; }))
    std::stable_sort(k.begin(), k.end(), [](auto& a, auto& b) { return a.time < b.time; });
  if (t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  size_t i = 1;
  while (i < k.size() && k[i].time < t) ++i;
  // Segment k[i-1]..k[i]; tangents by Fritsch-Carlson so the curve is
  // monotone wherever its keys are.
  auto slope = [&](size_t a) {  // secant a..a+1
    float dt = k[a + 1].time - k[a].time;
    return dt > 0 ? (k[a + 1].value - k[a].value) / dt : 0.0f;
  };
  auto tangent = [&](size_t j) {
    if (j == 0) return slope(0);
    if (j + 1 == k.size()) return slope(j - 1);
    float s0 = slope(j - 1), s1 = slope(j);
    // At a peak, a dip or next to a flat stretch, a level tangent stops the curve overshooting the
    // key.
    if (s0 * s1 <= 0) return 0.0f;
    return 2 / (1 / s0 + 1 / s1);  // harmonic mean keeps it monotone
  };
  const CurveKey& a = k[i - 1];
  const CurveKey& b = k[i];
  float h = b.time - a.time;
  if (h <= 0) return b.value;
  float s = (t - a.time) / h;
  // Slopes are per unit of time while s runs 0 to 1, hence the factor h.
  float m0 = tangent(i - 1) * h, m1 = tangent(i) * h;
  float s2 = s * s, s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1;
}

}  // namespace eng
