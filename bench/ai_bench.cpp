// NPC benchmarks: the whole AI frame at growing NPC counts (ai_*.cpp files
// add theirs, e.g. the fixed NPC workload).
//
// BM_AIFrame/N: one frame of a level with N NPCs (half guards, half
// patrollers on short routes of their own; factions 1, 2 and 3 mixed, with
// perception and the target search) and a player standing in the middle,
// on a navmesh with box obstacles. The level grows with N so that the NPCs
// stand as densely at 2,000 as at 200: the cost per NPC should stay flat.
// Each run is 60 simulated seconds (3660 frames) after a 2 s warm-up;
// the reported time is the average frame, `per_npc_us` the cost per NPC.
//
// BM_AICombatFrame/N: the same level, but every NPC is armed (a rifle
// emitter with bursts) and has a ragdoll of three jointed limb bodies with
// body-part relays, and the factions are 2 and 3 only: the NPCs fight, take
// hits and reactions, die as ragdolls and are removed 5 s later. Averaged
// over the same 60 s, deaths included (`deaths` counts them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/LocationDamage.h"
#include "ai/NPCAttack.h"
#include "ai/RemoveBody.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Runtime.h"
#include "ai/NPCRegistry.h"
#include "player/PlayerMotor.h"
#include "player/PlayerViewPublisher.h"
#include "ai/WaypointGroup.h"

namespace {

constexpr double kFrame = 1.0 / 61.0;
constexpr int kWarmupFrames = 122;
constexpr int kMeasuredFrames = 3660;
constexpr float kAreaPerNpc = 400;       // [m2]: one NPC per 20 m x 20 m
constexpr float kAreaPerObstacle = 300;  // [m2]

class AIFrameLevel {
 public:
  explicit AIFrameLevel(int npcs, bool combat = false) : rt_(7), combat_(combat) {
    rt_.time().setFixedDeltaTime(float(kFrame));
    const float side = std::sqrt(kAreaPerNpc * float(npcs));
    half_ = side / 2;
    eng::Random& rnd = rt_.random();

    eng::NavMeshBuildSettings settings;
    settings.cellSize = 0.3f;
    settings.cellHeight = 0.2f;
    settings.agentRadius = 0.4f;
    settings.agentHeight = 1.8f;
    rt_.module<eng::NavMeshWorld>().setDefaultSettings(settings);
    eng::NavMeshInput level;
    level.addBox({0, -0.1f, 0}, {side + 4, 0.2f, side + 4});
    const int obstacles = int(side * side / kAreaPerObstacle);
    for (int i = 0; i < obstacles; ++i) {
      eng::Vec3 c{rnd.range(-half_, half_), 1, rnd.range(-half_, half_)};
      eng::Vec3 size{rnd.range(1.0f, 4.0f), 2, rnd.range(1.0f, 4.0f)};
      eng::SceneObject* o = rt_.createObject("Obstacle");
      o->setPosition(c);
      o->addComponent<eng::BoxCollider>()->size = size;
      level.addBox(c, size, eng::navarea::kNotWalkable);
    }
    rt_.module<eng::NavMeshWorld>().setExtraInput(level);
    built_ = rt_.module<eng::NavMeshWorld>().build();

    // The player stands in the middle.
    eng::SceneObject* player = rt_.createObject("Player");
    player->setActive(false);
    player->setTag("Player");
    player->setLayer(11);
    auto* capsule = player->addComponent<eng::CharacterController>();
    capsule->height = 1.8f;
    capsule->radius = 0.4f;
    capsule->center = {0, 0.9f, 0};
    auto* motor = player->addComponent<game::PlayerMotor>();
    motor->setEnabled(false);
    motor->capsule = capsule;
    player->setActive(true);

    eng::SceneObject* manager = rt_.createObject("NPC Manager");
    manager->setActive(false);
    auto* registry = manager->addComponent<game::NPCRegistry>();
    registry->playerObj = player;
    manager->setActive(true);
    auto& view = game::PlayerViewPublisher::install(rt_);
    view.playerObj = player;
    view.motor = motor;

    for (int i = 0; i < npcs; ++i) addNpc(i);
  }

