// The navmesh build: a Recast pipeline per tile (rasterise, filter, erode,
// mark area volumes, regions, contours, polygons, detail), run on worker
// threads, then the tiles go into one dtNavMesh.
//
// Area ids inside Recast are our area + 1, because Recast's 0 means "not
// walkable" and our "Walkable" is 0; they are shifted back on the polygons,
// whose query flags are 1 << area.
#include "platform/navigation/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/math/Mathf.h"

namespace eng {

// Defined here because the header only forward-declares dtNavMesh. The mesh comes from
// dtAllocNavMesh, so it has to go back through dtFreeNavMesh and not plain delete.
void DetourMeshDeleter::operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }

namespace {

// Tiles of one navigation mesh: a 6.5 km square at the default settings.
constexpr size_t kMaxNavMeshTiles = size_t(1) << 16;

// Passing false turns off Recast's logging and timers. Each buildTile call makes its own context,
// so workers share none.
class QuietContext : public rcContext {
 public:
  QuietContext() : rcContext(false) {}
};

// This and the four wrappers below free their Recast object on scope exit, which lets buildTile
// return early at any stage. They must not be copied, as both copies would free the same pointer.
struct Heightfield {
  rcHeightfield* p = rcAllocHeightfield();
  ~Heightfield() { rcFreeHeightField(p); }
};
struct Compact {
  rcCompactHeightfield* p = rcAllocCompactHeightfield();
  ~Compact() { rcFreeCompactHeightfield(p); }
};
struct Contours {
  rcContourSet* p = rcAllocContourSet();
  ~Contours() { rcFreeContourSet(p); }
};
struct PolyMesh {
  rcPolyMesh* p = rcAllocPolyMesh();
  ~PolyMesh() { rcFreePolyMesh(p); }
};
struct DetailMesh {
  rcPolyMeshDetail* p = rcAllocPolyMeshDetail();
  ~DetailMesh() { rcFreePolyMeshDetail(p); }
};

// A volume prepared for rcMarkConvexPolyArea: its footprint hull and height.
struct PreparedVolume {
  std::vector<float> verts;  // x, y, z per hull point
  float hmin = 0, hmax = 0;
  // Bounds on the ground plane, used to skip volumes that miss a tile.
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  unsigned char areaId = 0;
};

// Off-mesh connections in Detour's layout.
struct Connections {
  // Parallel arrays: six floats in `verts` (start, then end) and one entry in each other array per
  // connection. count() looks at `ids` alone, so all must grow together.
  std::vector<float> verts, radius;
  std::vector<unsigned short> flags;
  std::vector<unsigned char> areas, dirs;
  std::vector<unsigned int> ids;
  int count() const { return int(ids.size()); }
};

// Everything the tile jobs have in common. buildDetourMesh fills it before the threads start and
// the workers get it const, so they read it without a lock.
struct Shared {
  const NavMeshInput* input = nullptr;
  std::vector<float> verts;
  std::vector<unsigned char> triAreas;  // Recast ids
  std::vector<PreparedVolume> volumes;
  Connections connections;
  rcConfig base{};
  float bmin[3]{}, bmax[3]{};
  int tilesX = 0, tilesZ = 0;
};

struct TileResult {
  int tx = 0, tz = 0;
  // Buffer allocated by Detour. Null with an empty `error` means the tile has no ground. Otherwise
  // it must end up either owned by the mesh or released with dtFree.
  unsigned char* data = nullptr;
  int size = 0;
  int polygons = 0;  // ground and link polygons, for the mesh's address bits
  int ground = 0;
  std::string error;
};

// Shifts an area into Recast's numbering: Water 8 becomes 9. Not Walkable and any index outside
// the table, such as the -1 of an unknown name, become RC_NULL_AREA.
unsigned char recastArea(int area) {
  if (area == navarea::kNotWalkable || area < 0 || area >= navarea::kCount) return RC_NULL_AREA;
  return static_cast<unsigned char>(area + 1);
}

// Monotone chain hull on the ground plane: sort by x then z, sweep forward for one side and
// backward for the other, and give every hull point height `y`. Needs at least one point;
// prepareVolume passes eight.
std::vector<float> convexHullXZ(std::vector<Vec3> pts, float y) {
  std::sort(pts.begin(), pts.end(), [](Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](Vec3 o, Vec3 a, Vec3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
  std::vector<Vec3> hull(pts.size() * 2);
  size_t k = 0;
  // A cross product of zero also pops, which drops collinear and repeated points. An upright box
  // projects its eight corners onto four places, each twice, and leaves a four-point hull.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The backward sweep ends on the starting point again, so that last copy is cut off.
  hull.resize(k > 1 ? k - 1 : k);
  std::vector<float> out;
  for (Vec3 p : hull) out.insert(out.end(), {p.x, y, p.z});
  return out;
}

// Turns a rotated box into an upright prism: the hull of all eight corners, from the lowest corner
// to the highest. A tilted box therefore covers more than its own volume.
PreparedVolume prepareVolume(const NavVolumeInput& v) {
  PreparedVolume pv;
  std::vector<Vec3> corners;
  float hmin = INFINITY, hmax = -INFINITY;
  // The three bits of `i` choose the sign on x, y and z; i = 5 gives +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    Vec3 local{(i & 1) ? v.halfExtents.x : -v.halfExtents.x, (i & 2) ? v.halfExtents.y : -v.halfExtents.y,
               (i & 4) ? v.halfExtents.z : -v.halfExtents.z};
    Vec3 w = v.center + v.rotation * local;
    corners.push_back(w);
    hmin = std::min(hmin, w.y);
    hmax = std::max(hmax, w.y);
  }
  pv.verts = convexHullXZ(corners, hmin);
  pv.hmin = hmin;
  pv.hmax = hmax;
  pv.minX = pv.minZ = INFINITY;
  pv.maxX = pv.maxZ = -INFINITY;
  for (Vec3 c : corners) {
    pv.minX = std::min(pv.minX, c.x);
    pv.maxX = std::max(pv.maxX, c.x);
    pv.minZ = std::min(pv.minZ, c.z);
    pv.maxZ = std::max(pv.maxZ, c.z);
  }
  pv.areaId = recastArea(v.area);
  return pv;
}

// A wide link becomes parallel crossings about one agent diameter apart.
void addConnections(const NavLinkInput& l, unsigned int id, float snapRadius, float agentRadius, Connections& c) {
  Vec3 along = l.end - l.start;
  // Horizontal direction across the link. A purely vertical link has none, so it stays a single
  // crossing whatever its width.
  Vec3 side = Vec3::cross(Vec3::up(), Vec3{along.x, 0, along.z}).normalized();
  int n = 1;
  // For width 3 and radius 0.5 this gives floor(3 / 1) + 1 = 4 crossings, at offsets -1.5, -0.5,
  // 0.5 and 1.5.
  if (l.width > 0 && side != Vec3::zero()) n = std::max(1, int(std::floor(l.width / (agentRadius * 2))) + 1);
  for (int i = 0; i < n; ++i) {
    float offset = n == 1 ? 0.0f : (float(i) / float(n - 1) - 0.5f) * l.width;
    Vec3 a = l.start + side * offset, b = l.end + side * offset;
    c.verts.insert(c.verts.end(), {a.x, a.y, a.z, b.x, b.y, b.z});
    c.radius.push_back(snapRadius);
    // Detour receives our own index here, without the shift by one that Recast areas need.
    unsigned char area = static_cast<unsigned char>(std::clamp(l.area, 0, navarea::kCount - 1));
    c.areas.push_back(area);
    // A disabled link is still built, but zero flags match no include mask. Its polygon exists, so
    // it can be opened later by changing flags alone.
    c.flags.push_back(l.enabled ? static_cast<unsigned short>(navAreaBit(area)) : 0);
    c.dirs.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
    // All parallel crossings of a link share its id, which is how they are traced back to it.
    c.ids.push_back(id);
  }
}

// Builds one tile from the triangles binned to it and returns its Detour data. Runs on several
// threads at once, so it may write only to its locals and its result. An empty tile returns
// neither data nor error.
TileResult buildTile(const Shared& sh, int tx, int tz, const std::vector<int>& tris) {
  TileResult r;
  r.tx = tx;
  r.tz = tz;
  QuietContext ctx;
  rcConfig cfg = sh.base;
  const float tw = float(cfg.tileSize) * cfg.cs;
  cfg.bmin[0] = sh.bmin[0] + float(tx) * tw;
  cfg.bmin[1] = sh.bmin[1];
  cfg.bmin[2] = sh.bmin[2] + float(tz) * tw;
  cfg.bmax[0] = cfg.bmin[0] + tw;
  cfg.bmax[1] = sh.bmax[1];
  cfg.bmax[2] = cfg.bmin[2] + tw;
  // The field is widened on all four sides so that erosion and regions at the tile's edge see the
  // neighbouring geometry. With 128-cell tiles and a border of 6 it is 140 cells across.
  const float border = float(cfg.borderSize) * cfg.cs;
  cfg.bmin[0] -= border;
  cfg.bmin[2] -= border;
  cfg.bmax[0] += border;
  cfg.bmax[2] += border;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;

  Heightfield hf;
  if (!rcCreateHeightfield(&ctx, *hf.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    r.error = "could not allocate a heightfield";
    return r;
  }
  std::vector<int> idx;
  std::vector<unsigned char> areas;
  idx.reserve(tris.size() * 3);
  areas.reserve(tris.size());
  const std::vector<int>& all = sh.input->indices;
  for (int t : tris) {
    idx.insert(idx.end(), {all[size_t(t) * 3], all[size_t(t) * 3 + 1], all[size_t(t) * 3 + 2]});
    areas.push_back(sh.triAreas[size_t(t)]);
  }
  if (!rcRasterizeTriangles(&ctx, sh.verts.data(), int(sh.verts.size() / 3), idx.data(), areas.data(),
                            int(areas.size()), *hf.p, cfg.walkableClimb)) {
    r.error = "could not rasterise the triangles";
    return r;
  }
  // The first filter can make spans walkable again, so it must come before the ledge filter, or it
  // would restore ledges that one had removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf.p);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf.p);

  Compact chf;
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p, *chf.p)) {
    r.error = "could not build the compact heightfield";
    return r;
  }
  // Nothing to walk on is a normal outcome, not a failure; the tile is simply left out of the
  // mesh.
  if (chf.p->spanCount == 0) return r;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p)) {
    r.error = "could not erode the walkable area";
    return r;
  }
  // Volumes go on after erosion, so a hole is cut at the prism itself with no agent-radius margin.
  // Where volumes overlap the later one wins. Cells already unwalkable stay so: a volume relabels
  // ground but cannot create it.
  for (const PreparedVolume& v : sh.volumes) {
    if (v.maxX < cfg.bmin[0] || v.minX > cfg.bmax[0] || v.maxZ < cfg.bmin[2] || v.minZ > cfg.bmax[2]) continue;
    rcMarkConvexPolyArea(&ctx, v.verts.data(), int(v.verts.size() / 3), v.hmin, v.hmax, v.areaId, *chf.p);
  }
  if (!rcBuildDistanceField(&ctx, *chf.p) ||
      !rcBuildRegions(&ctx, *chf.p, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    r.error = "could not build regions";
    return r;
  }
  Contours cset;
  if (!rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p)) {
    r.error = "could not build contours";
    return r;
  }
  if (cset.p->nconts == 0) return r;
  PolyMesh pmesh;
  if (!rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p)) {
    r.error = "could not build polygons";
    return r;
  }
  if (pmesh.p->npolys == 0) return r;
  // Polygons store vertex indices as 16-bit values and 0xffff is reserved as the null index, so a
  // tile must stay below it.
  if (pmesh.p->nverts >= 0xffff) {
    r.error = "a tile has too many vertices (use a smaller tile size)";
    return r;
  }
  DetailMesh dmesh;
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh.p, *chf.p, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh.p)) {
    r.error = "could not build the detail mesh";
    return r;
  }
  // Undoes recastArea before the arrays are handed to Detour: Water comes back from 9 to 8 and
  // gets the flag 1 << 8 = 256.
  for (int i = 0; i < pmesh.p->npolys; ++i) {
    int area = int(pmesh.p->areas[i]) - 1;
    if (area < 0 || area >= navarea::kCount) area = navarea::kWalkable;  // never expected; keep the polygon usable
    pmesh.p->areas[i] = static_cast<unsigned char>(area);
    pmesh.p->flags[i] = static_cast<unsigned short>(navAreaBit(area));
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh.p->verts;
  params.vertCount = pmesh.p->nverts;
  params.polys = pmesh.p->polys;
  params.polyAreas = pmesh.p->areas;
  params.polyFlags = pmesh.p->flags;
  params.polyCount = pmesh.p->npolys;
  params.nvp = pmesh.p->nvp;
  params.detailMeshes = dmesh.p->meshes;
  params.detailVerts = dmesh.p->verts;
  params.detailVertsCount = dmesh.p->nverts;
  params.detailTris = dmesh.p->tris;
  params.detailTriCount = dmesh.p->ntris;
  const Connections& c = sh.connections;
  // Each tile is offered the full list; Detour stores a connection only in the tile where it
  // starts, so none is stored twice.
  if (c.count() > 0) {
    params.offMeshConVerts = c.verts.data();
    params.offMeshConRad = c.radius.data();
    params.offMeshConFlags = c.flags.data();
    params.offMeshConAreas = c.areas.data();
    params.offMeshConDir = c.dirs.data();
    params.offMeshConUserID = c.ids.data();
    params.offMeshConCount = c.count();
  }
  // Converted back from whole voxels, so the rounding is kept: a radius of 0.5 m at 0.2 m cells is
  // 3 cells, stored as 0.6 m.
  params.walkableHeight = float(cfg.walkableHeight) * cfg.ch;
  params.walkableRadius = float(cfg.walkableRadius) * cfg.cs;
  params.walkableClimb = float(cfg.walkableClimb) * cfg.ch;
  params.tileX = tx;
  params.tileY = tz;
  params.tileLayer = 0;
  rcVcopy(params.bmin, pmesh.p->bmin);
  rcVcopy(params.bmax, pmesh.p->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &r.data, &r.size)) {
    r.error = "could not create the tile data";
    return r;
  }
  // Off-mesh connections stored in the tile are polygons of it too.
  r.polygons = reinterpret_cast<const dtMeshHeader*>(r.data)->polyCount;
  r.ground = pmesh.p->npolys;
  return r;
}

}  // namespace

