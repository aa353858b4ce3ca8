#pragma once
// The fixed NPC workload, version 1: a seeded world (a 200 m floor, 500
// boxes, a player at the origin) and N NPCs that each tick every 0.3 s (the
// closest enemy by rays, player sight, waypoint paths) and walk their path
// every frame, through our runtime, physics and navigation layers. Its
// scene and its counts are fixed, so its frame cost can be set beside other
// engines' on the same scene.
//
// Shared by the benchmark (bench/ai_workload.cpp) and its test
// (tests/bench/); the world and the NPCs are in bench/ai_npcworkload.cpp.
#include <cstdint>
#include <memory>

#include "platform/math/Vec3.h"
#include "platform/scene/Runtime.h"

namespace bench {

// Fixed by the workload.
constexpr double kWorkloadFrameSeconds = 1.0 / 61.0;  // one frame, one physics step [s]
constexpr int kWorkloadWarmupFrames = 122;             // frames 0..121 (2 s)
constexpr int kWorkloadMeasuredFrames = 3660;          // frames 122..3781 (60 s)

// What the NPCs did; identical run to run for one build of the engine.
struct NpcWorkloadCounts {
  int64_t ticks = 0;
  int64_t targetRays = 0;         // closest-target scan
  int64_t playerRays = 0;         // player sight
  int64_t pathRequests = 0;       // on reaching a waypoint
  int64_t incompletePaths = 0;    // of those, paths that do not reach their waypoint
  int64_t ticksWithTarget = 0;
  int64_t ticksSeeingPlayer = 0;
  int64_t rays() const { return targetRays + playerRays; }
};

// The set-up as built, with its checks.
struct NpcWorkloadSetup {
  bool navMeshBuilt = false;
  int navPolygons = 0;
  int navVertices = 0;  // polygon vertices over all tiles
  int navTiles = 0;
  double bakeMilliseconds = 0;
  int routes = 0;             // spawn->w0, w0->w1, w1->w2, w2->w0 of every NPC
  int unreachableRoutes = 0;  // ending over 0.5 m (XZ) from their goal, or no path
  int startPathsIncomplete = 0;
};

struct NpcCrowd;

class NpcWorkload {
 public:
  explicit NpcWorkload(int npcCount);
  ~NpcWorkload();
  NpcWorkload(const NpcWorkload&) = delete;
  NpcWorkload& operator=(const NpcWorkload&) = delete;

  // Builds the world and the NPCs, bakes the navmesh, checks every route
  // and gives each NPC its path to its first waypoint. False (logged) when
  // there is no navmesh; the workload cannot run then.
  bool setup();
  const NpcWorkloadSetup& setupReport() const { return setup_; }

  // Runs `frames` frames of the workload, one runtime step each.
  void run(int frames);
  // The index of the next frame to run (0 before the first).
  int frame() const;

  // Counts since the last reset (the start of the measured window).
  const NpcWorkloadCounts& counts() const;
  void resetCounts();

  int npcCount() const { return npcCount_; }
  // Where NPC i stands now (the target scan's view).
  eng::Vec3 npcPosition(int i) const;
  eng::Runtime& runtime() { return *runtime_; }

 private:
  int npcCount_;
  std::unique_ptr<eng::Runtime> runtime_;
  std::shared_ptr<NpcCrowd> crowd_;
  NpcWorkloadSetup setup_;
};

}  // namespace bench
