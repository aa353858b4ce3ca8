// Frame cost of the scene runtime: updates plus suspended routines, against
// a bare loop of virtual calls; and the cost of one routine resume.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/scene/Runtime.h"

using namespace eng;

namespace {

class Ticker : public SceneComponent {
 public:
  int counter = 0;
  void update() override { ++counter; }
  Routine Sleeper(int firstWait, int period) {
    co_await waitFrames(firstWait);
    for (;;) {
      ++counter;
      co_await waitFrames(period);
    }
  }
};

class Idle : public SceneComponent {
 public:
  int counter = 0;
  Routine EveryFrame() {
    for (;;) {
      ++counter;
      co_await nextFrame();
    }
  }
};

constexpr int kComponents = 10000;
constexpr int kRoutines = 10000;
constexpr int kPeriod = 10;  // 1,000 of the 10,000 routines are due each frame

void BM_FrameUpdate(benchmark::State& state) {
  Runtime rt;
  std::vector<Ticker*> tickers;
  for (int i = 0; i < kComponents; ++i) tickers.push_back(rt.createObject("t")->addComponent<Ticker>());
  for (int i = 0; i < kRoutines; ++i) tickers[size_t(i)]->startRoutine("sleep", tickers[size_t(i)]->Sleeper(i % kPeriod + 1, kPeriod));
  rt.step(1.0 / 61);  // starts
  for (auto _ : state) rt.step(1.0 / 61);
  state.counters["routines_due_per_frame"] = double(kRoutines / kPeriod);
  benchmark::DoNotOptimize(tickers[0]->counter);
}
BENCHMARK(BM_FrameUpdate)->Unit(benchmark::kMicrosecond);

// The same 10,000 components' updates as a bare loop of virtual calls: what
// the runtime adds on top is the difference.
void BM_FrameUpdateBaseline(benchmark::State& state) {
  Runtime rt;
  std::vector<SceneComponent*> components;
  for (int i = 0; i < kComponents; ++i) components.push_back(rt.createObject("t")->addComponent<Ticker>());
  rt.step(1.0 / 61);
  for (auto _ : state) {
    for (SceneComponent* c : components) c->update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameUpdateBaseline)->Unit(benchmark::kMicrosecond);

// Every routine due every frame: frame time / routines = one resume,
// scheduling included.
void BM_RoutineResume(benchmark::State& state) {
  const int n = int(state.range(0));
  Runtime rt;
  for (int i = 0; i < n; ++i) {
    auto* c = rt.createObject("i")->addComponent<Idle>();
    c->startRoutine("tick", c->EveryFrame());
  }
  rt.step(1.0 / 61);
  for (auto _ : state) rt.step(1.0 / 61);
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["ns_per_resume"] =
      benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
