// The fixed NPC workload (npc_workload.h) at 200 and 2,000 NPCs: the wall
// time of its 3660 measured frames (set-up, bake and the 122 warm-up frames
// left out), and its check counts next to the reference engine's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "npc_workload.h"

namespace {

// Runs the workload once for each registered NPC count and reports it twice, as benchmark counters
// and as printed lines. Set-up and warm-up come first and the counts are then reset, so that the
// counts and the wall time cover the same frames. After the timed run referenceFor finds the row
// with the same NPC count, and printLine sets its figures beside ours. An NPC count without a row
// still runs, but its lines carry no comparison.
struct ReferenceCounts {
  int npcs;
  int64_t ticks, rays, pathRequests, ticksWithTarget, ticksSeeingPlayer;
};
// The reference engine's counts on the same scene (seed 1).
constexpr ReferenceCounts kReference[] = {
    {200, 40000, 205273, 89, 39111, 2900},
    {2000, 400000, 5294304, 959, 399827, 7973},
};

const ReferenceCounts* referenceFor(int npcs) {
  for (const ReferenceCounts& r : kReference)
    if (r.npcs == npcs) return &r;
  return nullptr;
}

// A null or zero reference prints our count alone, which also keeps the percentage from dividing
// by zero. Against a reference of 40000, a count of 40400 prints as +1.00%.
void printLine(const char* name, int64_t ours, const int64_t* reference) {
  if (reference && *reference != 0)
    std::printf("  %-22s %10lld   reference %10lld   (%+.2f%%)\n", name, static_cast<long long>(ours),
                static_cast<long long>(*reference), 100.0 * double(ours - *reference) / double(*reference));
  else
    std::printf("  %-22s %10lld\n", name, static_cast<long long>(ours));
}

void BM_NpcWorkloadV1(benchmark::State& state) {
  const int npcs = int(state.range(0));
  bench::NpcWorkload workload(npcs);
  if (!workload.setup()) {
    state.SkipWithError("the NPC workload has no navigation mesh");
    return;
  }
  workload.run(bench::kWorkloadWarmupFrames);
  // Must stand between the warm-up and the timed run: without it the warm-up's ticks and rays
  // would be added to the measured ones.
  workload.resetCounts();

  double wallSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    workload.run(bench::kWorkloadMeasuredFrames);
    // Overwritten, not summed, so the figures below fit a single iteration. A second one would
    // also carry on from frame 3782 and add to the same counts.
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  const bench::NpcWorkloadCounts& c = workload.counts();
  const bench::NpcWorkloadSetup& s = workload.setupReport();
  // 3660 frames of 1/61 s make 60 simulated seconds, so 205273 rays would read as about 3421 per
  // simulated second.
  const double simSeconds = bench::kWorkloadMeasuredFrames * bench::kWorkloadFrameSeconds;
  const double frameMs = wallSeconds * 1000.0 / bench::kWorkloadMeasuredFrames;
  state.counters["frame_ms"] = frameMs;
  // Milliseconds to microseconds, shared among the NPCs: 2 ms a frame with 200 NPCs gives 10 us.
  state.counters["per_npc_us"] = frameMs * 1000.0 / npcs;
  state.counters["ticks"] = double(c.ticks);
  state.counters["rays"] = double(c.rays());
  state.counters["path_requests"] = double(c.pathRequests);
  state.counters["ticks_with_target"] = double(c.ticksWithTarget);
  state.counters["ticks_seeing_player"] = double(c.ticksSeeingPlayer);
  state.counters["rays_per_sim_s"] = double(c.rays()) / simSeconds;
  state.counters["rays_per_wall_s"] = double(c.rays()) / wallSeconds;
  state.counters["paths_per_sim_s"] = double(c.pathRequests) / simSeconds;
  state.counters["paths_per_wall_s"] = double(c.pathRequests) / wallSeconds;

  const ReferenceCounts* ref = referenceFor(npcs);
  std::printf("NPC workload v1, N = %d: %.3f ms a frame, %.3f us per NPC (%d measured frames, %.2f s wall)\n", npcs,
              frameMs, frameMs * 1000.0 / npcs, bench::kWorkloadMeasuredFrames, wallSeconds);
  std::printf("  navmesh: %d polygons, %d vertices, %d tile(s), baked in %.0f ms (reference 3966 polygons, 7744 "
              "vertices); routes %d, unreachable %d; first legs not reaching w0 %d\n",
              s.navPolygons, s.navVertices, s.navTiles, s.bakeMilliseconds, s.routes, s.unreachableRoutes,
              s.startPathsIncomplete);
  printLine("ticks", c.ticks, ref ? &ref->ticks : nullptr);
  printLine("rays (a)+(b)", c.rays(), ref ? &ref->rays : nullptr);
  printLine("  of which (a) target", c.targetRays, nullptr);
  printLine("  of which (b) player", c.playerRays, nullptr);
  printLine("path requests", c.pathRequests, ref ? &ref->pathRequests : nullptr);
  printLine("  not reaching waypoint", c.incompletePaths, nullptr);
  printLine("ticks with target", c.ticksWithTarget, ref ? &ref->ticksWithTarget : nullptr);
  printLine("ticks seeing player", c.ticksSeeingPlayer, ref ? &ref->ticksSeeingPlayer : nullptr);
  std::fflush(stdout);
}
// One iteration is a whole measured run; the per-frame arithmetic above relies on it.
BENCHMARK(BM_NpcWorkloadV1)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
