#pragma once
// The navigation world of one runtime (`runtime.module<NavMeshWorld>()`):
// the navmesh, built from the scene's marked geometry, and the queries the
// game makes on it: paths, sampling, random points, ray tests, links and the
// debug picture.
//
// When the mesh is built:
//   - at scene load (sceneBuilt, before any awake, so agents enabling in
//     onEnable find a mesh);
//   - on demand with build();
//   - lazily, before the next query or agent step, once its input changed:
//     a NavGeometry, NavAreaVolume, NavLink or NavMeshSettings that was not
//     part of the last build woke up, or one that was part of it was
//     destroyed, or setExtraInput() was called.
// Every build bumps generation(); agents re-place themselves and plan again.
//
// Geometry: the static, non-trigger colliders of objects whose nearest
// enabled NavGeometry (on the object or an ancestor) marks them, with that
// component's area; plus what setExtraInput() gives (geometry made in code).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/navigation/NavMeshTypes.h"
#include "platform/scene/Runtime.h"

namespace eng {

class NavAgent;
class NavLink;
struct NavDetour;

class NavMeshWorld : public RuntimeModule {
 public:
  explicit NavMeshWorld(Runtime& runtime);
  ~NavMeshWorld() override;
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;

  Runtime& runtime() const { return runtime_; }

  // ---- areas ------------------------------------------------------------
  // Index of a named area, -1 when unknown.
  int areaIndex(std::string_view name) const { return navAreaFromName(name); }
  static int areaFromName(std::string_view name) { return navAreaFromName(name); }
  // Path cost per metre on an area [>= 1]; 1 for every area by default.
  void setAreaCost(int area, float cost);
  float areaCost(int area) const;

  // ---- building ---------------------------------------------------------
  // Used when the scene has no NavMeshSettings.
  void setDefaultSettings(const NavMeshBuildSettings& settings);
  const NavMeshBuildSettings& defaultSettings() const { return defaultSettings_; }
  // Settings of the mesh as last built.
  const NavMeshBuildSettings& settings() const { return builtSettings_; }
  // Geometry, volumes and links made in code, part of every build from now
  // on (replaces what was given before). Marks the mesh for a rebuild.
  void setExtraInput(NavMeshInput input);
  // Builds now from the scene and the extra input. False when there is no
  // mesh afterwards (nothing walkable, or the build failed: logged).
  bool build();
  // The inputs changed: rebuilt before the next query or agent step.
  void markDirty();
  bool dirty() const { return dirty_; }
  // Rebuilds if dirty; true when a mesh exists.
  bool ensureBuilt();
  bool hasNavMesh() const;
  uint64_t generation() const { return generation_; }
  // Bumped when polygon flags change without a rebuild (links switched).
  uint64_t flagsVersion() const { return flagsVersion_; }
  int tileCount() const { return stats_.tiles; }
  int polygonCount() const { return stats_.polygons; }
  double lastBuildMilliseconds() const { return stats_.milliseconds; }

  // ---- queries ------------------------------------------------------------
  // Nearest point of the mesh to `source` within `maxDistance` (true 3D
  // distance) on the areas of `areaMask`.
  bool samplePosition(Vec3 source, float maxDistance, uint32_t areaMask, NavHit& hit);
  // Path between two points on (or near) the mesh: nearest polygons, the
  // polygon path, then its corners. A path that cannot reach `to` ends at
  // the closest reachable point and is Partial.
  NavPathStatus calculatePath(Vec3 from, Vec3 to, uint32_t areaMask, NavPath& path);
  // A random point of the mesh within `radius` (horizontal) of `center`,
  // drawn from the runtime's random source.
  bool randomPoint(Vec3 center, float radius, uint32_t areaMask, Vec3& out);
  // Walks the mesh surface from `from` towards `to`: true when an edge of
  // the mesh (or of the mask's areas) is in the way, with `hit` where.
  bool raycast(Vec3 from, Vec3 to, uint32_t areaMask, NavHit& hit);

  // ---- links -------------------------------------------------------------
  // The links of the last build, in build order.
  const std::vector<NavLinkInput>& links() const { return builtLinks_; }
  // Switches a link's crossings on or off without a rebuild.
  void setLinkEnabled(const NavLink* link, bool enabled);

  // ---- debug -------------------------------------------------------------
  NavDebugData debugData() const;

  // ---- module hooks --------------------------------------------------------
  void sceneBuilt(const std::vector<SceneObject*>& roots) override;
  void sceneUnloading() override;
  void sceneLoaded() override;
  // True while a scene is being torn down (its destroys change nothing).
  bool unloading() const { return unloading_; }

  // ---- for the navigation folder ---------------------------------------------
  NavDetour& detour() const { return *detour_; }
  // Agents, for separation and the debug picture.
  void addAgent(NavAgent* agent);
  void removeAgent(NavAgent* agent);
  struct Neighbour {
    Vec3 position;
    Vec3 velocity;
    float radius;
    const NavAgent* agent;
  };
  // Agents within `range` of `position` (positions as at the start of this
  // frame), `self` excluded.
  void neighbours(const NavAgent* self, Vec3 position, float range, std::vector<Neighbour>& out);
  // A number that components of the last build carry, so their wake-up does
  // not mark the mesh dirty again.
  uint64_t buildStamp() const { return generation_; }

 private:
  void collectScene(NavMeshInput& input, NavMeshBuildSettings& settings);
  void refreshGrid();

  Runtime& runtime_;
  std::unique_ptr<NavDetour> detour_;
  NavMeshBuildSettings defaultSettings_;
  NavMeshBuildSettings builtSettings_;
  NavMeshInput extra_;
  std::vector<NavLinkInput> builtLinks_;
  struct Stats {
    int tiles = 0, polygons = 0;
    double milliseconds = 0;
  } stats_;
  uint64_t generation_ = 0;
  uint64_t flagsVersion_ = 0;
  bool dirty_ = false;
  bool unloading_ = false;
  bool building_ = false;

  std::vector<Ref<NavAgent>> agents_;
  struct GridEntry {
    uint64_t cell;
    Neighbour n;
  };
  std::vector<GridEntry> grid_;  // sorted by cell
  // Each occupied cell's run in grid_, by open addressing on the cell key:
  // a lookup is a probe or two, not a binary search over every agent.
  struct CellRun {
    uint64_t cell;
    uint32_t begin, end;  // end == 0: an empty slot
  };
  std::vector<CellRun> cellIndex_;  // a power of two long
  const CellRun* findCell(uint64_t cell) const;
  int gridFrame_ = -1;
  float gridCell_ = 2;
};

}  // namespace eng
