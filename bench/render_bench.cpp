// Drawing the arena at 1280x720 with shadows, in a window (run it under
// xvfb-run for Mesa's software rasteriser): the level as shipped, and the
// same level with 50 animated NPCs added around the floor. Each iteration
// steps the runtime one frame (animation, skinning matrices, IK), queues
// the scene and draws it, waiting for the GPU. Their ratio is the cost of a
// crowd of characters.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ai/AI.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/SceneDraw.h"
#include "platform/scene/Content.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "BenchContent.h"

namespace {

using bench::contentDir;

constexpr int kWidth = 1280, kHeight = 720;

struct Gl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool ok = false;
  Gl() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return;
    context = SDL_GL_CreateContext(window);
    ok = context != nullptr;
    SDL_GL_SetSwapInterval(0);
  }
  ~Gl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

Gl& gl() {
  static Gl g;
  return g;
}

void BM_DrawArena(benchmark::State& state) {
  const int npcs = int(state.range(0));
  if (!gl().ok) {
    state.SkipWithError("no OpenGL 3.3 window (run under xvfb-run)");
    return;
  }
  std::vector<eng::ContentError> errors;
  auto content = eng::Content::open(contentDir(), errors);
  auto scene = content ? content->scene("Arena", errors) : nullptr;
  if (!scene) {
    state.SkipWithError("the Arena scene does not load");
    return;
  }
  auto rt = std::make_unique<eng::Runtime>(1);
  rt->setContent(content);
  constexpr double kStep = 1.0 / 60.0;
  rt->time().setFixedDeltaTime(float(kStep));
  rt->loadSceneNow(scene);
  rt->step(kStep);
  // A crowd on a grid over the floor, on the player's side so nobody
  // fights: patrols walk, guards idle and look around.
  for (int i = 0; i < npcs; ++i) {
    auto prefab = content->prefab(i % 2 ? "npc/guard" : "npc/patroller", errors);
    if (!prefab) {
      state.SkipWithError("the NPC prefabs do not load");
      return;
    }
    eng::SceneObject* o = rt->instantiate(
        prefab, {-12.0f + float(i % 10) * 2.6f, 0, -8.0f + float(i / 10) * 3.2f}, eng::Quat::euler(0, float(i * 37), 0));
    if (auto* ai = o->getComponent<game::AI>()) ai->factionNum = 1;
  }
  eng::gl::GlRenderer renderer;
  if (!renderer.init()) {
    state.SkipWithError("the renderer's shaders do not build");
    return;
  }
  eng::gl::SceneDraw draw;
  for (int i = 0; i < 30; ++i) rt->step(kStep);
  for (auto _ : state) {
    rt->step(kStep);
    draw.draw(*rt, renderer, kWidth, kHeight, rt->time().unscaledTime());
    renderer.endFrame();
    glFinish();
  }
  state.counters["draw_calls"] = double(renderer.stats().drawCalls);
  state.counters["triangles"] = double(renderer.stats().triangles);
  state.counters["shadow_maps"] = double(renderer.stats().shadowMaps);
}
BENCHMARK(BM_DrawArena)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
