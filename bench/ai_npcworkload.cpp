// The fixed NPC workload's world and NPCs (see npc_workload.h).
//
// Sections: the seeded stream and the layout / the crowd (what all NPCs
// share) / the NPC component (tick and walk) / set-up and running.
//
// Positions: the crowd keeps every NPC's current centre, which the target
// scan reads (NPCs earlier in the frame have already moved). The physics
// bodies get the new positions at the next frame's fixed step, so rays see
// where the NPCs stood after the previous frame, as an engine that syncs
// transforms to physics at its step does.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "npc_workload.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshDetour.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace bench {

using eng::Vec3;

namespace {

// ---- the seeded stream and the layout --------------------------------------

// Layers: world (floor, boxes) 0, player 1, NPCs 2, i.e. masks 1, 2 and 4.
constexpr int kWorldLayer = 0;
constexpr int kPlayerLayer = 1;
constexpr int kNpcLayer = 2;
constexpr uint32_t kSightMask = eng::layerBit(kWorldLayer) | eng::layerBit(kPlayerLayer) | eng::layerBit(kNpcLayer);

constexpr int kObstacles = 500;
constexpr float kCapsuleRadius = 0.4f;
constexpr float kCapsuleHeight = 1.8f;      // tip to tip
constexpr float kCentreHeight = 0.9f;       // capsule centres stand this high
constexpr float kEyeAbove = 0.4f;           // eye over the centre
constexpr float kScanRangeSqr = 900.0f;     // closest-target scan [m2]
constexpr float kSightRange = 30.0f;        // player sight [m]
constexpr float kWaypointReach = 0.5f;      // XZ [m]
constexpr double kTickPeriod = 0.3;         // [s]
constexpr double kWalkSpeed = 1.5;          // [m/s]
const Vec3 kPlayerCentre{0, kCentreHeight, 0};

// s(k+1) = (1664525 s(k) + 1013904223) mod 2^32, u = s / 2^32.
class Stream {
 public:
  double next() {
    state_ = 1664525u * state_ + 1013904223u;
    return double(state_) / 4294967296.0;
  }

