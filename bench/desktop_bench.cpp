// The first playable level headless: one frame of the arena's runtime
// (player rig, physics, navmesh, lights, UI model) with no window, no GPU
// and no sound device, the way tests and the headless game run it. The
// windowed frame time with Mesa's software renderer is printed by the game
// itself when its window closes ("mean frame time").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/scene/Content.h"
#include "platform/scene/Runtime.h"
#include "BenchContent.h"

namespace {

using bench::contentDir;

void BM_ArenaHeadlessFrame(benchmark::State& state) {
  std::vector<eng::ContentError> errors;
  auto content = eng::Content::open(contentDir(), errors);
  if (!content) {
    state.SkipWithError("content folder not found (set GAME_CONTENT_DIR)");
    return;
  }
  auto scene = content->scene("Arena", errors);
  if (!scene) {
    state.SkipWithError("the Arena scene does not load");
    return;
  }
  eng::Runtime rt(1);
  rt.setContent(content);
  constexpr double kStep = 1.0 / 61.0;
  rt.time().setFixedDeltaTime(float(kStep));
  rt.loadSceneNow(scene);
  for (int i = 0; i < 61; ++i) rt.step(kStep);  // past the first second's set-up
  for (auto _ : state) rt.step(kStep);
  state.counters["objects"] = double(rt.allObjects().size());
}
BENCHMARK(BM_ArenaHeadlessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
