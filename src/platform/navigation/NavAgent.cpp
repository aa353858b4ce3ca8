// The agent: placement on the mesh, planning into a dtPathCorridor, the
// per-frame step (steering with braking and separation, or a link crossing)
// and writing the transform.
//
// Sections: state / placement and planning / path queries / links / step.
#include "platform/navigation/NavAgent.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <climits>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/navigation/NavMeshDetour.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace eng {

// Walks one object over the navigation mesh by advancing a Detour corridor each step and copying
// the result to the transform. step() drives it: it checks the settings, gets the agent onto the
// current mesh, replans when the path is stale, runs either stepLink or stepSteering, and ends in
// writeTransform. Working state that outlives a step sits in State, next to the public settings.
// place must succeed before plan can find a path, because plan starts from the corridor's polygon;
// place in turn cuts the corridor back to one polygon, so its callers plan again when a
// destination is set.
ENG_COMPONENT(NavAgent) {
  t.field("speed", &NavAgent::speed, "top speed, also on links [m/s, 0..1000]").range(0, 1000)
      .field("angularSpeed", &NavAgent::angularSpeed, "turn rate [deg/s, 0..100000]").range(0, 100000)
      .field("acceleration", &NavAgent::acceleration, "speeding up and braking [m/s2, 0.001..100000]")
      .range(0.001, 100000)
      .field("stoppingDistance", &NavAgent::stoppingDistance, "stops this far before the destination [m, 0..1000]")
      .range(0, 1000)
      .field("radius", &NavAgent::radius, "placement and separation radius [m, 0.01..50]")
      .range(0.01, 50)
      .field("height", &NavAgent::height, "placement height [m, 0.01..100]").range(0.01, 100)
      .field("autoTraverseOffMeshLink", &NavAgent::autoTraverseOffMeshLink, "cross links on arrival")
      .field("areaMask", &NavAgent::areaMask, "areas walked and linked, bit = 1 << area")
      .field("updatePosition", &NavAgent::updatePosition, "the agent moves the transform")
      .field("updateRotation", &NavAgent::updateRotation, "the agent turns the transform")
      .field("isStopped", &NavAgent::isStopped, "holds the agent where it is")
      .op("SetDestination", &NavAgent::SetDestination)
      .op("ResetPath", &NavAgent::ResetPath)
      .op("Warp", &NavAgent::Warp)
      .op("SetStopped", &NavAgent::SetStopped)
      .op("CompleteOffMeshLink", &NavAgent::CompleteOffMeshLink)
      .executionOrder(100);  // after the game's updates: destinations set there count this frame
}

// ---- state ---------------------------------------------------------------------

namespace {
// Also the limit given to findPath: a route needing more polygons is cut short, does not end on
// the wanted polygon and so counts as Partial.
constexpr int kMaxPath = 512;           // polygons in an agent's corridor
constexpr int kCorners = 4;             // corners looked ahead for steering and braking
constexpr float kArrived = 1e-3f;       // closer than this to the end is there [m]
constexpr float kMovedOutside = 1e-3f;  // transform moves beyond this were made by others [m]

float horizontalDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec3 horizontal(Vec3 v) { return {v.x, 0, v.z}; }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

// Invariant: hasPath implies hasDestination, but not the reverse, since a failed plan keeps the
// request.
struct NavAgent::State {
  // Stands at `position`, except on a link, when it is already at the link's far end.
  dtPathCorridor corridor;
  bool placed = false;
  bool warnedOff = false;
  uint64_t generation = 0;    // mesh the agent was placed on (or tried)
  uint64_t flagsVersion = 0;  // link switches seen by the current plan
  uint32_t plannedMask = 0;
  Vec3 position;  // on the mesh
  Vec3 written;   // the transform's position after our last write
  // Where place last tried, successful or not; step compares it with the transform to decide when
  // another try is worthwhile.
  Vec3 attemptedAt;
  bool hasDestination = false;
  // The target as the caller gave it, not projected, so that each replan projects it afresh on the
  // current mesh.
  Vec3 requested;
  bool hasPath = false;
  NavPathStatus status = NavPathStatus::Invalid;
  // `steer` is the velocity carried from step to step under the acceleration limit; `desired` is
  // this step's goal for it; `velocity` is what gets reported.
  Vec3 velocity, desired, steer;