// Prepares the shared data, bins triangles into tiles, builds the tiles in parallel and assembles
// them on the calling thread. `stats` and `error` are reset first, so nothing from an earlier
// build remains in them.
DetourMeshPtr buildDetourMesh(const NavMeshInput& input, const NavMeshBuildSettings& s, NavBuildStats& stats,
                              std::string& error) {
  auto t0 = std::chrono::steady_clock::now();
  stats = {};
  error.clear();
  if (input.empty()) return nullptr;

  Shared sh;
  sh.input = &input;
  sh.verts.reserve(input.vertices.size() * 3);
  for (Vec3 v : input.vertices) sh.verts.insert(sh.verts.end(), {v.x, v.y, v.z});
  rcCalcBounds(sh.verts.data(), int(input.vertices.size()), sh.bmin, sh.bmax);
  sh.bmax[1] += s.agentHeight;

  // Slope and area per triangle.
  const float minNormalY = std::cos(s.maxSlope * mathf::kDeg2Rad);
  const int ntris = input.triangleCount();
  sh.triAreas.resize(size_t(ntris));
  for (int t = 0; t < ntris; ++t) {
    Vec3 a = input.vertices[size_t(input.indices[size_t(t) * 3])];
    Vec3 b = input.vertices[size_t(input.indices[size_t(t) * 3 + 1])];
    Vec3 c = input.vertices[size_t(input.indices[size_t(t) * 3 + 2])];
    // Winding is not trusted (mesh colliders come from many tools): a face
    // counts by how level it is. The top of a closed shape wins its column
    // anyway, so a downward face never becomes ground of its own.
    Vec3 n = Vec3::cross(c - a, b - a).normalized();
    // `triangleAreas` may be shorter than the triangle list; the remaining triangles count as
    // Walkable.
    int area = t < int(input.triangleAreas.size()) ? input.triangleAreas[size_t(t)] : navarea::kWalkable;
    // With a 45 degree limit |n.y| must reach about 0.707. Steeper and degenerate triangles are
    // kept as RC_NULL_AREA rather than dropped, so walls still block.
    sh.triAreas[size_t(t)] = std::fabs(n.y) >= minNormalY && n != Vec3::zero() ? recastArea(area) : RC_NULL_AREA;
  }
  for (const NavVolumeInput& v : input.volumes) sh.volumes.push_back(prepareVolume(v));
  // How far a link end may be from the ground it attaches to: for radius 0.5 and cells of 0.2,
  // max(1.0, 0.8) = 1 m.
  const float snapRadius = std::max(s.agentRadius * 2, s.cellSize * 4);
  for (size_t i = 0; i < input.links.size(); ++i)
    addConnections(input.links[i], static_cast<unsigned int>(i), snapRadius, s.agentRadius, sh.connections);

  rcConfig& cfg = sh.base;
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Height and radius round up and climb rounds down, so the voxel agent is never smaller or more
  // able than the settings ask. A climb of 0.4 at 0.15 m voxels gives 2, not 3.
  cfg.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = int(std::floor(s.maxClimb / s.cellHeight));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = int(12.0f / s.cellSize);
  cfg.maxSimplificationError = 1.3f;
  // Region limits are cell counts, so their real size follows the cell size: 64 cells of 0.2 m are
  // 2.56 square metres.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = s.tileSize;
  cfg.borderSize = cfg.walkableRadius + 3;
  // Zero turns off interior height sampling. Cells of 0.1 m give 0.6, below 0.9, hence 0; cells of
  // 0.2 m sample every 1.2 m.
  cfg.detailSampleDist = s.cellSize * 6 < 0.9f ? 0 : s.cellSize * 6;
  cfg.detailSampleMaxError = s.cellHeight;

  // Refused before any tile is built (and before Recast counts cells in an
  // int): a level kilometres wide would take minutes and more memory than
  // the machine has, and could never be addressed by one mesh anyway.
  double tilesX = std::ceil(double(sh.bmax[0] - sh.bmin[0]) / cfg.cs / cfg.tileSize);
  double tilesZ = std::ceil(double(sh.bmax[2] - sh.bmin[2]) / cfg.cs / cfg.tileSize);
  // A 10 km square with 25.6 m tiles needs 391 x 391 = 152881 tiles and is refused. The lower
  // limit of one counts a level with no extent along an axis as one tile.
  if (!(std::max(1.0, tilesX) * std::max(1.0, tilesZ) <= double(kMaxNavMeshTiles))) {
    error = "the level spans " + std::to_string(std::llround(std::min(tilesX, 1e15))) + " x " +
            std::to_string(std::llround(std::min(tilesZ, 1e15))) + " tiles, more than " +
            std::to_string(kMaxNavMeshTiles) + " (use a larger tile size or cell size)";
    return nullptr;
  }
  int gw = 0, gh = 0;
  rcCalcGridSize(sh.bmin, sh.bmax, cfg.cs, &gw, &gh);
  // Integer division rounded up: 300 cells in tiles of 128 give 3.
  sh.tilesX = std::max(1, (gw + cfg.tileSize - 1) / cfg.tileSize);
  sh.tilesZ = std::max(1, (gh + cfg.tileSize - 1) / cfg.tileSize);
  const float tw = float(cfg.tileSize) * cfg.cs;
  const float border = float(cfg.borderSize) * cfg.cs;

  // Triangles binned to every tile they can touch (border included).
  std::vector<std::vector<int>> tileTris(size_t(sh.tilesX) * size_t(sh.tilesZ));
  for (int t = 0; t < ntris; ++t) {
    float minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
    for (int k = 0; k < 3; ++k) {
      Vec3 v = input.vertices[size_t(input.indices[size_t(t) * 3 + size_t(k)])];
      minX = std::min(minX, v.x);
      maxX = std::max(maxX, v.x);
      minZ = std::min(minZ, v.z);
      maxZ = std::max(maxZ, v.z);
    }
    // Widened by the border, a triangle may land in tiles it does not overlap. With 25.6 m tiles
    // and a 1.2 m border, one spanning x 26 to 27 from the origin goes to tiles 0 and 1. The clamp
    // keeps triangles on the outer edge inside the grid.
    int x0 = std::clamp(int(std::floor((minX - border - sh.bmin[0]) / tw)), 0, sh.tilesX - 1);
    int x1 = std::clamp(int(std::floor((maxX + border - sh.bmin[0]) / tw)), 0, sh.tilesX - 1);
    int z0 = std::clamp(int(std::floor((minZ - border - sh.bmin[2]) / tw)), 0, sh.tilesZ - 1);
    int z1 = std::clamp(int(std::floor((maxZ + border - sh.bmin[2]) / tw)), 0, sh.tilesZ - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) tileTris[size_t(z) * size_t(sh.tilesX) + size_t(x)].push_back(t);
  }

  std::vector<int> jobs;
  for (size_t i = 0; i < tileTris.size(); ++i)
    if (!tileTris[i].empty()) jobs.push_back(int(i));
  // Sized up front so that each worker writes only its own slot and the vector never reallocates
  // under the threads.
  std::vector<TileResult> results(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // The atomic counter hands out each job once, so a thread that finishes a cheap tile takes the
    // next one.
    for (size_t j = next++; j < jobs.size(); j = next++) {
      int i = jobs[j];
      // Reverses the z * tilesX + x index: with 3 tiles across, 7 is tile 1,2.
      results[j] = buildTile(sh, i % sh.tilesX, i / sh.tilesX, tileTris[size_t(i)]);
    }
  };
  unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  // The calling thread is one of the workers: three jobs on eight cores start two extra threads.
  size_t nthreads = std::min<size_t>({size_t(hw), size_t(8), jobs.size()});
  std::vector<std::thread> threads;
  for (size_t i = 1; i < nthreads; ++i) threads.emplace_back(work);
  work();
  for (auto& th : threads) th.join();

  int tileCount = 0, maxPolys = 0;
  // Results are read in job order, so the reported error does not depend on which thread finished
  // first.
  for (auto& r : results) {
    if (!r.error.empty() && error.empty())
      error = "tile " + std::to_string(r.tx) + "," + std::to_string(r.tz) + ": " + r.error;
    if (r.data) {
      ++tileCount;
      maxPolys = std::max(maxPolys, r.polygons);
    }
  }
  auto freeAll = [&] {
    for (auto& r : results)
      if (r.data) dtFree(r.data);
  };
  // One failed tile fails the whole build. No tiles and no error is the "nothing walkable" case,
  // returned with `error` still empty.
  if (!error.empty() || tileCount == 0) {
    freeAll();
    return nullptr;
  }

  dtNavMeshParams params{};
  rcVcopy(params.orig, sh.bmin);
  params.tileWidth = tw;
  params.tileHeight = tw;
  params.maxTiles = int(dtNextPow2(unsigned(tileCount)));
  params.maxPolys = int(dtNextPow2(unsigned(maxPolys)));
  // Tile and polygon numbers share a 32-bit reference with a salt that needs at least 10 bits,
  // leaving 22. 300 tiles round up to 512 (9 bits) and 2000 polygons to 2048 (11 bits), which fits
  // at 20.
  if (dtIlog2(unsigned(params.maxTiles)) + dtIlog2(unsigned(params.maxPolys)) > 22) {
    freeAll();
    error = "the level needs " + std::to_string(tileCount) + " tiles of up to " + std::to_string(maxPolys) +
            " polygons, more than one mesh can address (use a larger tile size or cell size)";
    return nullptr;
  }
  DetourMeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    freeAll();
    error = "could not initialise the navigation mesh";
    return nullptr;
  }
  for (auto& r : results) {
    if (!r.data) continue;
    // On success the flag makes the mesh owner of the buffer; on failure it is still ours and is
    // freed here. The loop continues after a failure so that the remaining buffers are handed over
    // or freed too.
    if (dtStatusFailed(mesh->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(r.data);
      if (error.empty()) error = "could not add tile " + std::to_string(r.tx) + "," + std::to_string(r.tz);
    }
    r.data = nullptr;
    stats.polygons += r.ground;
  }
  if (!error.empty()) return nullptr;
  stats.tiles = tileCount;
  for (int i = 0; i < mesh->getMaxTiles(); ++i) {
    // The cast picks the public const overload, since the non-const getTile is private. The slot
    // count was rounded up to a power of two, so some slots may have no header.
    const dtMeshTile* tile = static_cast<const dtNavMesh&>(*mesh).getTile(i);
    if (tile && tile->header) stats.connections += tile->header->offMeshConCount;
  }
  stats.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return mesh;
}

}  // namespace eng
