// The navigation world: gathering the scene's marked geometry, building,
// the queries on the mesh, link switching, the agents' neighbour grid and
// the debug picture.
//
// Sections: scene input / building / queries / links / agents / debug.
#include "platform/navigation/NavMeshWorld.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavAreaVolume.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavLink.h"
#include "platform/navigation/NavMeshDetour.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"

namespace eng {

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is passed to Detour as three floats");

namespace {

// Climbs to the root, because one inactive or destroyed ancestor is enough to switch the whole
// branch off.
bool activeInTree(const SceneObject* o) {
  for (; o; o = o->parent())
    if (!o->activeSelf() || o->destroyed()) return false;
  return true;
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Area by name for a component field; unknown names are logged and fall back.
int areaOf(const std::string& name, const SceneComponent& c, int fallback) {
  int a = navAreaFromName(name);
  if (a >= 0) return a;
  log::error("{} on \"{}\": unknown navigation area \"{}\", using \"{}\"", c.typeName(), c.object().name(), name,
             navAreaName(fallback));
  return fallback;
}

// Fills `li` with the link's ends in world space. False means the link must be left out of the
// build; the reason is already logged, so callers just skip it.
bool linkInput(SceneObject* o, NavLink& l, bool enabled, NavLinkInput& li) {
  li.start = o->transformPoint(l.start);
  li.end = o->transformPoint(l.end);
  li.bidirectional = l.bidirectional;
  li.area = areaOf(l.area, l, navarea::kWalkable);
  // NaN fails the comparison and infinity fails isfinite, so both end up as width 0, like a
  // negative width.
  li.width = l.width >= 0 && std::isfinite(l.width) ? l.width : 0;
  li.enabled = enabled;
  li.owner = o;
  li.link = &l;
  if (li.area == navarea::kNotWalkable) {
    log::warning("NavLink on \"{}\": a \"Not Walkable\" link is never crossed, skipped", o->name());
    return false;
  }
  if (!finite(li.start) || !finite(li.end)) {
    log::error("NavLink on \"{}\": its ends are not finite, skipped", o->name());
    return false;
  }
  return true;
}

// Collider::isStatic() only sees bodies that are active and enabled, and at
// scene load (sceneBuilt) nothing is active yet: an enabled RigidBody up the
// hierarchy makes the collider a moving one all the same.
bool staticCollider(const Collider& c) {
  if (!c.isStatic()) return false;
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    for (const RigidBody* b : o->getComponents<RigidBody>())
      if (b->enabled()) return false;
  return true;
}

// The nearest enabled marker wins. A disabled one does not stop the climb, so an ancestor's marker
// can still apply.
NavGeometry* markingGeometry(SceneObject* o) {
  for (; o; o = o->parent())
    for (NavGeometry* g : o->getComponents<NavGeometry>())
      if (g->enabled()) return g;
  return nullptr;
}

}  // namespace

NavMeshWorld::NavMeshWorld(Runtime& runtime) : runtime_(runtime), detour_(std::make_unique<NavDetour>()) {
  for (int a = 0; a < navarea::kCount; ++a) detour_->filter.setAreaCost(a, 1.0f);
}

NavMeshWorld::~NavMeshWorld() = default;

// ---- scene input --------------------------------------------------------------

void NavMeshWorld::collectScene(NavMeshInput& input, NavMeshBuildSettings& settings) {
  // build() raises generation_ by one after this call, so this is the number the new mesh will
  // carry. With generation_ at 4, components are stamped 5 and buildStamp() then returns 5.
  const uint64_t stamp = generation_ + 1;
  bool haveSettings = false;
  std::vector<Vec3> verts;
  std::vector<int> tris;
  std::vector<const NavGeometry*> reported;
  for (SceneObject* o : runtime_.allObjects()) {
    if (!activeInTree(o)) {
      // Links of inactive objects are baked closed, so activating them later
      // opens them without a rebuild.
      if (o->destroyed()) continue;
      // Only links are gathered and stamped here. Geometry and volumes of an inactive object keep
      // their old stamp, which tells them apart from the parts of this build.
      for (NavLink* l : o->getComponents<NavLink>()) {
        l->builtInto = stamp;
        NavLinkInput li;
        if (linkInput(o, *l, false, li)) input.links.push_back(li);
      }
      continue;
    }
    for (Collider* c : o->getComponents<Collider>()) {
      if (!c->enabled() || c->isTrigger || !staticCollider(*c)) continue;
      NavGeometry* g = markingGeometry(o);
      if (!g) continue;
      int area = navAreaFromName(g->area);
      if (area < 0) {
        // Logged once per component, not once per collider it marks.
        if (std::find(reported.begin(), reported.end(), g) == reported.end()) {
          reported.push_back(g);
          // Called for its log line alone; the fallback it returns is the value assigned below.
          areaOf(g->area, *g, navarea::kWalkable);
        }
        area = navarea::kWalkable;
      }
      verts.clear();
      tris.clear();
      c->appendWorldTriangles(verts, tris);
      input.addTriangles(verts, tris, area);
    }
    for (NavGeometry* g : o->getComponents<NavGeometry>()) g->builtInto = stamp;
    for (NavAreaVolume* v : o->getComponents<NavAreaVolume>()) {
      v->builtInto = stamp;
      if (!v->enabled()) continue;
      Vec3 scale = o->lossyScale();
      NavVolumeInput vi;
      vi.center = o->transformPoint(v->center);
      // Absolute values, since a mirrored scale would give negative extents: size 4 under scale
      // -0.5 yields a half extent of 1. The test below also drops flat boxes with a zero side.
      vi.halfExtents = {std::fabs(v->size.x * scale.x) * 0.5f, std::fabs(v->size.y * scale.y) * 0.5f,
                        std::fabs(v->size.z * scale.z) * 0.5f};
      vi.rotation = o->rotation();
      vi.area = areaOf(v->area, *v, navarea::kWalkable);
      if (!finite(vi.center) || !finite(vi.halfExtents) || vi.halfExtents.x <= 0 || vi.halfExtents.y <= 0 ||
          vi.halfExtents.z <= 0) {
        log::error("NavAreaVolume on \"{}\": size {} is not a box, skipped", o->name(), v->size);
        continue;
      }
      input.volumes.push_back(vi);
    }
    for (NavLink* l : o->getComponents<NavLink>()) {
      l->builtInto = stamp;
      NavLinkInput li;
      if (linkInput(o, *l, l->enabled(), li)) input.links.push_back(li);
    }
    for (NavMeshSettings* s : o->getComponents<NavMeshSettings>()) {
      s->builtInto = stamp;
      if (!s->enabled()) continue;
      // The first enabled settings in object order win; later ones are stamped as seen but change
      // nothing.
      if (haveSettings) {
        log::warning("NavMeshSettings on \"{}\": the scene already has settings, this one is ignored", o->name());
        continue;
      }
      haveSettings = true;
      settings = s->resolved(defaultSettings_);
    }
  }
}

// ---- building -----------------------------------------------------------------

void NavMeshWorld::setDefaultSettings(const NavMeshBuildSettings& s) {
  defaultSettings_ = validNavMeshSettings(s, NavMeshBuildSettings{}, "NavMeshWorld default settings");
  markDirty();
}

void NavMeshWorld::setExtraInput(NavMeshInput input) {
  extra_ = std::move(input);
  // Sets the flag directly because markDirty() ignores calls during a scene teardown, and input
  // handed over at that time still has to reach the next build.
  dirty_ = true;
}

void NavMeshWorld::markDirty() {
  // Components destroyed with their scene would otherwise ask for a rebuild of a mesh that is
  // going away. Calls during a build are dropped too, as build() clears the flag at its end
  // anyway.
  if (unloading_ || building_) return;
  dirty_ = true;
}

bool NavMeshWorld::ensureBuilt() {
  // The building_ test keeps a query made during a build from starting a second one inside it. A
  // failed build also clears dirty_, so it is not retried on each query but only after the input
  // changes.
  if (dirty_ && !building_) build();
  return hasNavMesh();
}

bool NavMeshWorld::hasNavMesh() const { return detour_->mesh != nullptr; }

// Gathers the input, makes the mesh, gives it a query object, maps each link to its polygons and
// then publishes settings, links and counters. The old mesh is replaced even when the new one
// fails, so a failure leaves no mesh rather than a stale one.
bool NavMeshWorld::build() {
  building_ = true;
  NavMeshInput input;
  NavMeshBuildSettings settings = defaultSettings_;
  collectScene(input, settings);
  input.append(extra_);

  NavBuildStats st;
  std::string error;
  DetourMeshPtr mesh = buildDetourMesh(input, settings, st, error);
  NavDetour& d = *detour_;
  // The query keeps a raw pointer to its mesh, so it has to go before the old mesh is released.
  d.query.reset();
  d.linkPolys.assign(input.links.size(), {});
  d.mesh = std::move(mesh);
  if (d.mesh) {
    d.query.reset(dtAllocNavMeshQuery());
    if (!d.query || dtStatusFailed(d.query->init(d.mesh.get(), NavDetour::kMaxNodes))) {
      error = "could not create the query";
      d.query.reset();
      // Without a query the mesh is dropped as well, so that hasNavMesh() also implies a usable
      // query.
      d.mesh.reset();
    }
  }
  if (d.mesh) {
    const dtNavMesh& m = *d.mesh;
    // Finds the off-mesh polygons of each link, which setLinkEnabled() needs later. userId is used
    // as the index into input.links, and one link can own several connections. A polygon reference
    // is the tile's base reference with the polygon index in its low bits.
    for (int i = 0; i < m.getMaxTiles(); ++i) {
      const dtMeshTile* tile = m.getTile(i);
      if (!tile || !tile->header) continue;
      dtPolyRef base = m.getPolyRefBase(tile);
      for (int k = 0; k < tile->header->offMeshConCount; ++k) {
        const dtOffMeshConnection& con = tile->offMeshCons[k];
        if (con.userId < d.linkPolys.size()) d.linkPolys[con.userId].push_back(base | dtPolyRef(con.poly));
      }
    }
  }
  builtSettings_ = settings;
  // Half extents of the box used to find a polygon near a point. They grow with the agent but keep
  // a minimum: radius 0.8 gives 1.6 m sideways, radius 0.3 still gives 1 m.
  d.extents[0] = d.extents[2] = std::max(1.0f, settings.agentRadius * 2);
  d.extents[1] = std::max(2.0f, settings.agentHeight);
  // The order is kept, so builtLinks_[i] and linkPolys[i] describe the same link from here on.
  builtLinks_ = std::move(input.links);
  stats_.tiles = d.mesh ? st.tiles : 0;
  stats_.polygons = d.mesh ? st.polygons : 0;
  stats_.milliseconds = st.milliseconds;
  // Raised after a failed build too, because polygon references into the old mesh are invalid
  // either way. This also makes generation_ equal to the stamps written by collectScene().
  ++generation_;
  ++flagsVersion_;
  dirty_ = false;
  building_ = false;

  if (!error.empty()) {
    log::error("Navigation mesh build failed: {}", error);
    return false;
  }
  // Having no mesh and no error text is not reported as a failure.
  if (!d.mesh) return false;
  for (size_t i = 0; i < builtLinks_.size(); ++i)
    if (d.linkPolys[i].empty())
      log::warning("NavLink on \"{}\": no navigation mesh near its ends, it links nothing",
                   builtLinks_[i].owner ? builtLinks_[i].owner->name() : std::string("(code)"));
  log::info("Navigation mesh built: {} polygons in {} tiles, {} links", stats_.polygons, stats_.tiles,
            int(builtLinks_.size()));
  return true;
}

void NavMeshWorld::sceneBuilt(const std::vector<SceneObject*>& /*roots*/) {
  // Cleared before building so that markDirty() works again for the new scene's components. The
  // build itself runs whether or not dirty_ is set.
  unloading_ = false;
  build();
}

void NavMeshWorld::sceneUnloading() { unloading_ = true; }

void NavMeshWorld::sceneLoaded() { unloading_ = false; }

// ---- queries --------------------------------------------------------------------

void NavMeshWorld::setAreaCost(int area, float cost) {
  // Written as !(cost >= 1) so that NaN is refused as well. Detour's search estimates the
  // remaining way from the straight distance, and costs below 1 would make that estimate too high
  // and the found paths worse.
  if (area < 0 || area >= navarea::kCount || !(cost >= 1) || !std::isfinite(cost)) {
    log::error("Navigation area cost {} for area {} refused (areas 0..{}, cost >= 1)", cost, area, navarea::kCount - 1);
    return;
  }
  detour_->filter.setAreaCost(area, cost);
}

float NavMeshWorld::areaCost(int area) const {
  if (area < 0 || area >= navarea::kCount) return 1;
  return detour_->filter.getAreaCost(area);
}

namespace {
// Keeps the polygon point truly nearest to a query point among those the
// box search finds.
class NearestCollector : public dtPolyQuery {
 public:
  // Holds only a reference and a pointer, so the query and the point must outlive the collector.
  NearestCollector(const dtNavMeshQuery& q, const float* p) : q_(q), p_(p) {}
  void process(const dtMeshTile* /*tile*/, dtPoly** /*polys*/, dtPolyRef* refs, int count) override {
    // Detour may hand over the polygons in several batches, so the best one is kept in members
    // across calls. Squared distances are enough for comparing and spare a root per polygon.
    for (int i = 0; i < count; ++i) {
      float pt[3];
      bool over = false;
      if (dtStatusFailed(q_.closestPointOnPoly(refs[i], p_, pt, &over))) continue;
      float d = dtVdistSqr(p_, pt);
      if (d < bestSqr) {
        bestSqr = d;
        best = refs[i];
        dtVcopy(point, pt);
      }
    }
  }
  dtPolyRef best = 0;
  float bestSqr = FLT_MAX;
  float point[3] = {0, 0, 0};

