// BM_Particles: one frame of 10,000 live particles, each step tested against
// physics with a ray: 20 emitters of 500 particles spray a yard of crates,
// pillars and a floor (bouncing, so the count holds at 10,000 while they
// strike). The frame is the runtime's whole step; `hits` counts the
// particle-collision events raised per frame.
#include <benchmark/benchmark.h>

#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Runtime.h"

namespace {

class HitCounter : public eng::SceneComponent, public eng::ParticleCollisionReceiver {
 public:
  uint64_t hits = 0;
  void onParticleCollision(const eng::ParticleCollisionEvent&) override { ++hits; }
};

void BM_Particles(benchmark::State& state) {
  constexpr double kFrame = 1.0 / 61.0;
  eng::Runtime rt(11);
  rt.time().setFixedDeltaTime(float(kFrame));
  auto* floor = rt.createObject("Floor");
  floor->setPosition({0, -0.5f, 0});
  floor->addComponent<eng::BoxCollider>()->size = {80, 1, 80};
  eng::Random& rnd = rt.random();
  for (int i = 0; i < 60; ++i) {
    auto* o = rt.createObject("Crate");
    o->setPosition({rnd.range(-30.0f, 30.0f), 0.5f, rnd.range(-30.0f, 30.0f)});
    o->addComponent<eng::BoxCollider>();
    auto* p = rt.createObject("Pillar");
    p->setPosition({rnd.range(-30.0f, 30.0f), 1.0f, rnd.range(-30.0f, 30.0f)});
    auto* c = p->addComponent<eng::CapsuleCollider>();
    c->radius = 0.3f;
    c->height = 1.8f;
  }
  std::vector<eng::ParticleSystem*> systems;
  std::vector<HitCounter*> counters;
  for (int i = 0; i < 20; ++i) {
    auto* o = rt.createObject("Emitter");
    o->setPositionAndRotation({rnd.range(-25.0f, 25.0f), 1.5f, rnd.range(-25.0f, 25.0f)},
                              eng::Quat::euler(10, rnd.range(0.0f, 360.0f), 0));
    auto* ps = o->addComponent<eng::ParticleSystem>();
    ps->maxParticles = 500;
    ps->rateOverTime = 2000;
    ps->lifetime = 4;
    ps->startSpeed = 8;
    ps->spread = 35;
    ps->gravityModifier = 0.5f;
    ps->collision = true;
    ps->bounce = 0.4f;
    ps->lifetimeLoss = 0;
    systems.push_back(ps);
    counters.push_back(o->addComponent<HitCounter>());
  }
  for (int i = 0; i < 61; ++i) rt.step(kFrame);
  auto live = [&] {
    int n = 0;
    for (auto* ps : systems) n += ps->particleCount();
    return n;
  };
  uint64_t hitsBefore = 0;
  for (auto* c : counters) hitsBefore += c->hits;
  int frames = 0;
  for (auto _ : state) {
    rt.step(kFrame);
    ++frames;
  }
  uint64_t hits = 0;
  for (auto* c : counters) hits += c->hits;
  state.counters["live"] = double(live());
  state.counters["hits"] = frames ? double(hits - hitsBefore) / frames : 0.0;
}
BENCHMARK(BM_Particles)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
