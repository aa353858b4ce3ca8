#pragma once
// Plain data of the navigation layer: build settings, build input (triangle
// soup, area volumes, links), query results and the debug picture. No Detour
// here: this header is included by game code.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/navigation/NavAreas.h"
#include "platform/scene/Handle.h"

namespace eng {

class SceneObject;
class NavLink;
class NavAgent;

// How the mesh is cut from the geometry (a scene's NavMeshSettings, or the
// defaults). Sizes are for the largest agent that should fit everywhere.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;  // clearance kept from walls [m, > 0]
  float agentHeight = 2.0f;  // headroom needed [m, > 0]
  float maxClimb = 0.4f;     // step that can be walked up [m, >= 0]
  float maxSlope = 45.0f;    // steepest walkable ground [deg, 0..89]
  float cellSize = 0.2f;     // horizontal voxel size [m, 0.05..2]
  float cellHeight = 0.1f;   // vertical voxel size [m, 0.02..1]
  int tileSize = 128;        // tile edge [cells, 16..1024]
};

enum class NavPathStatus {
  Complete,  // reaches the destination
  Partial,   // ends at the reachable point closest to the destination
  Invalid,   // no path (no mesh, start or end off the mesh)
};

// Result of sampling and of ray queries on the mesh.
struct NavHit {
  bool hit = false;
  Vec3 position;
  float distance = INFINITY;  // true 3D distance from the query point [m]
  int area = -1;
  uint32_t mask = 0;  // navAreaBit(area)
};

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  std::vector<Vec3> corners;  // start, turning points, end
  float length() const;
};

// The link an agent is on, as the game sees it.
struct NavLinkData {
  bool valid = false;
  Vec3 start;  // where this crossing starts (the side the agent came from)
  Vec3 end;
  int area = -1;
  bool bidirectional = false;
  Ref<SceneObject> owner;  // the object carrying the NavLink (a ladder, a gap)
  Ref<NavLink> link;
};

// ---- build input -----------------------------------------------------------

struct NavVolumeInput {
  Vec3 center;       // world [m]
  Vec3 halfExtents;  // along the box's own axes [m]
  Quat rotation;
  int area = navarea::kWalkable;
};

struct NavLinkInput {
  Vec3 start, end;  // world [m]
  bool bidirectional = true;
  int area = navarea::kWalkable;
  float width = 0;  // [m, >= 0]; wide links become several parallel crossings
  bool enabled = true;
  Ref<SceneObject> owner;
  Ref<NavLink> link;
};

// A triangle soup with one area per triangle, plus area volumes and links.
struct NavMeshInput {
  std::vector<Vec3> vertices;
  std::vector<int> indices;            // three per triangle
  std::vector<uint8_t> triangleAreas;  // one per triangle
  std::vector<NavVolumeInput> volumes;
  std::vector<NavLinkInput> links;

  int triangleCount() const { return int(indices.size() / 3); }
  // Appends triangles (indices relative to `verts`) of one area.
  void addTriangles(const std::vector<Vec3>& verts, const std::vector<int>& tris, int area);
  // Appends the 12 triangles of a box (a floor, a crate, a wall).
  void addBox(Vec3 center, Vec3 size, int area = navarea::kWalkable, Quat rotation = Quat::identity());
  void append(const NavMeshInput& other);
  bool empty() const { return indices.empty(); }
};

// ---- debug picture (desktop overlay) -----------------------------------------

struct NavDebugData {
  struct Link {
    Vec3 start, end;
    int area = -1;
    bool bidirectional = false;
    bool enabled = true;
  };
  struct AgentPath {
    Ref<SceneObject> agent;
    Vec3 position;
    std::vector<Vec3> corners;
    bool onLink = false;
  };
  std::vector<Vec3> triangles;         // three per triangle, detail surface
  std::vector<uint8_t> triangleAreas;  // one per triangle
  std::vector<Link> links;
  std::vector<AgentPath> agentPaths;
};

}  // namespace eng
