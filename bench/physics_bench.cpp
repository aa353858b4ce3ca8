// Physics benchmarks.
//
// BM_RaycastAll_Layer: our raycastAll (filters, exact hits, sorted, one per
//   collider) of 30 m rays in random directions through 1,000 static boxes
//   and some capsules.
// BM_RaycastAll_Bullet: the same rays through a plain Bullet world of the
//   same shapes, with the same GJK convex-cast ray test and the same sort.
//   Layer / Bullet time per ray is the cost of our layer.
// BM_Step200Bodies: one fixed step with 200 dynamic boxes resting on a floor
//   (kept awake, so the step does the full work); _Sleeping: the same once
//   they have fallen asleep.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Runtime.h"

namespace {

using namespace eng;

// Compares ray casts through the physics layer with the same casts in a bare Bullet world, and
// times a step over a field of boxes. shapes() and rays() each build a seeded list once;
// LayerWorld and BulletWorld both fill themselves from the first, and both ray benchmarks go
// through the second from its start. A change to a shape or to how one is built must therefore be
// made for both worlds, or the two times no longer compare. PileWorld stands apart and serves the
// two stepping benchmarks, which differ in whether the bodies are woken before a step.
struct ShapeSpec {
  bool capsule;
  Vec3 position;
  Quat rotation;
  Vec3 size;  // box size; capsules: x radius, y height
};

struct RaySpec {
  Vec3 origin, direction;
};

constexpr float kRayLength = 30;
constexpr int kBoxes = 1000, kCapsules = 60, kRays = 4096;

// Made once and then read by both worlds, so they get identical shapes whatever the draws gave.
const std::vector<ShapeSpec>& shapes() {
  static std::vector<ShapeSpec> s = [] {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> px(-30, 30), py(0, 20), sz(0.5f, 3), ang(0, 360);
    std::vector<ShapeSpec> out;
    for (int i = 0; i < kBoxes; ++i)
      out.push_back({false, {px(gen), py(gen), px(gen)}, Quat::euler(ang(gen), ang(gen), ang(gen)),
                     {sz(gen), sz(gen), sz(gen)}});
    for (int i = 0; i < kCapsules; ++i)
      out.push_back({true, {px(gen), py(gen), px(gen)}, Quat::euler(ang(gen), ang(gen), 0), {0.4f, 1.8f, 0}});
    return out;
  }();
  return s;
}

const std::vector<RaySpec>& rays() {
  static std::vector<RaySpec> r = [] {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> px(-30, 30), py(0, 20), u(-1, 1);
    std::vector<RaySpec> out;
    // Loops on the list's size because rejected draws add nothing; the list still ends at exactly
    // 4096 rays.
    while (int(out.size()) < kRays) {
      // Scaling y by 0.4 keeps the rays flatter, so more of their length stays among the shapes,
      // whose centres span 60 m across but 20 m up.
      Vec3 d{u(gen), u(gen) * 0.4f, u(gen)};
      // Very short vectors are dropped before normalizing, where a length near zero would give a
      // poor direction or none.
      if (d.magnitude() < 0.1f) continue;
      out.push_back({{px(gen), py(gen), px(gen)}, d.normalized()});
    }
    return out;
  }();
  return r;
}

// ---- our layer ----------------------------------------------------------------

struct LayerWorld {
  Runtime rt;
  // Points into rt, which owns the module.
  PhysicsWorld* world;
  LayerWorld() {
    world = &rt.module<PhysicsWorld>();
    int i = 0;
    for (const ShapeSpec& s : shapes()) {
      SceneObject* o = rt.createObject("Shape" + std::to_string(i++));
      o->setPositionAndRotation(s.position, s.rotation);
      if (s.capsule) {
        auto* c = o->addComponent<CapsuleCollider>();
        c->radius = s.size.x;
        c->height = s.size.y;
      } else {
        o->addComponent<BoxCollider>()->size = s.size;
      }
    }
    world->syncTransforms();
    world->fixedStep(1.0f / 61);  // the broadphase settles its trees
  }
};

void BM_RaycastAll_Layer(benchmark::State& state) {
  LayerWorld w;
  // Kept outside the loop so that its storage can be used again from ray to ray.
  std::vector<RaycastHit> hits;
  size_t i = 0, total = 0;
  for (auto _ : state) {
    const RaySpec& r = rays()[i++ % rays().size()];
    total += w.world->raycastAll(r.origin, r.direction, hits, kRayLength);
    benchmark::DoNotOptimize(hits.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  // Compare this with the same counter of the Bullet benchmark: the times mean little if the
  // worlds report very different hits. 8192 hits over 4096 rays read as 2.
  state.counters["hits/ray"] = benchmark::Counter(double(total) / double(state.iterations()));
}
BENCHMARK(BM_RaycastAll_Layer);

// ---- plain Bullet -----------------------------------------------------------------

struct BulletWorld {
  btDefaultCollisionConfiguration config;
  // The dispatcher takes the address of config, and world takes those of all three members above
  // it, so this order of declaration matters.
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> ownedShapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  BulletWorld() {
    for (const ShapeSpec& s : shapes()) {
      std::unique_ptr<btCollisionShape> shape;
      if (s.capsule) {
        // Bullet's capsule height leaves out the round caps, while the spec gives the full height:
        // 1.8 - 2 * 0.4 = 1.0.
        shape = std::make_unique<btCapsuleShape>(s.size.x, s.size.y - 2 * s.size.x);
      } else {
        // Bullet wants half extents, so a 2 x 1 x 3 box is passed as 1 x 0.5 x 1.5.
        auto box = std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f);
        box->setMargin(0.001f);  // as our layer keeps them
        shape = std::move(box);
      }
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape.get());
      o->setWorldTransform(btTransform(btQuaternion(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w),
                                       btVector3(s.position.x, s.position.y, s.position.z)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addCollisionObject(o.get());
      ownedShapes.push_back(std::move(shape));
      objects.push_back(std::move(o));
    }
    // One untimed pass, the counterpart of the layer's single fixed step.
    world.performDiscreteCollisionDetection();
  }
};

void BM_RaycastAll_Bullet(benchmark::State& state) {
  BulletWorld w;
  std::vector<int> order;
  size_t i = 0, total = 0;
  for (auto _ : state) {
    const RaySpec& r = rays()[i++ % rays().size()];
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    // Bullet takes two end points instead of a direction and a length; the direction is a unit
    // vector, so this is 30 m away.
    btVector3 to = from + btVector3(r.direction.x, r.direction.y, r.direction.z) * kRayLength;
    // Made anew for each ray, because the callback gathers hits and would otherwise keep those of
    // the ray before.
    btCollisionWorld::AllHitsRayResultCallback cb(from, to);
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    w.world.rayTest(from, to, cb);
    order.resize(size_t(cb.m_hitFractions.size()));
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices and leaves the callback's arrays alone: fractions 0.7, 0.2, 0.5 give the order
    // 1, 2, 0, nearest first.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return cb.m_hitFractions[a] < cb.m_hitFractions[b]; });
    total += order.size();
    benchmark::DoNotOptimize(order.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["hits/ray"] = benchmark::Counter(double(total) / double(state.iterations()));
}
BENCHMARK(BM_RaycastAll_Bullet);

// ---- stepping ---------------------------------------------------------------------

struct PileWorld {
  Runtime rt;
  PhysicsWorld* world;
  std::vector<RigidBody*> bodies;
  PileWorld() {
    world = &rt.module<PhysicsWorld>();
    SceneObject* floor = rt.createObject("Floor");
    floor->setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {100, 1, 100};
    for (int i = 0; i < 200; ++i) {
      SceneObject* o = rt.createObject("Crate" + std::to_string(i));
      // Twenty columns by ten rows, 1.5 m apart: crate 0 is at x -15, z -7.5 and crate 199 at x
      // 13.5, z 6. The floor is 1 m thick and centred at -0.5, so its top is at 0.
      o->setPosition({float(i % 20) * 1.5f - 15, 0.5f, float(i / 20) * 1.5f - 7.5f});
      o->addComponent<BoxCollider>();
      bodies.push_back(o->addComponent<RigidBody>());
    }
    world->syncTransforms();
    for (int i = 0; i < 61; ++i) world->fixedStep(1.0f / 61);  // settle
  }
};

void BM_Step200Bodies(benchmark::State& state) {
  PileWorld w;
  for (auto _ : state) {
    // Done before each step, since bodies at rest would otherwise fall asleep and leave the step
    // little to do. The calls are inside the timed part.
    for (auto* b : w.bodies) b->wakeUp();
    w.world->fixedStep(1.0f / 61);
  }
  // An item is one step of the whole world, not one body.
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Step200Bodies)->Unit(benchmark::kMicrosecond);

void BM_Step200Bodies_Sleeping(benchmark::State& state) {
  PileWorld w;
  // 244 steps, or 4 s, on top of the 61 in the constructor, to give the bodies time to fall asleep
  // before timing starts.
  for (int i = 0; i < 4 * 61; ++i) w.world->fixedStep(1.0f / 61);
  for (auto _ : state) w.world->fixedStep(1.0f / 61);
  // Checks the premise after the timed steps: 200 means all the crates were asleep, a lower number
  // that some were still awake.
  state.counters["asleep"] = benchmark::Counter(double(std::count_if(
      w.bodies.begin(), w.bodies.end(), [](RigidBody* b) { return b->isSleeping(); })));
}
BENCHMARK(BM_Step200Bodies_Sleeping)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
