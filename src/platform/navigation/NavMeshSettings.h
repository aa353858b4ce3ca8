#pragma once
// Per-scene navmesh build settings. Without one the world's defaults hold.
// Values out of range are logged and replaced by the default.
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavMeshTypes.h"

namespace eng {

class NavMeshSettings : public NavMeshSource {
 public:
  float agentRadius = 0.5f;  // clearance from walls [m, > 0]
  float agentHeight = 2.0f;  // headroom [m, > 0]
  float maxClimb = 0.4f;     // walkable step [m, >= 0]
  float maxSlope = 45.0f;    // steepest walkable ground [deg, 0..89]
  float cellSize = 0.2f;     // horizontal voxel [m, 0.05..2]
  float cellHeight = 0.1f;   // vertical voxel [m, 0.02..1]
  int tileSize = 128;        // tile edge [cells, 16..1024]

  // The settings, each bad value logged (object, field, value) and replaced
  // by `defaults`.
  NavMeshBuildSettings resolved(const NavMeshBuildSettings& defaults) const;
};

// The same checks for settings made in code; `context` names the source in
// the log.
NavMeshBuildSettings validNavMeshSettings(const NavMeshBuildSettings& s, const NavMeshBuildSettings& defaults,
                                          const std::string& context);

}  // namespace eng
