/*
 * Draws 32-bit numbers from four words of state and shapes them into floats, integers and points.
 * Every draw goes through next, so an added or dropped call shifts all later results.
 */
#include "platform/core/Random.h"

namespace eng {

namespace {
uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
inline uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::setSeed(uint64_t seed) {
  seed_ = seed;
  uint64_t x = seed;
  uint64_t a = splitmix(x), b = splitmix(x);
  s_[0] = uint32_t(a);
  s_[1] = uint32_t(a >> 32);
  s_[2] = uint32_t(b);
  s_[3] = uint32_t(b >> 32);
  // An all-zero state would stay zero for ever, since next only shifts, rotates and xors it.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::next() {
  uint32_t result = rotl(s_[1] * 5, 7) * 9;
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 11);
  return result;
}

float Random::value() {
  // 24 bits over 2^24 - 1 so both 0 and 1 can come out.
  return float(next() >> 8) / float((1u << 24) - 1);
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = uint64_t(int64_t(max) - int64_t(min));
  // Scales by the high half of the product, without a division: for range(1, 7), a draw of
  // 0x80000000 gives 1 + 3 = 4.
  return int(int64_t(min) + int64_t((uint64_t(next()) * span) >> 32));
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    float x = range(-1.0f, 1.0f), y = range(-1.0f, 1.0f);
    // Points outside the circle are redrawn, which keeps the spread even but makes the number of
    // draws vary.
    if (x * x + y * y <= 1.0f) return {x, y};
  }
}

Vec3 Random::insideUnitSphere() {
  for (;;) {
    Vec3 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vec3 Random::onUnitSphere() {
  for (;;) {
    Vec3 v = insideUnitSphere();
    // Very short vectors are redrawn, as their direction would be imprecise.
    if (v.sqrMagnitude() > 1e-4f) return v.normalized();
  }
}

}  // namespace eng
