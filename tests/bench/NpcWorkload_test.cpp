// The fixed NPC workload's scene and rules, on a small crowd: the world it
// bakes, the tick cadence, walking speed and run-to-run identity.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../bench/npc_workload.h"

namespace bench {
namespace {

constexpr int kNpcs = 20;

TEST(NpcWorkload, BakesANavMeshOnWhichEveryRouteIsReachable) {
  NpcWorkload w(kNpcs);
  ASSERT_TRUE(w.setup());
  const NpcWorkloadSetup& s = w.setupReport();
  EXPECT_TRUE(s.navMeshBuilt);
  // The reference bake had 3966 polygons; ours may differ, but not wildly.
  EXPECT_GT(s.navPolygons, 1000);
  EXPECT_LT(s.navPolygons, 8000);
  EXPECT_EQ(s.routes, 4 * kNpcs);
  EXPECT_EQ(s.unreachableRoutes, 0);
  EXPECT_EQ(s.startPathsIncomplete, 0);
  for (int i = 0; i < kNpcs; ++i) {
    const eng::Vec3 p = w.npcPosition(i);
    EXPECT_FLOAT_EQ(p.y, 0.9f) << "NPC " << i;
    EXPECT_LE(std::fabs(p.x), 95.0f) << "NPC " << i;
    EXPECT_LE(std::fabs(p.z), 95.0f) << "NPC " << i;
    EXPECT_GE(p.x * p.x + p.z * p.z, 1.5f * 1.5f) << "NPC " << i << " spawned on the player";
  }
  // A larger crowd adds NPCs after these; it does not move them.
  NpcWorkload larger(2 * kNpcs);
  ASSERT_TRUE(larger.setup());
  for (int i = 0; i < kNpcs; ++i) EXPECT_EQ(larger.npcPosition(i), w.npcPosition(i)) << "NPC " << i;
}

// Every NPC ticks every 0.3 s from its own offset, so any 3 s window holds
// exactly ten ticks each, each with one player ray; then the walk: 1.5 m/s
// in XZ and never faster, at the capsule-centre height.
TEST(NpcWorkload, TicksEveryThreeTenthsAndWalksAtItsSpeed) {
  NpcWorkload w(kNpcs);
  ASSERT_TRUE(w.setup());
  w.run(kWorkloadWarmupFrames);
  w.resetCounts();
  w.run(183);  // 3 s
  const NpcWorkloadCounts& c = w.counts();
  EXPECT_EQ(c.ticks, 10 * kNpcs);
  EXPECT_EQ(c.playerRays, c.ticks);
  EXPECT_LE(c.ticksWithTarget, c.ticks);
  EXPECT_LE(c.ticksSeeingPlayer, c.ticks);
  EXPECT_GE(c.targetRays, c.ticksWithTarget);

  const double step = 1.5 * kWorkloadFrameSeconds;
  std::vector<eng::Vec3> before(kNpcs);
  int walkedFullSteps = 0;
  for (int f = 0; f < 30; ++f) {
    for (int i = 0; i < kNpcs; ++i) before[size_t(i)] = w.npcPosition(i);
    w.run(1);
    for (int i = 0; i < kNpcs; ++i) {
      const eng::Vec3 a = before[size_t(i)], b = w.npcPosition(i);
      const double moved = std::hypot(double(b.x) - a.x, double(b.z) - a.z);
      EXPECT_LE(moved, step + 1e-4) << "NPC " << i << " frame " << w.frame();
      EXPECT_FLOAT_EQ(b.y, 0.9f);
      if (std::fabs(moved - step) < 1e-3) ++walkedFullSteps;
    }
  }
  // Routes are tens of metres long: nobody has arrived 3.5 s in. Corners
  // shorten a step a little (the cut across them).
  EXPECT_GT(walkedFullSteps, 30 * kNpcs * 9 / 10);
}

// Same scene, same counts: the figures can be compared run to run.
TEST(NpcWorkload, TwoRunsCountTheSame) {
  auto run = [] {
    NpcWorkload w(kNpcs);
    EXPECT_TRUE(w.setup());
    w.run(kWorkloadWarmupFrames + 120);
    return w.counts();
  };
  const NpcWorkloadCounts a = run(), b = run();
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.targetRays, b.targetRays);
  EXPECT_EQ(a.playerRays, b.playerRays);
  EXPECT_EQ(a.ticksWithTarget, b.ticksWithTarget);
  EXPECT_EQ(a.ticksSeeingPlayer, b.ticksSeeingPlayer);
  EXPECT_EQ(a.pathRequests, b.pathRequests);
  // Every ray starts inside its own NPC's capsule, which must not hide the
  // others.
  EXPECT_GT(a.ticksWithTarget, 0);
}

}  // namespace
}  // namespace bench