 private:
  const dtNavMeshQuery& q_;
  const float* p_;
};
}  // namespace

// Collects the polygons that touch a box around `source`, keeps the nearest surface point and then
// applies the real distance limit. `hit` is reset first, so after a false return it holds the
// defaults.
bool NavMeshWorld::samplePosition(Vec3 source, float maxDistance, uint32_t areaMask, NavHit& hit) {
  hit = NavHit{};
  if (!ensureBuilt() || !finite(source) || !(maxDistance > 0)) return false;
  NavDetour& d = *detour_;
  // An infinite range means anywhere; 1e6 m stands in for it so that the box given to Detour has
  // finite bounds.
  float r = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  const float half[3] = {r, r, r};
  NearestCollector nearest(*d.query, toDt(source));
  d.query->queryPolygons(toDt(source), half, d.filterFor(areaMask), &nearest);
  // The box reaches further at its corners than the sphere that was asked for. With r = 2, a point
  // offset by 1.5 in x and z is inside the box, but its squared distance 4.5 exceeds 4, so it is
  // refused.
  if (!nearest.best || nearest.bestSqr > r * r) return false;
  unsigned char area = 0;
  d.mesh->getPolyArea(nearest.best, &area);
  hit.hit = true;
  hit.position = fromDt(nearest.point);
  hit.distance = std::sqrt(nearest.bestSqr);
  hit.area = area;
  hit.mask = navAreaBit(area);
  return true;
}

// Snaps both ends to polygons, searches a polygon corridor between them and pulls it tight into
// corners. Each early return leaves the status Invalid and the corners empty. The corridor and
// corner buffers in NavDetour are scratch space that the next query overwrites.
NavPathStatus NavMeshWorld::calculatePath(Vec3 from, Vec3 to, uint32_t areaMask, NavPath& path) {
  path.status = NavPathStatus::Invalid;
  path.corners.clear();
  if (!ensureBuilt() || !finite(from) || !finite(to)) return path.status;
  NavDetour& d = *detour_;
  const dtQueryFilter* f = d.filterFor(areaMask);
  float start[3], end[3];
  dtPolyRef startRef = d.nearest(toDt(from), f, start);
  dtPolyRef endRef = d.nearest(toDt(to), f, end);
  if (!startRef || !endRef) return path.status;
  int npath = 0;
  dtStatus st = d.query->findPath(startRef, endRef, start, end, f, d.path, &npath, NavDetour::kMaxPath);
  if (dtStatusFailed(st) || npath == 0) return path.status;
  // The second test also catches a corridor cut off at kMaxPath polygons, whose last polygon is
  // not the destination's.
  bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || d.path[npath - 1] != endRef;
  // Moves the end onto the last polygon reached; otherwise the corner search would aim at a point
  // outside the corridor.
  if (partial) d.query->closestPointOnPoly(d.path[npath - 1], end, end, nullptr);
  int ncorners = 0;
  d.query->findStraightPath(start, end, d.path, npath, d.straight, d.straightFlags, nullptr, &ncorners,
                            NavDetour::kMaxPath);
  path.corners.resize(size_t(ncorners));
  for (int i = 0; i < ncorners; ++i) path.corners[size_t(i)] = fromDt(&d.straight[i * 3]);
  path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  return path.status;
}

namespace {
// Detour takes a plain function pointer for random numbers, with no room for context, so
// randomPoint() passes the runtime's source through this variable and clears it when done.
thread_local Random* tRandom = nullptr;
float randomUnit() {
  // [0, 1): Detour indexes with it.
  float v = tRandom ? tRandom->value() : 0.5f;
  // A draw of exactly 1 becomes the largest float below 1.
  return v >= 1.0f ? 0.99999994f : v;
}
}  // namespace

// Snaps the centre to the mesh, lets Detour draw points around it and keeps the first one inside
// the circle. False means there was no mesh, bad input or no start polygon; once a start is found,
// the fallbacks below provide a point.
bool NavMeshWorld::randomPoint(Vec3 center, float radius, uint32_t areaMask, Vec3& out) {
  if (!ensureBuilt() || !finite(center) || !(radius > 0) || !std::isfinite(radius)) return false;
  NavDetour& d = *detour_;
  const dtQueryFilter* f = d.filterFor(areaMask);
  NavHit near;
  if (!samplePosition(center, radius, areaMask, near)) return false;
  dtPolyRef startRef = 0;
  float startPt[3];
  const float half[3] = {0.05f, 0.05f, 0.05f};
  // NavHit carries no polygon reference, so a 5 cm box around the sampled point looks its polygon
  // up again.
  d.query->findNearestPoly(toDt(near.position), half, f, &startRef, startPt);
  if (!startRef) return false;
  tRandom = &runtime_.random();
  // Detour draws from whole polygons touching the circle; keep a point that
  // is really inside it.
  bool found = false;
  for (int attempt = 0; attempt < 8 && !found; ++attempt) {
    dtPolyRef ref = 0;
    float pt[3];
    if (dtStatusFailed(d.query->findRandomPointAroundCircle(startRef, startPt, radius, f, randomUnit, &ref, pt)) ||
        !ref)
      break;
    // Only x and z count, so a point on a slope or another floor is accepted by its horizontal
    // distance.
    float dx = pt[0] - center.x, dz = pt[2] - center.z;
    if (dx * dx + dz * dz <= radius * radius) {
      out = fromDt(pt);
      found = true;
    }
  }
  if (!found) {
    // Reached when the draws failed or all missed the circle, as can happen with large polygons
    // and a small radius. A random spot is snapped to the mesh instead, and if that finds nothing
    // the sampled centre is used.
    Vec2 c = runtime_.random().insideUnitCircle();
    NavHit h;
    if (samplePosition(center + Vec3{c.x * radius, 0, c.y * radius}, radius, areaMask, h)) {
      out = h.position;
      found = true;
    } else {
      out = near.position;
      found = true;
    }
  }
  tRandom = nullptr;
  return found;
}

// True means blocked. False covers a clear way as well as a missing mesh, non-finite points and a
// failed query, so callers cannot tell these apart by the result.
bool NavMeshWorld::raycast(Vec3 from, Vec3 to, uint32_t areaMask, NavHit& hit) {
  hit = NavHit{};
  if (!ensureBuilt() || !finite(from) || !finite(to)) return false;
  NavDetour& d = *detour_;
  const dtQueryFilter* f = d.filterFor(areaMask);
  float start[3];
  dtPolyRef startRef = d.nearest(toDt(from), f, start);
  if (!startRef) {
    hit.hit = true;  // starting off the mesh is blocked at once
    hit.position = from;
    hit.distance = 0;
    return true;
  }
  float t = 0, normal[3];
  int npath = 0;
  if (dtStatusFailed(d.query->raycast(startRef, start, toDt(to), f, &t, normal, d.path, &npath, NavDetour::kMaxPath)))
    return false;
  // Detour reports FLT_MAX when the ray reaches its end without meeting an edge.
  if (t == FLT_MAX) return false;
  // t is the fraction of the way from the snapped start: from x = 0 to x = 8 with t = 0.25, the
  // hit is at x = 2. Detour walks the ray in the horizontal plane, so the interpolated y can be
  // off the surface and is replaced by the height of the last polygon.
  Vec3 p = Vec3::lerpUnclamped(fromDt(start), to, t);
  if (npath > 0) d.query->getPolyHeight(d.path[npath - 1], toDt(p), &p.y);
  unsigned char area = 0;
  if (npath > 0) d.mesh->getPolyArea(d.path[npath - 1], &area);
  hit.hit = true;
  hit.position = p;
  // Measured from the caller's point, not from the snapped start.
  hit.distance = Vec3::distance(from, p);
  hit.area = area;
  hit.mask = navAreaBit(area);
  return true;
}

// ---- links ----------------------------------------------------------------------

void NavMeshWorld::setLinkEnabled(const NavLink* link, bool enabled) {
  if (!link || !detour_->mesh) return;
  for (size_t i = 0; i < builtLinks_.size(); ++i) {
    // The scan goes on after a match, so each entry that refers to this link is switched. Entries
    // already in the wanted state are skipped and do not raise flagsVersion_.
    if (builtLinks_[i].link.get() != link || builtLinks_[i].enabled == enabled) continue;
    builtLinks_[i].enabled = enabled;
    // Query filters accept a polygon only if its flags share a bit with their mask, so flags of 0
    // close the crossing for every mask, while the area's bit opens it again.
    unsigned short flags = enabled ? static_cast<unsigned short>(navAreaBit(builtLinks_[i].area)) : 0;
    for (dtPolyRef ref : detour_->linkPolys[i]) detour_->mesh->setPolyFlags(ref, flags);
    ++flagsVersion_;
  }
}

// ---- agents ---------------------------------------------------------------------

void NavMeshWorld::addAgent(NavAgent* agent) {
  if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.emplace_back(agent);
  // Forces a new grid at the next neighbours() call, even within the same frame.
  gridFrame_ = -1;
}

void NavMeshWorld::removeAgent(NavAgent* agent) {
  // Sweeps out references to agents that no longer exist along with the one named.
  std::erase_if(agents_, [agent](const Ref<NavAgent>& r) { return !r || r.get() == agent; });
  gridFrame_ = -1;
}

namespace {
// The casts through uint32_t keep a negative z from filling the upper half with sign bits: cell
// (1, -1) becomes 0x00000001FFFFFFFF.
uint64_t cellKey(int x, int z) { return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(z)); }
// Multiplying mixes the key's low bits into the higher ones taken here, so that adjacent cells do
// not crowd into adjacent slots.
size_t cellSlot(uint64_t cell, size_t mask) { return size_t((cell * 0x9E3779B97F4A7C15ull) >> 32) & mask; }
}  // namespace

// Takes one snapshot of the placed agents per frame, sorts it by cell and indexes the runs. Later
// calls in the same frame return at once, so agents that have already moved are still seen at
// their earlier positions.
void NavMeshWorld::refreshGrid() {
  if (gridFrame_ == runtime_.frame()) return;
  gridFrame_ = runtime_.frame();
  grid_.clear();
  float maxRadius = 0.5f;
  for (const Ref<NavAgent>& r : agents_) {
    const NavAgent* a = r.get();
    if (!a || !a->isOnNavMesh()) continue;
    maxRadius = std::max(maxRadius, a->radius);
    // The cell stays 0 for now, as its size depends on the largest radius, known only after this
    // loop.
    grid_.push_back({0, {a->nextPosition(), a->velocity(), a->radius, a}});
  }
  gridCell_ = maxRadius * 4;
  // floor rather than a plain cast, which would merge the cells on both sides of zero: with 2 m
  // cells, x = -0.5 belongs to cell -1, not 0.
  for (GridEntry& e : grid_)
    e.cell = cellKey(int(std::floor(e.n.position.x / gridCell_)), int(std::floor(e.n.position.z / gridCell_)));
  // Sorting puts the agents of one cell next to each other, so a begin and an end describe them
  // all.
  std::sort(grid_.begin(), grid_.end(), [](const GridEntry& a, const GridEntry& b) { return a.cell < b.cell; });

  // At least twice as many slots as agents, in a power of two so that a mask can replace the
  // modulo: 10 agents get 32 slots. The table is never full, so there is an empty slot to end each
  // probe in findCell().
  size_t capacity = 16;
  while (capacity < grid_.size() * 2) capacity <<= 1;
  cellIndex_.assign(capacity, CellRun{0, 0, 0});
  const size_t mask = capacity - 1;
  for (size_t i = 0; i < grid_.size();) {
    size_t j = i + 1;
    while (j < grid_.size() && grid_[j].cell == grid_[i].cell) ++j;
    size_t slot = cellSlot(grid_[i].cell, mask);
    while (cellIndex_[slot].end != 0) slot = (slot + 1) & mask;
    // The end of a run is at least 1, which leaves 0 free to mark an empty slot.
    cellIndex_[slot] = {grid_[i].cell, uint32_t(i), uint32_t(j)};
    i = j;
  }
}

// Probes in the same sequence as the insertion in refreshGrid(), so an empty slot proves the cell
// holds no agent. refreshGrid() must have run first: with an empty table the mask would be
// meaningless.
const NavMeshWorld::CellRun* NavMeshWorld::findCell(uint64_t cell) const {
  const size_t mask = cellIndex_.size() - 1;
  for (size_t slot = cellSlot(cell, mask);; slot = (slot + 1) & mask) {
    const CellRun& r = cellIndex_[slot];
    if (r.end == 0) return nullptr;
    if (r.cell == cell) return &r;
  }
}

void NavMeshWorld::neighbours(const NavAgent* self, Vec3 p, float range, std::vector<Neighbour>& out) {
  out.clear();
  refreshGrid();
  int cx = int(std::floor(p.x / gridCell_)), cz = int(std::floor(p.z / gridCell_));
  // Enough cells to cover the range on each side: range 5 with 2 m cells gives 3, a block of 7 by
  // 7 cells.
  int reach = std::max(1, int(std::ceil(range / gridCell_)));
  for (int x = cx - reach; x <= cx + reach; ++x)
    for (int z = cz - reach; z <= cz + reach; ++z) {
      const CellRun* run = findCell(cellKey(x, z));
      if (!run) continue;
      for (uint32_t k = run->begin; k < run->end; ++k) {
        const Neighbour& n = grid_[k].n;
        if (n.agent == self) continue;
        // The cells only preselect; this is the exact test. Height is ignored, so agents above or
        // below also count.
        float dx = n.position.x - p.x, dz = n.position.z - p.z;
        if (dx * dx + dz * dz <= range * range) out.push_back(n);
      }
    }
}

// ---- debug ----------------------------------------------------------------------

NavDebugData NavMeshWorld::debugData() const {
  NavDebugData out;
  const NavDetour& d = *detour_;
  if (d.mesh) {
    const dtNavMesh& m = *d.mesh;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
      const dtMeshTile* tile = m.getTile(i);
      if (!tile || !tile->header) continue;
      for (int p = 0; p < tile->header->polyCount; ++p) {
        const dtPoly& poly = tile->polys[p];
        // Link crossings have no surface to draw; they are listed from builtLinks_ below.
        if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
        const dtPolyDetail& pd = tile->detailMeshes[p];
        for (int t = 0; t < pd.triCount; ++t) {
          // Detail triangles take four bytes each: three vertex indices and one byte of edge
          // flags.
          const unsigned char* tri = &tile->detailTris[(pd.triBase + unsigned(t)) * 4];
          for (int k = 0; k < 3; ++k) {
            // Indices below vertCount mean the polygon's own corners, higher ones the extra detail
            // vertices. In a polygon with 4 corners, index 6 is detail vertex vertBase + 2.
            const float* v = tri[k] < poly.vertCount
                                 ? &tile->verts[poly.verts[tri[k]] * 3]
                                 : &tile->detailVerts[(pd.vertBase + unsigned(tri[k] - poly.vertCount)) * 3];
            out.triangles.push_back(fromDt(v));
          }
          out.triangleAreas.push_back(poly.getArea());
        }
      }
    }
  }
  // The enabled state is current, since setLinkEnabled() updates these entries too.
  for (const NavLinkInput& l : builtLinks_) out.links.push_back({l.start, l.end, l.area, l.bidirectional, l.enabled});
  for (const Ref<NavAgent>& r : agents_) {
    const NavAgent* a = r.get();
    if (!a) continue;
    NavDebugData::AgentPath p;
    p.agent = &a->object();
    p.position = a->nextPosition();
    p.corners = a->pathCorners();
    p.onLink = a->isOnOffMeshLink();
    out.agentPaths.push_back(std::move(p));
  }
  return out;
}

}  // namespace eng
