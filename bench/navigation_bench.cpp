// Navigation on a 200 m x 200 m level with 500 box obstacles: the build, path
// queries through our layer and straight through Detour (the same random
// point pairs), and one frame of 500 agents walking to random destinations.
#include <benchmark/benchmark.h>

#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshDetour.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

using namespace eng;

namespace {

// Times the navmesh build, single path queries and a walking crowd on one generated level. The
// build and both path benchmarks share the static World, whose mesh and point pairs are made on
// first use; the crowd benchmark makes its own runtime from the same level() input. The two path
// benchmarks step through the same pairs in the same order, so the gap between their times is what
// the layer adds to plain Detour calls. The build benchmark rebuilds the shared mesh in place,
// from unchanged input, and leaves the pairs as they were picked.
NavMeshInput level() {
  NavMeshInput in;
  in.addBox({0, -0.1f, 0}, {200, 0.2f, 200});
  // The fixed seed gives the same 500 boxes on every call, so the shared world and the crowd's
  // world match.
  Random r(7);
  for (int i = 0; i < 500; ++i) {
    Vec3 size{r.range(1.0f, 4.0f), 2, r.range(1.0f, 4.0f)};
    // Centres stay within 95 m. The largest box, 4 m by 4 m, reaches 2.83 m from its centre at any
    // turn, so it ends by 97.83 m, inside the floor's 100 m edge.
    Vec3 at{r.range(-95.0f, 95.0f), 1, r.range(-95.0f, 95.0f)};
    in.addBox(at, size, navarea::kNotWalkable, Quat::euler(0, r.range(0.0f, 90.0f), 0));
  }
  return in;
}

struct World {
  Runtime rt{11};
  // Refers into rt, so rt has to be declared first.
  NavMeshWorld& nav = rt.module<NavMeshWorld>();
  std::vector<std::pair<Vec3, Vec3>> pairs;
  World() {
    log::setMinimumLevel(LogLevel::Warning);
    nav.setExtraInput(level());
    nav.build();
    for (int i = 0; i < 512; ++i) {
      Vec3 a, b;
      nav.randomPoint({0, 0, 0}, 99, kAllNavAreas, a);
      nav.randomPoint({0, 0, 0}, 99, kAllNavAreas, b);
      pairs.emplace_back(a, b);
    }
  }
};

// Built on the first call. The benchmarks call it ahead of their timed loops, which keeps that
// first build out of their times.
World& world() {
  static World w;
  return w;
}

void BM_BuildNavmesh(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(w.nav.build());
  state.counters["polygons"] = double(w.nav.polygonCount());
  state.counters["tiles"] = double(w.nav.tileCount());
}
BENCHMARK(BM_BuildNavmesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PathQuery_Layer(benchmark::State& state) {
  World& w = world();
  NavPath path;
  size_t i = 0, corners = 0;
  for (auto _ : state) {
    // Wraps round after 512 queries: the 513th uses the first pair again.
    auto& [a, b] = w.pairs[i++ % w.pairs.size()];
    benchmark::DoNotOptimize(w.nav.calculatePath(a, b, kAllNavAreas, path));
    corners += path.corners.size();
  }
  // Mean corners per query: 3000 corners over 1000 queries read as 3. The Detour benchmark reports
  // the same figure, as a check that both do like work.
  state.counters["corners"] = benchmark::Counter(double(corners), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PathQuery_Layer)->Unit(benchmark::kMicrosecond);

void BM_PathQuery_Detour(benchmark::State& state) {
  World& w = world();
  const NavDetour& d = w.nav.detour();
  std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> q(dtAllocNavMeshQuery());
  // The query keeps a pointer to the mesh, which the layer goes on owning.
  q->init(d.mesh.get(), NavDetour::kMaxNodes);
  dtQueryFilter filter;
  static dtPolyRef polys[NavDetour::kMaxPath];
  // Three floats for each corner, x, y and z.
  static float straight[NavDetour::kMaxPath * 3];
  static unsigned char flags[NavDetour::kMaxPath];
  size_t i = 0, corners = 0;
  for (auto _ : state) {
    auto& [a, b] = w.pairs[i++ % w.pairs.size()];
    dtPolyRef startRef = 0, endRef = 0;
    float sp[3], ep[3];
    // Detour reads three floats from the address of x, so Vec3 must hold x, y and z side by side.
    // The reference stays 0 when no polygon lies within the extents, and the search is then
    // skipped.
    q->findNearestPoly(&a.x, d.extents, &filter, &startRef, sp);
    q->findNearestPoly(&b.x, d.extents, &filter, &endRef, ep);
    int npolys = 0, n = 0;
    if (startRef && endRef) {
      dtStatus st = q->findPath(startRef, endRef, sp, ep, &filter, polys, &npolys, NavDetour::kMaxPath);
      // A partial path ends on some polygon other than the goal's. The end point is then moved
      // onto that last polygon, so the straight path finishes inside the corridor that was found.
      if (npolys && (dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != endRef))
        q->closestPointOnPoly(polys[npolys - 1], ep, ep, nullptr);
      if (npolys) q->findStraightPath(sp, ep, polys, npolys, straight, flags, nullptr, &n, NavDetour::kMaxPath);
    }
    benchmark::DoNotOptimize(straight);
    corners += size_t(n);
  }
  state.counters["corners"] = benchmark::Counter(double(corners), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PathQuery_Detour)->Unit(benchmark::kMicrosecond);

void BM_Agents500(benchmark::State& state) {
  constexpr int kAgents = 500;
  Runtime rt(3);
  log::setMinimumLevel(LogLevel::Warning);
  NavMeshWorld& nav = rt.module<NavMeshWorld>();
  nav.setExtraInput(level());
  nav.build();
  std::vector<NavAgent*> agents;
  // When no random point is found the agent keeps the destination it has.
  auto retarget = [&](NavAgent* a) {
    Vec3 to;
    if (nav.randomPoint(a->nextPosition(), 40, kAllNavAreas, to)) a->setDestination(to);
  };
  for (int i = 0; i < kAgents; ++i) {
    Vec3 at;
    nav.randomPoint({0, 0, 0}, 95, kAllNavAreas, at);
    SceneObject* o = rt.createObject("Agent");
    o->setPosition(at);
    auto* a = o->addComponent<NavAgent>();
    retarget(a);
    agents.push_back(a);
  }
  const double dt = 1.0 / 61.0;
  for (int i = 0; i < 30; ++i) rt.step(dt);  // everyone under way
  int frame = 0;
  for (auto _ : state) {
    rt.step(dt);
    // About once a simulated second, agents within 0.5 m of their goal get a new one so the crowd
    // keeps walking. The clock is stopped meanwhile, so choosing the goals is not timed.
    if (++frame % 60 == 0) {
      state.PauseTiming();
      for (NavAgent* a : agents)
        if (a->remainingDistance() < 0.5f) retarget(a);
      state.ResumeTiming();
    }
  }
  int moving = 0;
  for (NavAgent* a : agents) moving += a->velocity().magnitude() > 0.1f;
  // Rate and invert together give seconds per agent and frame: 100 frames of 500 agents in 0.5 s
  // come to 10 us.
  state.counters["per_agent"] = benchmark::Counter(double(state.iterations()) * kAgents,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["moving"] = double(moving);
}
BENCHMARK(BM_Agents500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