 private:
  uint32_t state_ = 1;
};

struct Obstacle {
  double cx, cz, sx, sz, yaw;  // centre, footprint, turn about +Y [rad]
  // XZ distance from a point to the footprint (0 inside).
  double distance(double x, double z) const {
    const double dx = x - cx, dz = z - cz, c = std::cos(yaw), s = std::sin(yaw);
    // Inverse of world = (cx + lx cos + lz sin, cz - lx sin + lz cos).
    const double lx = dx * c - dz * s, lz = dx * s + dz * c;
    const double ox = std::max(std::fabs(lx) - sx / 2, 0.0), oz = std::max(std::fabs(lz) - sz / 2, 0.0);
    return std::sqrt(ox * ox + oz * oz);
  }
};

struct NpcPlan {
  int faction;
  Vec3 spawn;
  std::array<Vec3, 3> waypoints;
};

struct Layout {
  std::vector<Obstacle> obstacles;
  std::vector<NpcPlan> npcs;
};

Vec3 freePoint(Stream& s, const std::vector<Obstacle>& obstacles) {
  for (;;) {
    const double x = -95 + 190 * s.next();
    const double z = -95 + 190 * s.next();
    if (x * x + z * z < 1.5 * 1.5) continue;
    bool clear = true;
    for (const Obstacle& o : obstacles)
      if (o.distance(x, z) < 1.0) {
        clear = false;
        break;
      }
    if (clear) return {float(x), 0, float(z)};
  }
}

Layout makeLayout(int npcCount) {
  Layout l;
  Stream s;
  l.obstacles.reserve(kObstacles);
  for (int i = 0; i < kObstacles; ++i) {
    Obstacle o;
    o.cx = -100 + 200 * s.next();
    o.cz = -100 + 200 * s.next();
    o.sx = 1 + 3 * s.next();
    o.sz = 1 + 3 * s.next();
    o.yaw = 2 * std::numbers::pi * s.next();
    l.obstacles.push_back(o);
  }
  for (int i = 0; i < npcCount; ++i) {
    NpcPlan p;
    p.faction = i % 3 + 1;
    p.spawn = freePoint(s, l.obstacles);
    for (Vec3& w : p.waypoints) w = freePoint(s, l.obstacles);
    l.npcs.push_back(p);
  }
  return l;
}

float distanceXZ(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// ---- the crowd ----------------------------------------------------------------

// What every NPC of the workload reads: the others' positions, factions and
// bodies, the player, the clock and the counters. A service of the runtime.
struct NpcCrowd {
  std::vector<Vec3> positions;  // current capsule centres, index order
  std::vector<int> factions;
  std::vector<eng::Ref<eng::Collider>> bodies;
  eng::Ref<eng::Collider> player;
  eng::PhysicsWorld* physics = nullptr;  // modules live as long as the runtime
  eng::NavMeshWorld* navigation = nullptr;
  int64_t baseFrame = 0;  // the runtime's frame count before workload frame 0
  NpcWorkloadCounts counts;

  int size() const { return int(positions.size()); }
  // The workload frame now running: frame 0 is the first step after set-up.
  int frame(eng::Runtime& rt) const { return int(rt.time().frameCount() - baseFrame - 1); }
  // Every faction takes the other two for targets.
  static bool accepts(int self, int other) { return other != self; }
};

namespace {

// ---- the NPC component ---------------------------------------------------------

class WorkloadNpc : public eng::SceneComponent {
 public:
  void init(NpcCrowd& crowd, int index, const NpcPlan& plan) {
    crowd_ = &crowd;
    index_ = index;
    faction_ = plan.faction;
    waypoints_ = plan.waypoints;
    next_ = kTickPeriod * index / crowd.size();
    written_ = crowd.positions[size_t(index)];
  }

  // The path to the current waypoint from where the NPC stands. Counted by
  // the caller when it is a waypoint request.
  eng::NavPathStatus requestPath() {
    const Vec3 at = crowd_->positions[size_t(index_)];
    const Vec3 goal = waypoints_[size_t(waypoint_)];
    corner_ = 0;
    return crowd_->navigation->calculatePath({at.x, 0, at.z}, {goal.x, 0, goal.z}, eng::kAllNavAreas, path_);
  }
  bool pathReachesWaypoint() const {
    return !path_.corners.empty() && distanceXZ(path_.corners.back(), waypoints_[size_t(waypoint_)]) <= kWaypointReach;
  }

  void fixedUpdate() override {
    // Bodies are teleported: no push, NPCs pass through each other.
    const Vec3 p = crowd_->positions[size_t(index_)];
    if (p.x != written_.x || p.z != written_.z) {
      object().setPosition(p);
      written_ = p;
    }
  }

  void update() override {
    const double now = crowd_->frame(runtime()) * kWorkloadFrameSeconds;
    if (now >= next_) {
      next_ += kTickPeriod;
      tick();
    }
    walk();
  }

 private:
  bool firstHitIs(Vec3 from, Vec3 to, float maxDistance, const eng::Collider* expected) {
    Vec3 d = to - from;
    float length = d.magnitude();
    if (!(length > 0) || !expected) return false;
    eng::RaycastHit hit;
    // The ray starts inside this NPC's own capsule, which rays never report.
    if (!crowd_->physics->raycast(from, d / length, hit, std::min(length, maxDistance), kSightMask)) return false;
    return hit.collider == expected;
  }

  void tick() {
    NpcCrowd& c = *crowd_;
    ++c.counts.ticks;
    const Vec3 centre = c.positions[size_t(index_)];
    const Vec3 eye = centre + Vec3{0, kEyeAbove, 0};

    int best = -1;
    float bestSqr = 0;
    const int n = c.size();
    for (int j = 0; j < n; ++j) {
      if (j == index_ || !NpcCrowd::accepts(faction_, c.factions[size_t(j)])) continue;
      const Vec3 other = c.positions[size_t(j)];
      const float dSqr = (centre - other).sqrMagnitude();
      if (dSqr > kScanRangeSqr || (best >= 0 && dSqr >= bestSqr)) continue;
      ++c.counts.targetRays;
      if (firstHitIs(eye, other + Vec3{0, kEyeAbove, 0}, INFINITY, c.bodies[size_t(j)].get())) {
        best = j;
        bestSqr = dSqr;
      }
    }
    if (best >= 0) ++c.counts.ticksWithTarget;

    ++c.counts.playerRays;
    if (firstHitIs(eye, kPlayerCentre, kSightRange, c.player.get())) ++c.counts.ticksSeeingPlayer;

    if (distanceXZ(centre, waypoints_[size_t(waypoint_)]) <= kWaypointReach) {
      waypoint_ = (waypoint_ + 1) % 3;
      ++c.counts.pathRequests;
      requestPath();
      if (!pathReachesWaypoint()) ++c.counts.incompletePaths;
    }
  }

  // Along the path in XZ at walking speed, a corner at a time.
  void walk() {
    Vec3& p = crowd_->positions[size_t(index_)];
    double budget = kWalkSpeed * kWorkloadFrameSeconds;
    while (budget > 0 && corner_ < path_.corners.size()) {
      const Vec3 target = path_.corners[corner_];
      const double dx = double(target.x) - p.x, dz = double(target.z) - p.z;
      const double d = std::sqrt(dx * dx + dz * dz);
      if (d <= budget) {
        p.x = target.x;
        p.z = target.z;
        budget -= d;
        ++corner_;
      } else {
        p.x = float(p.x + dx / d * budget);
        p.z = float(p.z + dz / d * budget);
        budget = 0;
      }
    }
  }

  NpcCrowd* crowd_ = nullptr;  // a service of this runtime: lives as long as it
  int index_ = 0;
  int faction_ = 1;
  std::array<Vec3, 3> waypoints_;
  int waypoint_ = 0;
  eng::NavPath path_;
  size_t corner_ = 0;
  double next_ = 0;  // time of the next tick [s]
  Vec3 written_;     // last position given to the body
};

int countNavVertices(eng::NavMeshWorld& nav) {
  if (!nav.hasNavMesh()) return 0;
  const dtNavMesh& mesh = *nav.detour().mesh;
  int vertices = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i)
    if (const dtMeshTile* tile = mesh.getTile(i); tile && tile->header) vertices += tile->header->vertCount;
  return vertices;
}

}  // namespace

// ---- set-up and running -----------------------------------------------------------

NpcWorkload::NpcWorkload(int npcCount)
    : npcCount_(std::max(npcCount, 0)), runtime_(std::make_unique<eng::Runtime>(1)), crowd_(std::make_shared<NpcCrowd>()) {
  runtime_->setService(crowd_);
}

NpcWorkload::~NpcWorkload() = default;

bool NpcWorkload::setup() {
  eng::Runtime& rt = *runtime_;
  NpcCrowd& crowd = *crowd_;
  rt.time().setFixedDeltaTime(float(kWorkloadFrameSeconds));
  crowd.physics = &eng::physics(rt);
  crowd.navigation = &rt.module<eng::NavMeshWorld>();
  // NPCs touch nothing; only rays see them.
  for (int layer = 0; layer < 32; ++layer) crowd.physics->setLayerCollision(kNpcLayer, layer, false);

  const Layout layout = makeLayout(npcCount_);

  eng::SceneObject* world = rt.createObject("World");
  world->setLayer(kWorldLayer);
  world->addComponent<eng::NavGeometry>();
  eng::SceneObject* floor = rt.createObject("Floor", world);
  floor->setLayer(kWorldLayer);
  floor->setPosition({0, -0.5f, 0});
  floor->addComponent<eng::BoxCollider>()->size = {200, 1, 200};
  for (const Obstacle& o : layout.obstacles) {
    eng::SceneObject* box = rt.createObject("Obstacle", world);
    box->setLayer(kWorldLayer);
    box->setPositionAndRotation({float(o.cx), 1, float(o.cz)},
                                eng::Quat::angleAxis(float(o.yaw * 180 / std::numbers::pi), Vec3::up()));
    box->addComponent<eng::BoxCollider>()->size = {float(o.sx), 2, float(o.sz)};
  }

  eng::SceneObject* player = rt.createObject("Player");
  player->setLayer(kPlayerLayer);
  player->setPosition(kPlayerCentre);
  auto* playerCapsule = player->addComponent<eng::CapsuleCollider>();
  playerCapsule->radius = kCapsuleRadius;
  playerCapsule->height = kCapsuleHeight;
  crowd.player = playerCapsule;

  std::vector<WorkloadNpc*> npcs;
  for (int i = 0; i < npcCount_; ++i) {
    const NpcPlan& plan = layout.npcs[size_t(i)];
    crowd.positions.push_back({plan.spawn.x, kCentreHeight, plan.spawn.z});
    crowd.factions.push_back(plan.faction);
  }
  for (int i = 0; i < npcCount_; ++i) {
    eng::SceneObject* o = rt.createObject("NPC " + std::to_string(i));
    o->setLayer(kNpcLayer);
    o->setPosition(crowd.positions[size_t(i)]);
    auto* body = o->addComponent<eng::RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* capsule = o->addComponent<eng::CapsuleCollider>();
    capsule->radius = kCapsuleRadius;
    capsule->height = kCapsuleHeight;
    crowd.bodies.emplace_back(capsule);
    auto* npc = o->addComponent<WorkloadNpc>();
    npc->init(crowd, i, layout.npcs[size_t(i)]);
    npcs.push_back(npc);
  }

  eng::NavMeshBuildSettings nav;
  nav.cellSize = 0.3f;
  nav.cellHeight = 0.2f;
  nav.agentRadius = 0.4f;
  nav.agentHeight = 1.8f;
  nav.maxClimb = 0.9f;
  nav.maxSlope = 45;
  nav.tileSize = 1024;  // the whole 200 m floor in one tile, as a single-mesh bake has it
  crowd.navigation->setDefaultSettings(nav);
  setup_ = {};
  setup_.navMeshBuilt = crowd.navigation->build();
  setup_.navPolygons = crowd.navigation->polygonCount();
  setup_.navTiles = crowd.navigation->tileCount();
  setup_.navVertices = countNavVertices(*crowd.navigation);
  setup_.bakeMilliseconds = crowd.navigation->lastBuildMilliseconds();
  if (!setup_.navMeshBuilt) {
    eng::log::error("NPC workload: no navigation mesh, nothing to walk on");
    return false;
  }

  // Every route once, then the first leg for real.
  eng::NavPath path;
  for (const NpcPlan& p : layout.npcs) {
    const Vec3 stops[4] = {p.spawn, p.waypoints[0], p.waypoints[1], p.waypoints[2]};
    for (int r = 0; r < 4; ++r) {
      const Vec3 from = stops[r], to = stops[r == 3 ? 1 : r + 1];
      ++setup_.routes;
      crowd.navigation->calculatePath(from, to, eng::kAllNavAreas, path);
      if (path.corners.empty() || distanceXZ(path.corners.back(), to) > kWaypointReach) ++setup_.unreachableRoutes;
    }
  }
  for (WorkloadNpc* npc : npcs) {
    npc->requestPath();
    if (!npc->pathReachesWaypoint()) ++setup_.startPathsIncomplete;
  }
  crowd.baseFrame = rt.time().frameCount();
  crowd.counts = {};
  return true;
}

void NpcWorkload::run(int frames) {
  for (int i = 0; i < frames; ++i) runtime_->step(kWorkloadFrameSeconds);
}

int NpcWorkload::frame() const { return int(runtime_->time().frameCount() - crowd_->baseFrame); }

const NpcWorkloadCounts& NpcWorkload::counts() const { return crowd_->counts; }

void NpcWorkload::resetCounts() { crowd_->counts = {}; }

Vec3 NpcWorkload::npcPosition(int i) const {
  return i >= 0 && i < crowd_->size() ? crowd_->positions[size_t(i)] : Vec3{};
}

}  // namespace bench