  // Waiting turns into Crossing, never back; None is restored on leaving the link, on placement
  // and on dropping the path.
  enum class Link { None, Waiting, Crossing } link = Link::None;
  Vec3 linkStart, linkEnd;
  float linkDone = 0;  // metres crossed
  dtPolyRef linkRef = 0;
  // An index into the world's list of links; UINT_MAX means none and fails the bounds check in
  // currentLinkData.
  unsigned linkIndex = UINT_MAX;

  // Filled by stepSteering; kept here so its storage can be reused between steps.
  std::vector<NavMeshWorld::Neighbour> near;

  // The corridor needs its polygon buffer allocated before the first reset in place.
  State() { corridor.init(kMaxPath); }
};

NavAgent::NavAgent() : s_(std::make_unique<State>()) {}
// Defaulted here, where State is complete, because the unique_ptr has to destroy it.
NavAgent::~NavAgent() = default;

NavMeshWorld& NavAgent::world() const { return runtime().module<NavMeshWorld>(); }

// ---- placement and planning ---------------------------------------------------------

bool NavAgent::place(Vec3 position, bool warnWhenOff) {
  // Everything that describes motion is cleared first, so a failed try leaves the agent off the
  // mesh and at rest. The destination and hasPath are left alone; replanning is up to the caller.
  State& s = *s_;
  NavMeshWorld& w = world();
  w.ensureBuilt();
  s.placed = false;
  s.link = State::Link::None;
  s.steer = s.desired = s.velocity = Vec3::zero();
  // Recorded even when the try fails; otherwise step would see a new mesh every frame and search
  // again each time.
  s.generation = w.generation();
  s.flagsVersion = w.flagsVersion();
  s.attemptedAt = position;
  // With the default height 2 and radius 0.5 this is max(2, 1) = 2 m.
  const float reach = std::max(height, radius * 2);
  NavHit hit;
  dtPolyRef ref = 0;
  float pt[3];
  if (finite(position) && w.samplePosition(position, reach, areaMask, hit)) {
    NavDetour& d = w.detour();
    // samplePosition has already put the point on the mesh, so a box of a few centimetres is
    // enough to find the polygon under it.
    const float half[3] = {0.05f, 0.1f, 0.05f};
    d.query->findNearestPoly(toDt(hit.position), half, d.filterFor(areaMask), &ref, pt);
  }
  if (!ref) {
    // One warning per spell off the mesh: warnedOff is cleared only by a successful placement.
    if (warnWhenOff && !s.warnedOff) {
      s.warnedOff = true;
      if (!w.hasNavMesh())
        log::warning("NavAgent on \"{}\": there is no navigation mesh to stand on", object().name());
      else
        log::warning("NavAgent on \"{}\": no navigation mesh within {} m of {}", object().name(), reach, position);
    }
    return false;
  }
  s.warnedOff = false;
  s.placed = true;
  s.corridor.reset(ref, pt);
  s.position = fromDt(pt);
  if (updatePosition) {
    object().setPosition(s.position);
    // Reads back what the object reports, so that step does not take a difference introduced by
    // setPosition for an outside move.
    s.written = object().position();
  }
  return true;
}

bool NavAgent::plan() {
  // Works from a clean slate: on any failure there is no path and the status is Invalid, but the
  // destination stays, so a later placement can plan to it again.
  State& s = *s_;
  s.hasPath = false;
  s.status = NavPathStatus::Invalid;
  if (!s.placed || !s.hasDestination) return false;
  NavMeshWorld& w = world();
  NavDetour& d = w.detour();
  const dtQueryFilter* f = d.filterFor(areaMask);
  // The mask and link switches this plan was made under; step replans once either differs.
  s.plannedMask = areaMask;
  s.flagsVersion = w.flagsVersion();
  // The path starts where the corridor is: at the agent, or past the link
  // it is on.
  const float* startPos = s.corridor.getPos();
  dtPolyRef startRef = s.corridor.getFirstPoly();
  // Drops the old route but keeps the standing point, so a failed plan leaves a valid one-polygon
  // corridor.
  s.corridor.reset(startRef, startPos);
  // The destination as projected on the mesh: near first (the usual case,
  // cheap), then up to 20 m away (a target on a roof or inside a wall), which
  // can only be approached: such a path is partial.
  NavHit target;
  bool offMesh = false;
  if (!w.samplePosition(s.requested, std::max(2.0f, height), areaMask, target)) {
    if (!w.samplePosition(s.requested, 20.0f, areaMask, target)) return false;
    offMesh = true;
  }
  dtPolyRef endRef = 0;
  float end[3];
  const float half[3] = {0.05f, 0.1f, 0.05f};
  d.query->findNearestPoly(toDt(target.position), half, f, &endRef, end);
  if (!endRef || !startRef) return false;
  int n = 0;
  dtStatus st = d.query->findPath(startRef, endRef, s.corridor.getPos(), end, f, d.path, &n, kMaxPath);
  if (dtStatusFailed(st) || n == 0) return false;
  // findPath can succeed without reaching the goal, ending on the nearest polygon it got to. The
  // end point then has to be moved onto that polygon, or the corridor's target would lie outside
  // its last polygon.
  bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || d.path[n - 1] != endRef;
  if (partial) d.query->closestPointOnPoly(d.path[n - 1], end, end, nullptr);
  // Kept apart from the test above: with height 2, a target 5 m over the floor may be routed to
  // its projection in full, yet it is still reported as Partial.
  partial = partial || offMesh;
  s.corridor.setCorridor(end, d.path, n);
  s.hasPath = true;
  s.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  return true;
}

bool NavAgent::setDestination(Vec3 target) {
  if (!finite(target)) {
    log::error("NavAgent on \"{}\": destination {} is not a point, ignored", object().name(), target);
    return false;
  }
  State& s = *s_;
  if (!isActiveAndEnabled()) {
    log::warning("NavAgent on \"{}\": SetDestination on a disabled agent is ignored", object().name());
    return false;
  }
  NavMeshWorld& w = world();
  w.ensureBuilt();
  // An agent already placed is put on the new mesh from its own position; one that is off the mesh
  // tries from its transform.
  if (s.generation != w.generation() || !s.placed) place(s.placed ? s.position : object().position(), true);
  if (!s.placed) return false;
  s.requested = target;
  s.hasDestination = true;
  return plan();
}

Vec3 NavAgent::destination() const {
  const State& s = *s_;
  if (s.hasPath) return fromDt(s.corridor.getTarget());
  if (s.hasDestination) return s.requested;
  return s.placed ? s.position : object().position();
}

void NavAgent::resetPath() {
  State& s = *s_;
  s.hasPath = false;
  s.hasDestination = false;
  s.status = NavPathStatus::Invalid;
  // Only the route goes. A link crossing in progress continues, and the corridor keeps its polygon
  // so that a later plan has a start.
  if (s.placed) s.corridor.reset(s.corridor.getFirstPoly(), s.corridor.getPos());
}

// Ending a link here leaves `position` possibly halfway along it while the corridor is at the far
// end. Callers must therefore place the agent again or mark it as not placed, as warp and
// onDisable do.
void NavAgent::dropPath() {
  resetPath();
  State& s = *s_;
  s.link = State::Link::None;
  s.steer = s.desired = s.velocity = Vec3::zero();
}

bool NavAgent::warp(Vec3 position) {
  if (!isActiveAndEnabled()) {
    log::warning("NavAgent on \"{}\": Warp on a disabled agent is ignored", object().name());
    return false;
  }
  dropPath();
  return place(position, true);
}

bool NavAgent::hasPath() const { return s_->hasPath; }
NavPathStatus NavAgent::pathStatus() const { return s_->status; }
bool NavAgent::isOnNavMesh() const { return s_->placed && isActiveAndEnabled(); }
Vec3 NavAgent::velocity() const { return s_->velocity; }
Vec3 NavAgent::desiredVelocity() const { return s_->desired; }
Vec3 NavAgent::nextPosition() const { return s_->placed ? s_->position : object().position(); }

// ---- path queries ----------------------------------------------------------------

std::vector<Vec3> NavAgent::pathCorners() const {
  const State& s = *s_;
  std::vector<Vec3> out;
  if (!s.hasPath || !s.placed) return out;
  NavDetour& d = world().detour();
  out.push_back(s.position);
  // On a link the corridor's route begins at the far end, so the rest of the link is added by hand
  // and the straight path starts from there.
  const float* from = s.link == State::Link::None ? toDt(s.position) : toDt(s.linkEnd);
  if (s.link != State::Link::None) out.push_back(s.linkEnd);
  int n = 0;
  d.query->findStraightPath(from, s.corridor.getTarget(), s.corridor.getPath(), s.corridor.getPathCount(), d.straight,
                            d.straightFlags, nullptr, &n, NavDetour::kMaxPath);
  for (int i = 0; i < n; ++i) {
    Vec3 c = fromDt(&d.straight[i * 3]);
    // The straight path repeats its own start, which is already in the list; this drops it along
    // with other coincident corners.
    if (Vec3::distance(c, out.back()) > 1e-4f) out.push_back(c);
  }
  return out;
}

float NavAgent::remainingDistance() const {
  if (!s_->hasPath || !s_->placed) return mathf::kInfinity;
  std::vector<Vec3> corners = pathCorners();
  float d = 0;
  for (size_t i = 1; i < corners.size(); ++i) d += Vec3::distance(corners[i - 1], corners[i]);
  // Within the corridor's own arrival tolerance the agent is there.
  return d < 0.01f ? 0.0f : d;
}

// ---- links ---------------------------------------------------------------------

bool NavAgent::isOnOffMeshLink() const { return s_->link != State::Link::None; }

NavLinkData NavAgent::currentLinkData() const {
  const State& s = *s_;
  NavLinkData out;
  if (s.link == State::Link::None) return out;
  NavMeshWorld& w = world();
  out.valid = true;
  out.start = s.linkStart;
  out.end = s.linkEnd;
  unsigned char area = 0;
  if (w.detour().mesh && dtStatusSucceed(w.detour().mesh->getPolyArea(s.linkRef, &area))) out.area = area;
  // The index comes from the connection's userId, so it is checked against the list before use;
  // without a match the owner fields keep their defaults.
  if (s.linkIndex < w.links().size()) {
    const NavLinkInput& l = w.links()[s.linkIndex];
    out.bidirectional = l.bidirectional;
    out.owner = l.owner;
    out.link = l.link;
  }
  return out;
}

void NavAgent::leaveLink(bool atEnd) {
  // The corridor was moved to the far end when the link was entered, so setting `position` to
  // linkEnd brings the two together again. Clearing `steer` makes the agent speed up from rest
  // after the link.
  State& s = *s_;
  if (atEnd) s.position = s.linkEnd;
  s.link = State::Link::None;
  s.linkRef = 0;
  s.linkIndex = UINT_MAX;
  s.steer = Vec3::zero();
}

void NavAgent::CompleteOffMeshLink() {
  State& s = *s_;
  if (s.link == State::Link::None) return;
  leaveLink(true);
  if (updatePosition) {
    object().setPosition(s.position);
    // Without this the next step would take the jump for an outside move and place the agent
    // again.
    s.written = object().position();
  }
}

void NavAgent::stepLink(float dt) {
  // Crosses at constant speed, without acceleration. A 3 m link at 3.5 m/s and 0.1 s steps
  // advances 0.35 m a step: 2.8 m after eight, and the ninth reaches 3.15 m and lands on the end.
  State& s = *s_;
  if (s.link == State::Link::Waiting && autoTraverseOffMeshLink) s.link = State::Link::Crossing;
  s.desired = Vec3::zero();
  if (s.link == State::Link::Waiting || isStopped || speed <= 0) return;
  const float length = Vec3::distance(s.linkStart, s.linkEnd);
  s.linkDone += speed * dt;
  s.desired = (s.linkEnd - s.linkStart).normalized() * speed;
  // Also catches a link of zero length, so the division below never has a zero divisor.
  if (s.linkDone >= length) {
    leaveLink(true);
    return;
  }
  s.position = Vec3::lerpUnclamped(s.linkStart, s.linkEnd, s.linkDone / length);
}

// ---- step ---------------------------------------------------------------------

void NavAgent::stepSteering(float dt) {
  // With no path, when stopped, or at zero speed, `desired` stays zero and the code still runs on
  // to the end, so `steer` fades at the acceleration limit instead of being cut off.
  State& s = *s_;
  NavMeshWorld& w = world();
  NavDetour& d = w.detour();
  const dtQueryFilter* f = d.filterFor(areaMask);
  Vec3 desired;
  bool brakeOnFirst = false;  // the first corner is where the agent must stop
  float stopAt = 0;
  Vec3 first;
  if (s.hasPath && !isStopped && speed > 0) {
    float cv[kCorners * 3];
    unsigned char cf[kCorners];
    dtPolyRef cp[kCorners];
    // Detour ends the list at a link, so a link can only be the last corner. The end flag appears
    // once the path's end is among these corners; until then there is no braking for it.
    int n = s.corridor.findCorners(cv, cf, cp, kCorners, d.query.get(), f);
    if (n == 0) {
      // At the end of the path (the corridor drops corners closer than 1 cm).
      s.steer = s.desired = Vec3::zero();
      return;
    }
    {
      first = fromDt(cv);
      const bool lastIsEnd = cf[n - 1] & DT_STRAIGHTPATH_END;
      const bool lastIsLink = cf[n - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION;
      // One step's travel, or 5 cm if that is more, so a fast agent cannot step past the start: at
      // 3.5 m/s and 0.02 s it is 0.07 m.
      if (n == 1 && lastIsLink && horizontalDistance(s.position, first) <= std::max(speed * dt, 0.05f)) {
        // At the start of a link: get on it.
        dtPolyRef refs[2];
        float sp[3], ep[3];
        // On success this moves the corridor to the link's far end; from here until leaveLink,
        // `position` is tracked separately along the link.
        if (!s.corridor.moveOverOffmeshConnection(cp[0], refs, sp, ep, d.query.get())) {
          plan();
          return;
        }
        s.link = autoTraverseOffMeshLink ? State::Link::Crossing : State::Link::Waiting;
        s.linkStart = fromDt(sp);
        s.linkEnd = fromDt(ep);
        s.linkDone = 0;
        s.linkRef = cp[0];
        const dtOffMeshConnection* con = d.mesh->getOffMeshConnectionByRef(cp[0]);
        s.linkIndex = con ? con->userId : UINT_MAX;
        s.position = s.linkStart;
        s.steer = Vec3::zero();
        s.desired = Vec3::zero();
        return;
      }
      float along = Vec3::distance(s.position, first);
      for (int i = 1; i < n; ++i) along += Vec3::distance(fromDt(&cv[(i - 1) * 3]), fromDt(&cv[i * 3]));
      const bool brake = lastIsEnd || (lastIsLink && !autoTraverseOffMeshLink);
      // A hair inside the stopping distance, so that "remaining distance at
      // most the stopping distance" holds on arrival.
      stopAt = lastIsEnd ? std::max(0.0f, stoppingDistance - 0.01f) : 0;
      float wanted = speed;
      if (brake) {
        float left = along - stopAt;
        if (left <= kArrived) {
          // Arrived: braking brought it here slowly enough to stand at once.
          s.steer = s.desired = Vec3::zero();
          return;
        }
        // The highest speed from which `acceleration` can still stop in the distance left. At 8
        // m/s2, 1 m left allows 4 m/s, so the default 3.5 holds; 0.25 m left allows 2 m/s.
        wanted = std::min(speed, std::sqrt(2 * acceleration * left));
        brakeOnFirst = n == 1;
      }
      // Steering is flat; the corridor restores the height when it moves over the surface.
      desired = horizontal(first - s.position).normalized() * wanted;
    }
  }

  // Separation: moving agents ease away from those they overlap, and sidestep
  // those they are about to meet (closest approach within a second), to the
  // right when straight ahead, so that two meeting agents pass each other.
  if (desired.sqrMagnitude() > 1e-6f) {
    constexpr float kHorizon = 1.0f;  // [s]
    const float wanted = desired.magnitude();
    // Wide enough for both sides to close in during the horizon: at 3.5 m/s with radius 0.5 it is
    // 0.5 + 1 + 7 = 8.5 m.
    w.neighbours(this, s.position, radius + 1.0f + (wanted + speed) * kHorizon, s.near);
    Vec3 push;
    const Vec3 ahead = desired / wanted;
    const Vec3 right{ahead.z, 0, -ahead.x};
    for (const auto& nb : s.near) {
      const float reach = radius + nb.radius;
      const Vec3 rel = horizontal(nb.position - s.position);  // towards the other
      const float dist = rel.magnitude();
      if (dist < reach) {
        // Centres that coincide give no direction, so the agent's own left is used.
        Vec3 away = dist > 1e-4f ? rel / -dist : -right;
        push += away * ((reach - dist) / reach);
      }
      const Vec3 closing = desired - horizontal(nb.velocity);
      const float closingSqr = closing.sqrMagnitude();
      // Below 1 cm/s of relative speed there is no meeting to predict, and the division would blow
      // up.
      if (closingSqr < 1e-4f) continue;
      // Time until the two are closest; zero or less means they are already drawing apart.
      const float t = Vec3::dot(rel, closing) / closingSqr;
      if (t <= 0 || t > kHorizon) continue;
      const Vec3 miss = rel - closing * t;  // the other, relative, at the closest approach
      const float missDist = miss.magnitude();
      if (missDist >= reach) continue;
      Vec3 side = missDist > 1e-3f ? miss / -missDist : Vec3{closing.z, 0, -closing.x}.normalized();
      // Sooner and closer meetings push harder. With reach 1 m and a standing agent 2.1 m dead
      // ahead at 3.5 m/s, t is 0.6 and the weight 0.4, which the line after the loop turns into
      // 2.8 m/s sideways.
      push += side * ((1 - t / kHorizon) * (reach - missDist) / reach);
    }
    // Clamped to `wanted`, so avoidance bends the course but never exceeds the speed that braking
    // allows.
    if (push.sqrMagnitude() > 1e-8f) desired = Vec3::clampMagnitude(desired + push * (speed * 2), wanted);
  }
  s.desired = desired;
  s.steer = Vec3::moveTowards(s.steer, desired, acceleration * dt);

  if (!updatePosition) return;  // the transform leads; the agent only plans
  Vec3 move = s.steer * dt;
  if (move.sqrMagnitude() < 1e-12f) return;
  // Keeps the last step from overshooting the stop. With a stopping distance the corner itself is
  // not the place to stop, so it does not apply.
  if (brakeOnFirst && stopAt <= 0) {
    float toFirst = horizontalDistance(s.position, first);
    if (move.magnitude() >= toFirst) move = horizontal(first - s.position);
  }
  Vec3 target = s.position + move;
  if (s.corridor.movePosition(toDt(target), d.query.get(), f)) {
    s.position = fromDt(s.corridor.getPos());
  } else {
    // The corridor could not be moved from its polygon, so the agent is put on the mesh again
    // where it stands and the route is rebuilt.
    place(s.position, true);
    if (s.placed && s.hasDestination) plan();
  }
}

void NavAgent::writeTransform(Vec3 facing, float dt) {
  State& s = *s_;
  if (updatePosition) {
    object().setPosition(s.position);
    s.written = object().position();
  }
  Vec3 flat = horizontal(facing);
  if (updateRotation && angularSpeed > 0 && flat.sqrMagnitude() > 1e-4f) {
    // Yaw is measured from +z towards +x, hence x before z: facing (1, 0, 0) gives 90 degrees.
    // Pitch and roll are kept as they are.
    float target = std::atan2(flat.x, flat.z) * mathf::kRad2Deg;
    Vec3 e = object().eulerAngles();
    float yaw = mathf::moveTowardsAngle(e.y, target, angularSpeed * dt);
    object().setRotation(Quat::euler(e.x, yaw, e.z));
  }
}

void NavAgent::checkSettings() {
  // A bad value (from a scene or from code) is logged once, when it is seen,
  // and replaced by the default.
  auto fix = [&](float& v, float def, bool zeroAllowed, const char* name) {
    // Rejects NaN, infinities and negatives; the upper limits of the scene fields are not applied
    // here. Zero is refused where the steering needs a positive value: no acceleration would mean
    // a braking speed of zero.
    if (std::isfinite(v) && (v > 0 || (zeroAllowed && v == 0))) return;
    log::error("NavAgent on \"{}\": {} {} is out of range, using {}", object().name(), name, v, def);
    v = def;
  };
  fix(speed, 3.5f, true, "speed");
  fix(angularSpeed, 120, true, "angularSpeed");
  fix(acceleration, 8, false, "acceleration");
  fix(stoppingDistance, 0, true, "stoppingDistance");
  fix(radius, 0.5f, false, "radius");
  fix(height, 2, false, "height");
}

void NavAgent::update() { step(time().deltaTime()); }

void NavAgent::step(float dt) {
  if (!isActiveAndEnabled()) return;
  checkSettings();
  State& s = *s_;
  NavMeshWorld& w = world();
  w.ensureBuilt();
  // Read before anything is written, so it still shows what others did to the transform since the
  // last step.
  const Vec3 tp = object().position();

  if (s.generation != w.generation()) {
    // A new mesh: stand on it where we are and plan again.
    if (place(s.placed ? s.position : tp, true) && s.hasDestination) plan();
  } else if (!s.placed && (tp - s.attemptedAt).sqrMagnitude() > 0.01f) {
    // Off the mesh, a new search waits until the transform is over 0.1 m from the last try.
    place(tp, true);
  }
  if (!s.placed) {
    s.velocity = s.desired = Vec3::zero();
    return;
  }
  // On a link the transform is not checked for outside moves and step does not replan for changed
  // switches or masks; both wait until the link is left.
  if (s.link == State::Link::None) {
    if (updatePosition && (tp - s.written).magnitude() > kMovedOutside) {
      // Moved by someone else: stand there, keep going where we were going.
      if (place(tp, true) && s.hasDestination) plan();
      if (!s.placed) return;
    } else if (!updatePosition) {
      const dtQueryFilter* f = w.detour().filterFor(areaMask);
      // The transform leads here: the corridor is pulled along to it, and only when it falls more
      // than max(radius, 0.5 m) behind is the agent placed anew.
      s.corridor.movePosition(toDt(tp), w.detour().query.get(), f);
      s.position = fromDt(s.corridor.getPos());
      if (horizontalDistance(s.position, tp) > std::max(radius, 0.5f) && place(tp, true) && s.hasDestination) plan();
      if (!s.placed) return;
    }
    if (s.hasPath && (s.flagsVersion != w.flagsVersion() || s.plannedMask != areaMask)) plan();
  }
  // A zero frame time still places and plans, but must stop before the division by dt below.
  if (dt <= 0) {
    s.velocity = Vec3::zero();
    return;
  }
  // Taken after any placement, so a jump onto the mesh does not show up as velocity.
  const Vec3 before = s.position;
  if (s.link != State::Link::None)
    stepLink(dt);
  else
    stepSteering(dt);
  // With updatePosition off the agent does not move itself, so the steering velocity is reported
  // for the game to apply.
  s.velocity = updatePosition ? (s.position - before) / dt : s.steer;
  writeTransform(s.desired, dt);
}

void NavAgent::onEnable() {
  // Must come before place, which derives its search reach from height and radius.
  checkSettings();
  world().addAgent(this);
  place(object().position(), true);
}

void NavAgent::onDisable() {
  // findModule may return null, in which case there is no list to leave.
  if (NavMeshWorld* w = runtime().findModule<NavMeshWorld>()) w->removeAgent(this);
  dropPath();
  s_->placed = false;
}

}  // namespace eng
