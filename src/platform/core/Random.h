#pragma once
// The runtime's one seeded random source (xoshiro128**). Runs with the same
// seed and inputs draw the same numbers.
#include <cstdint>

#include "platform/math/Vec3.h"

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
};

class Random {
 public:
  explicit Random(uint64_t seed = 1) { setSeed(seed); }
  void setSeed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  // [0, 1], both ends included.
  float value();
  // [a, b], both ends included.
  float range(float a, float b) { return a + (b - a) * value(); }
  // [min, max), max excluded; min when max <= min.
  int range(int min, int max);
  Vec2 insideUnitCircle();
  Vec3 insideUnitSphere();
  Vec3 onUnitSphere();
  uint32_t next();

 private:
  uint64_t seed_ = 1;
  uint32_t s_[4]{};
};

}  // namespace eng
