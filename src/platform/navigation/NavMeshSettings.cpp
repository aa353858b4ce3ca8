/*
 * Registers the build settings and replaces unusable values before a build gets them. A
 * component's fields pass through resolved() into validNavMeshSettings(), which settings made in
 * code can call directly. Each field is checked by itself, so one bad value does not discard the
 * others.
 */
#include "platform/navigation/NavMeshSettings.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(NavMeshSettings) {
  t.field("agentRadius", &NavMeshSettings::agentRadius, "clearance from walls [m, 0.01..50]").range(0.01, 50)
      .field("agentHeight", &NavMeshSettings::agentHeight, "headroom [m, 0.01..100]").range(0.01, 100)
      .field("maxClimb", &NavMeshSettings::maxClimb, "walkable step [m, 0..100]").range(0, 100)
      .field("maxSlope", &NavMeshSettings::maxSlope, "steepest walkable ground [deg, 0..89]").range(0, 89)
      .field("cellSize", &NavMeshSettings::cellSize, "horizontal voxel [m, 0.05..2]").range(0.05, 2)
      .field("cellHeight", &NavMeshSettings::cellHeight, "vertical voxel [m, 0.02..1]").range(0.02, 1)
      .field("tileSize", &NavMeshSettings::tileSize, "tile edge [cells, 16..1024]").range(16, 1024);
}

namespace {
// Keeps `v` when it is finite and in range, otherwise logs it and writes `def`. The default is not
// checked, so callers must pass valid ones.
void check(float& v, float def, float lo, float hi, bool loOpen, const char* name, const std::string& context) {
  // `loOpen` excludes the lower limit itself: a radius of 0 is replaced, a climb of 0 is kept. NaN
  // and infinities fail at isfinite.
  bool ok = std::isfinite(v) && (loOpen ? v > lo : v >= lo) && v <= hi;
  if (ok) return;
  log::error("{}: {} {} is out of range, using {}", context, name, v, def);
  v = def;
}
}  // namespace

NavMeshBuildSettings validNavMeshSettings(const NavMeshBuildSettings& in, const NavMeshBuildSettings& d,
                                          const std::string& context) {
  NavMeshBuildSettings s = in;
  check(s.agentRadius, d.agentRadius, 0, 50, true, "agentRadius", context);
  check(s.agentHeight, d.agentHeight, 0, 100, true, "agentHeight", context);
  check(s.maxClimb, d.maxClimb, 0, 100, false, "maxClimb", context);
  check(s.maxSlope, d.maxSlope, 0, 89, false, "maxSlope", context);
  check(s.cellSize, d.cellSize, 0.05f, 2, false, "cellSize", context);
  check(s.cellHeight, d.cellHeight, 0.02f, 1, false, "cellHeight", context);
  // The one integer setting, so it is tested here instead of through the float check; 16 and 1024
  // are both accepted.
  if (s.tileSize < 16 || s.tileSize > 1024) {
    log::error("{}: tileSize {} is out of range, using {}", context, s.tileSize, d.tileSize);
    s.tileSize = d.tileSize;
  }
  return s;
}

NavMeshBuildSettings NavMeshSettings::resolved(const NavMeshBuildSettings& defaults) const {
  NavMeshBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.maxClimb = maxClimb;
  s.maxSlope = maxSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  s.tileSize = tileSize;
  // The object's name goes into the context, so the log shows which component holds the bad value.
  return validNavMeshSettings(s, defaults, "NavMeshSettings on \"" + object().name() + "\"");
}

}  // namespace eng
