#pragma once
// Internal to the navigation folder: turns a NavMeshInput into a tiled Detour
// mesh with Recast. Tiles are voxelised on worker threads and added to the
// mesh on the calling thread.
#include <memory>
#include <string>

#include "platform/navigation/NavMeshTypes.h"

class dtNavMesh;

namespace eng {

struct NavBuildStats {
  int tiles = 0;
  int polygons = 0;
  int connections = 0;  // off-mesh connections stored (wide links count several)
  double milliseconds = 0;
};

struct DetourMeshDeleter {
  void operator()(dtNavMesh* m) const;
};
using DetourMeshPtr = std::unique_ptr<dtNavMesh, DetourMeshDeleter>;

// Off-mesh connections carry the index of their link in `input.links` as
// their user id. Returns null with `error` empty when nothing is walkable,
// null with `error` set when the build failed.
DetourMeshPtr buildDetourMesh(const NavMeshInput& input, const NavMeshBuildSettings& settings, NavBuildStats& stats,
                              std::string& error);

}  // namespace eng
