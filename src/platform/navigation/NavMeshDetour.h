#pragma once
// Detour behind the navigation world, for the navigation folder itself and
// for benchmarks that compare our layer with raw Detour. Nothing else
// includes this header.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/navigation/NavMeshBuilder.h"

namespace eng {

class NavMeshWorld;

struct DetourQueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

struct NavDetour {
  static constexpr int kMaxNodes = 8192;  // search nodes of one path query
  static constexpr int kMaxPath = 1024;   // polygons of one path

  DetourMeshPtr mesh;
  std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> query;
  dtQueryFilter filter;  // area costs of the world; include flags set per call
  // Nearest-polygon search box for path ends [m, half extents].
  float extents[3] = {1, 2, 1};
  // Per link of the build: the off-mesh connection polygons it became.
  std::vector<std::vector<dtPolyRef>> linkPolys;

  // Scratch for one query at a time (the game runs on one thread).
  dtPolyRef path[kMaxPath];
  float straight[kMaxPath * 3];
  unsigned char straightFlags[kMaxPath];

  const dtQueryFilter* filterFor(uint32_t areaMask) {
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffffu));
    return &filter;
  }
  // Nearest polygon to `p` within the path search box, 0 when none.
  dtPolyRef nearest(const float* p, const dtQueryFilter* f, float* onMesh) const {
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(p, extents, f, &ref, onMesh))) return 0;
    return ref;  // success with a zero reference means nothing was near
  }
};

inline const float* toDt(const Vec3& v) { return &v.x; }
inline Vec3 fromDt(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace eng
