#pragma once
// A curve over time for blends and other easing: keys (time, value) joined
// by a monotone cubic, so the curve never overshoots between its keys and a
// rising set of keys gives a rising curve. Before the first key and after
// the last it holds their values; a curve without keys is the identity
// (value = time). In scene files: {"keys": [{"time": 0, "value": 0}, ...]}.
#include <vector>

#include "platform/scene/Reflection.h"

namespace eng {

struct CurveKey {
  float time = 0;
  float value = 0;
  static void describe(RecordBuilder<CurveKey>& r) {
    r.name("CurveKey").field("time", &CurveKey::time).field("value", &CurveKey::value);
  }
};

struct Curve {
  std::vector<CurveKey> keys;  // any order; evaluation sorts a copy when needed

  float evaluate(float t) const;

  static Curve linear() { return {{{0, 0}, {1, 1}}}; }
  // Slow at both ends: 3t² - 2t³ on 0..1.
  static Curve easeInOut();

  static void describe(RecordBuilder<Curve>& r) { r.name("Curve").field("keys", &Curve::keys); }
};

}  // namespace eng
