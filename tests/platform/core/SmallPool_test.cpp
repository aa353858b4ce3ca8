#include "platform/core/SmallPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Live blocks never overlap, whatever mix of sizes is taken and given back,
// and each keeps what was written into it.
TEST(SmallPool, LiveBlocksOfMixedSizesNeverOverlapAndKeepTheirContents) {
  struct Block {
    char* p;
    std::size_t size;
    unsigned char fill;
  };
  std::vector<Block> live;
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 20000; ++round) {
    if (live.empty() || next() % 3 != 0) {
      // Sizes across the pooled classes and past the largest one.
      std::size_t size = 1 + next() % 1200;
      auto* p = static_cast<char*>(eng::pool::allocate(size));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
      auto fill = static_cast<unsigned char>(next());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
    } else {
      std::size_t i = next() % live.size();
      Block b = live[i];
      for (std::size_t k = 0; k < b.size; ++k) ASSERT_EQ(static_cast<unsigned char>(b.p[k]), b.fill);
      eng::pool::release(b.p, b.size);
      live[i] = live.back();
      live.pop_back();
    }
  }
  std::sort(live.begin(), live.end(), [](const Block& a, const Block& b) { return a.p < b.p; });
  for (std::size_t i = 1; i < live.size(); ++i) ASSERT_LE(live[i - 1].p + live[i - 1].size, live[i].p);
  for (const Block& b : live) eng::pool::release(b.p, b.size);
  eng::pool::release(nullptr, 16);  // a no-op, as deleting null is
}

}  // namespace
