// Characters on the CPU: for N characters, one frame of the soldier's state
// machine (three layers: locomotion with a strafe blend tree, the arms'
// override and the additive hit reactions), sampled and blended into a
// pose, then its model-space and skinning matrices, on the generated
// humanoid. The characters are spread over the states and out of step, as
// a crowd would be. Reported per character.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/AssetLibrary.h"
#include "platform/animation/GltfModel.h"
#include "BenchContent.h"

namespace {

using bench::contentDir;

struct Params : eng::AnimParamSource {
  std::map<std::string, float> f;
  std::map<std::string, int> i;
  std::map<std::string, bool> b;
  float getFloat(const std::string& n) const override {
    auto it = f.find(n);
    return it == f.end() ? 0.0f : it->second;
  }
  int getInt(const std::string& n) const override {
    auto it = i.find(n);
    return it == i.end() ? 0 : it->second;
  }
  bool getBool(const std::string& n) const override {
    auto it = b.find(n);
    return it != b.end() && it->second;
  }
  bool consumeTrigger(const std::string&, bool) override { return false; }
  bool layerWeight(int, float&) const override { return false; }
};

void BM_Animate(benchmark::State& state) {
  auto model = std::make_shared<eng::ModelAsset>();
  std::string error;
  if (!eng::loadGltfModel(eng::AssetLibrary::generatedDir() + "/models/soldier_red.gltf", *model, error)) {
    state.SkipWithError(("the generated soldier does not load: " + error).c_str());
    return;
  }
  std::ifstream in(contentDir() + "/animation/soldier.json");
  std::stringstream text;
  text << in.rdbuf();
  std::shared_ptr<const eng::AnimatorController> controller =
      eng::AnimatorController::parse(text.str(), "soldier.json", error);
  if (!controller) {
    state.SkipWithError(("the soldier's controller does not load: " + error).c_str());
    return;
  }
  const int n = int(state.range(0));
  const size_t bones = model->bones.size();
  std::vector<eng::AnimatorInstance> chars(static_cast<size_t>(n));
  std::vector<Params> params(static_cast<size_t>(n));
  std::vector<eng::BonePose> pose(bones);
  std::vector<eng::Mat4> modelSpace(bones), skin(bones);
  for (int c = 0; c < n; ++c) {
    chars[size_t(c)].bind(controller, model);
    Params& p = params[size_t(c)];
    p.i["AnimState"] = c % 3;  // idle, walk, run
    p.b["Strafe"] = c % 7 == 0;
    p.f["StrafeDir"] = c % 2 ? -0.4f : 0.6f;
    p.b["Hit"] = c % 11 == 0;
    // Out of step: each has played a different while already.
    chars[size_t(c)].update(0.013f * float(c % 97), p, pose);
  }
  for (auto _ : state) {
    for (int c = 0; c < n; ++c) {
      chars[size_t(c)].update(1.0f / 60, params[size_t(c)], pose);
      eng::poseToModelSpace(*model, pose, modelSpace);
      eng::skinningMatrices(*model, modelSpace, skin);
    }
    benchmark::DoNotOptimize(skin.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  // Seconds per character (items per second inverted).
  state.counters["per_character"] =
      benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Animate)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