  bool ready() const { return built_; }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) rt_.step(kFrame);
  }
  eng::Runtime& runtime() { return rt_; }

 private:
  eng::Vec3 freePoint(eng::Vec3 near, float radius) {
    eng::Random& rnd = rt_.random();
    for (int tries = 0; tries < 20; ++tries) {
      eng::Vec3 p = near + eng::Vec3{rnd.range(-radius, radius), 0, rnd.range(-radius, radius)};
      p.x = std::fmax(-half_, std::fmin(half_, p.x));
      p.z = std::fmax(-half_, std::fmin(half_, p.z));
      eng::NavHit hit;
      if (rt_.module<eng::NavMeshWorld>().samplePosition(p, 2, eng::kAllNavAreas, hit)) return hit.position;
    }
    return near;
  }

  void addNpc(int i) {
    eng::Random& rnd = rt_.random();
    const bool patroller = i % 2 == 1;
    const eng::Vec3 at = freePoint({rnd.range(-half_, half_), 0, rnd.range(-half_, half_)}, 3);
    game::WaypointGroup* route = nullptr;
    if (patroller) {
      eng::SceneObject* r = rt_.createObject("Route " + std::to_string(i));
      route = r->addComponent<game::WaypointGroup>();
      for (int w = 0; w < 3; ++w) rt_.createObject("Waypoint", r)->setPosition(freePoint(at, 12));
      route->RebuildWaypoints();
    }
    eng::SceneObject* o = rt_.createObject((patroller ? "Patroller " : "Guard ") + std::to_string(i));
    o->setActive(false);
    o->setPosition(at);
    o->setEulerAngles({0, rnd.range(0.0f, 360.0f), 0});
    auto* agent = o->addComponent<eng::NavAgent>();
    agent->radius = 0.4f;
    agent->height = 1.8f;
    auto* damage = o->addComponent<game::CharacterDamage>();
    eng::SceneObject* model = rt_.createObject("Model", o);
    model->addComponent<eng::AnimParams>();
    if (combat_) {
      damage->EnableHit = true;
      damage->removeBody = true;
      damage->bodyStayTime = 5;
      o->addComponent<game::RemoveBody>();
      auto* rifle = o->addComponent<game::NPCAttack>();
      rifle->burstShots = 2;
      rifle->randomShots = 2;
      rifle->fireRate = 0.12f;
      rifle->damage = 8;
    } else {
      eng::SceneObject* body = rt_.createObject("Body", o);
      body->setLayer(13);
      body->setTag("Flesh");
      auto* col = body->addComponent<eng::CapsuleCollider>();
      col->radius = 0.4f;
      col->height = 1.8f;
      col->center = {0, 0.9f, 0};
    }
    auto* ai = o->addComponent<game::AI>();
    if (combat_) addRagdoll(o, ai);
    ai->factionNum = combat_ ? 2 + i % 2 : i % 3 + 1;
    if (combat_) ai->eyeHeight = 1.6f;
    ai->objectWithAnims = model;
    ai->waypointGroup = route;
    ai->standWatch = !patroller;
    ai->walkSpeed = 1.5f;
    ai->runSpeed = 4;
    o->setActive(true);
  }

  // Hips, chest and head: kinematic while alive, jointed, each a body part.
  void addRagdoll(eng::SceneObject* npc, game::AI* ai) {
    struct Limb {
      const char* name;
      eng::Vec3 at, size;
      float mass;
    } limbs[] = {{"Hips", {0, 0.95f, 0}, {0.32f, 0.3f, 0.2f}, 10},
                 {"Chest", {0, 1.3f, 0}, {0.36f, 0.4f, 0.22f}, 12},
                 {"Head", {0, 1.65f, 0}, {0.22f, 0.24f, 0.22f}, 4}};
    eng::RigidBody* parent = nullptr;
    for (const Limb& l : limbs) {
      eng::SceneObject* o = rt_.createObject(l.name, npc);
      o->setLayer(13);
      o->setTag("Flesh");
      o->setLocalPosition(l.at);
      o->addComponent<eng::BoxCollider>()->size = l.size;
      auto* body = o->addComponent<eng::RigidBody>();
      body->mass = l.mass;
      body->isKinematic = true;
      o->addComponent<game::LocationDamage>()->AIComponent = ai;
      if (parent) {
        auto* j = o->addComponent<eng::Joint>();
        j->connectedBody = parent;
        j->anchor = {0, -l.size.y / 2, 0};
        j->axis = {0, 1, 0};
      }
      parent = body;
    }
  }

  eng::Runtime rt_;
  bool combat_ = false;
  float half_ = 0;
  bool built_ = false;
};

// Warms the level up, times each measured frame and reports the average
// frame and its cost per NPC; false when the level could not be built.
bool timeFrames(benchmark::State& state, AIFrameLevel& level, int npcs) {
  if (!level.ready()) {
    state.SkipWithError("the benchmark level has no navigation mesh");
    return false;
  }
  level.run(kWarmupFrames);
  double wall = 0;
  int frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    level.run(1);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  const double frameMs = wall * 1000.0 / frames;
  state.counters["frame_ms"] = frameMs;
  state.counters["per_npc_us"] = frameMs * 1000.0 / npcs;
  return true;
}

void BM_AIFrame(benchmark::State& state) {
  const int npcs = int(state.range(0));
  eng::log::setMinimumLevel(eng::LogLevel::Error);
  AIFrameLevel level(npcs);
  timeFrames(state, level, npcs);
  eng::log::setMinimumLevel(eng::LogLevel::Info);
}

BENCHMARK(BM_AIFrame)->Arg(200)->Arg(2000)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_AICombatFrame(benchmark::State& state) {
  const int npcs = int(state.range(0));
  eng::log::setMinimumLevel(eng::LogLevel::Error);
  AIFrameLevel level(npcs, true);
  if (timeFrames(state, level, npcs)) {
    int alive = 0;
    for (game::AI* ai : level.runtime().findObjectsOfType<game::AI>())
      if (ai->enabled()) ++alive;
    state.counters["deaths"] = double(npcs - alive);
  }
  eng::log::setMinimumLevel(eng::LogLevel::Info);
}

BENCHMARK(BM_AICombatFrame)->Arg(200)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
