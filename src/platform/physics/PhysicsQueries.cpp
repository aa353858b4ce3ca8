// Queries of the physics world: rays, sphere sweeps, overlaps.
//
// Rays use Bullet's GJK convex-cast ray test (its default test reports false
// and misplaced hits on boxes) to find candidates; boxes, spheres and
// capsules then get their exact entry point analytically, meshes keep
// Bullet's triangle test. Bullet reports hits in no particular order, so
// all-hits results are sorted here (distance, then collider creation order)
// and cut to one per collider. Every query first brings moved colliders up
// to date (O(1) when nothing moved).
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/Log.h"
#include "platform/physics/ColliderGeometry.h"
#include "platform/physics/PhysicsInternal.h"

namespace eng {

namespace {

struct RawHit {
  float fraction;
  uint64_t seq;
  ColliderEntry* entry;
  btVector3 normal;
  btVector3 point;  // sweeps: the contact point; rays: unused
  int triangle;
};

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The entry a Bullet proxy stands for when the filter can decide on it
// whole; bodies are decided per child hit.
bool proxyWanted(const btBroadphaseProxy* p, const QueryFilter& f) {
  auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
  switch (OwnerKind(o->getUserIndex())) {
    case OwnerKind::Collider:
      return f.accepts(*static_cast<const ColliderEntry*>(o->getUserPointer()));
    case OwnerKind::Body:
      return !static_cast<const BodyEntry*>(o->getUserPointer())->children.empty();
    default:
      return false;
  }
}

int childOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct RayCollector : btCollisionWorld::RayResultCallback {
  RayCollector(const QueryFilter& f, Vec3 o, Vec3 d, float len, bool nearest, std::vector<RawHit>& h)
      : filter(f), origin(o), direction(d), length(len), nearestOnly(nearest), hits(h) {
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  const QueryFilter& filter;
  Vec3 origin, direction;
  float length;
  bool nearestOnly;
  std::vector<RawHit>& hits;

  bool needsCollision(btBroadphaseProxy* p) const override { return proxyWanted(p, filter); }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ColliderEntry* e = PhysicsWorldImpl::entryOfObject(r.m_collisionObject, childOf(r.m_localShapeInfo));
    if (!e) return m_closestHitFraction;
    if (e->inCompound && !filter.accepts(*e)) return m_closestHitFraction;
    float fraction = r.m_hitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    int tri = -1;
    if (e->ws.kind == ColliderShape::Mesh) {
      tri = childOf(r.m_localShapeInfo);
    } else {
      // A ray that starts inside a collider does not see it.
      if (geometry::contains(e->ws, origin)) return m_closestHitFraction;
      // Bullet's convex cast stops within a tolerance of the surface (mm on
      // a 30 m ray) and rounds box edges by the margin: the exact answer
      // for the primitive replaces it.
      float t;
      Vec3 exactNormal;
      if (!geometry::ray(e->ws, origin, direction, length * 1.0001f, t, exactNormal)) return m_closestHitFraction;
      fraction = t / length;
      n = toBt(exactNormal);
    }
    if (nearestOnly && fraction >= m_closestHitFraction) return m_closestHitFraction;
    RawHit h{fraction, e->seq, e, n, btVector3(0, 0, 0), tri};
    m_collisionObject = r.m_collisionObject;
    if (nearestOnly) {
      if (hits.empty()) hits.push_back(h);
      else hits[0] = h;
      m_closestHitFraction = fraction;
      return fraction;
    }
    hits.push_back(h);
    return m_closestHitFraction;
  }
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  SweepCollector(const QueryFilter& f, Vec3 o, float r, bool nearest, std::vector<RawHit>& h)
      : filter(f), origin(o), radius(r), nearestOnly(nearest), hits(h) {}
  const QueryFilter& filter;
  Vec3 origin;
  float radius;
  bool nearestOnly;
  std::vector<RawHit>& hits;

  bool needsCollision(btBroadphaseProxy* p) const override { return proxyWanted(p, filter); }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    ColliderEntry* e = PhysicsWorldImpl::entryOfObject(r.m_hitCollisionObject, childOf(r.m_localShapeInfo));
    if (!e) return m_closestHitFraction;
    if (e->inCompound && !filter.accepts(*e)) return m_closestHitFraction;
    if (nearestOnly && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    // What the sphere overlaps where it starts is not a hit.
    Vec3 c = e->ws.kind == ColliderShape::Mesh ? e->collider->closestPoint(origin) : geometry::closest(e->ws, origin);
    if ((c - origin).sqrMagnitude() <= radius * radius) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    int tri = e->ws.kind == ColliderShape::Mesh ? childOf(r.m_localShapeInfo) : -1;
    RawHit h{r.m_hitFraction, e->seq, e, n, r.m_hitPointLocal, tri};
    if (nearestOnly) {
      if (hits.empty()) hits.push_back(h);
      else hits[0] = h;
      m_closestHitFraction = r.m_hitFraction;
      return r.m_hitFraction;
    }
    hits.push_back(h);
    return m_closestHitFraction;
  }
};

// Sorts nearest first (creation order on ties) and keeps one hit per
// collider (a mesh reports a hit per triangle).
void sortAndDedupe(std::vector<RawHit>& raw, uint64_t stamp) {
  std::sort(raw.begin(), raw.end(), [](const RawHit& a, const RawHit& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.seq < b.seq;
  });
  size_t w = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].entry->stamp == stamp) continue;
    raw[i].entry->stamp = stamp;
    raw[w++] = raw[i];
  }
  raw.resize(w);
}

thread_local std::vector<RawHit> tRaw;

bool badInput(Vec3 origin, Vec3 dir, float maxDistance) {
  if (finite(origin) && finite(dir) && !std::isnan(maxDistance)) return false;
  static bool logged = false;
  if (!logged) {
    logged = true;
    log::error("Physics query with a non-finite origin ({}, {}, {}), direction ({}, {}, {}) or length {}: no hits",
               origin.x, origin.y, origin.z, dir.x, dir.y, dir.z, maxDistance);
  }
  return true;
}

}  // namespace

bool QueryFilter::accepts(const ColliderEntry& e) const {
  if (!(layerMask & layerBit(e.object->layer()))) return false;
  if (triggers == QueryTriggers::Ignore && e.isTrigger) return false;
  if (ignore && e.collider == ignore) return false;
  if (controller) {
    if (e.isTrigger || &e == controller) return false;
    if (!e.world->layerCollides(controller->object->layer(), e.object->layer())) return false;
    if (!controller->ignored.empty() &&
        std::find(controller->ignored.begin(), controller->ignored.end(), colliderKey(*e.collider)) !=
            controller->ignored.end())
      return false;
    if (e.object->isChildOf(controller->object)) return false;
  }
  return true;
}

float PhysicsWorldImpl::rayLength(Vec3 origin, Vec3 dir, float maxDistance) const {
  if (std::isfinite(maxDistance)) return maxDistance;
  // An endless ray ends beyond the farthest corner of the world.
  btVector3 mn, mx;
  broadphase.getBroadphaseAabb(mn, mx);
  float farthest = 0;
  for (int i = 0; i < 8; ++i) {
    Vec3 c{(i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z()};
    farthest = std::max(farthest, Vec3::dot(c - origin, dir));
  }
  return farthest + 1;
}

int PhysicsWorldImpl::rayAll(Vec3 origin, Vec3 dir, float maxDistance, const QueryFilter& f,
                             std::vector<RaycastHit>& out, bool nearestOnly) {
  out.clear();
  if (badInput(origin, dir, maxDistance)) return 0;
  Vec3 d = dir.normalized();
  if (d == Vec3::zero() || !(maxDistance > 0)) return 0;
  syncForQuery();
  float length = rayLength(origin, d, maxDistance);
  if (!(length > 0)) return 0;
  std::vector<RawHit>& raw = tRaw;
  raw.clear();
  RayCollector cb(f, origin, d, length, nearestOnly, raw);
  world.rayTest(toBt(origin), toBt(origin + d * length), cb);
  sortAndDedupe(raw, ++queryStamp);
  out.reserve(raw.size());
  for (const RawHit& h : raw) {
    RaycastHit r;
    r.distance = h.fraction * length;
    r.point = origin + d * r.distance;
    r.normal = fromBt(h.normal).normalized();
    r.collider = h.entry->collider;
    r.rigidBody = h.entry->body ? h.entry->body->body : nullptr;
    r.triangleIndex = h.triangle;
    out.push_back(r);
  }
  return int(out.size());
}

int PhysicsWorldImpl::sweepSphere(Vec3 origin, float radius, Vec3 dir, float maxDistance, const QueryFilter& f,
                                  std::vector<RaycastHit>& out, bool nearestOnly) {
  out.clear();
  if (badInput(origin, dir, maxDistance) || !std::isfinite(radius)) return 0;
  Vec3 d = dir.normalized();
  if (d == Vec3::zero() || !(maxDistance > 0)) return 0;
  if (!(radius > 0)) return rayAll(origin, d, maxDistance, f, out, nearestOnly);
  syncForQuery();
  float length = rayLength(origin, d, maxDistance) + (std::isfinite(maxDistance) ? 0 : radius);
  std::vector<RawHit>& raw = tRaw;
  raw.clear();
  btSphereShape sphere(radius);
  SweepCollector cb(f, origin, radius, nearestOnly, raw);
  btTransform from = toBt(origin, Quat::identity()), to = toBt(origin + d * length, Quat::identity());
  world.convexSweepTest(&sphere, from, to, cb, 0);
  sortAndDedupe(raw, ++queryStamp);
  out.reserve(raw.size());
  for (const RawHit& h : raw) {
    RaycastHit r;
    r.distance = h.fraction * length;
    r.point = fromBt(h.point);
    Vec3 n = fromBt(h.normal).normalized();
    // The normal faces the caster, whatever way round Bullet reports it.
    r.normal = Vec3::dot(n, d) > 0 ? -n : n;
    r.collider = h.entry->collider;
    r.rigidBody = h.entry->body ? h.entry->body->body : nullptr;
    r.triangleIndex = h.triangle;
    out.push_back(r);
  }
  return int(out.size());
}

bool PhysicsWorldImpl::sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                             const QueryFilter& f, float& fraction, Vec3& normal, Vec3& point) {
  struct Cb : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& filter;
    btVector3 motion;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    bool any = false;
    Cb(const QueryFilter& q, btVector3 m) : filter(q), motion(m) {}
    bool needsCollision(btBroadphaseProxy* p) const override { return proxyWanted(p, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
      ColliderEntry* e = PhysicsWorldImpl::entryOfObject(r.m_hitCollisionObject, childOf(r.m_localShapeInfo));
      if (!e || (e->inCompound && !filter.accepts(*e))) return m_closestHitFraction;
      btVector3 n = inWorld ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // Surfaces we are moving away from do not stop us.
      if (n.dot(motion) >= 0) return m_closestHitFraction;
      if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      normal = n;
      point = r.m_hitPointLocal;
      any = true;
      return r.m_hitFraction;
    }
  } cb(f, to.getOrigin() - from.getOrigin());
  syncForQuery();
  world.convexSweepTest(&shape, from, to, cb, 0);
  if (!cb.any) return false;
  fraction = cb.m_closestHitFraction;
  normal = fromBt(cb.normal).normalized();
  point = fromBt(cb.point);
  return true;
}

void PhysicsWorldImpl::overlap(btCollisionShape& shape, const btTransform& at, const QueryFilter& f,
                               std::vector<Overlap>& out, bool stopAtFirst) {
  syncForQuery();
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(at);
  struct Cb : btCollisionWorld::ContactResultCallback {
    const QueryFilter& filter;
    const btCollisionObject* probe;
    std::vector<Overlap>& out;
    bool stopAtFirst;
    Cb(const QueryFilter& q, const btCollisionObject* p, std::vector<Overlap>& o, bool s)
        : filter(q), probe(p), out(o), stopAtFirst(s) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
      if (stopAtFirst && !out.empty()) return false;
      return p->m_clientObject != probe && proxyWanted(p, filter);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      bool probeIsA = w0->getCollisionObject() == probe;
      const btCollisionObjectWrapper* other = probeIsA ? w1 : w0;
      ColliderEntry* e = PhysicsWorldImpl::entryOfObject(other->getCollisionObject(), probeIsA ? index1 : index0);
      if (!e || (e->inCompound && !filter.accepts(*e))) return 0;
      // Bullet's normal on B points from B towards A.
      btVector3 n = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
      out.push_back({e, fromBt(n), -cp.getDistance()});
      return 0;
    }
  } cb(f, &probe, out, stopAtFirst);
  cb.m_closestDistanceThreshold = 1e-5f;
  world.contactTest(&probe, cb);
}

// ---- public queries -----------------------------------------------------------

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) {
  thread_local std::vector<RaycastHit> out;
  QueryFilter f{layerMask, triggers};
  if (!impl_->rayAll(origin, direction, maxDistance, f, out, true)) return false;
  hit = out[0];
  return true;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) {
  RaycastHit hit;
  return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                 QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  raycastAll(origin, direction, out, maxDistance, layerMask, triggers);
  return out;
}

int PhysicsWorld::raycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out, float maxDistance,
                             uint32_t layerMask, QueryTriggers triggers) {
  QueryFilter f{layerMask, triggers};
  return impl_->rayAll(origin, direction, maxDistance, f, out, false);
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              uint32_t layerMask, QueryTriggers triggers) {
  thread_local std::vector<RaycastHit> out;
  QueryFilter f{layerMask, triggers};
  if (!impl_->sweepSphere(origin, radius, direction, maxDistance, f, out, true)) return false;
  hit = out[0];
  return true;
}

std::vector<RaycastHit> PhysicsWorld::sphereCastAll(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                    uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  QueryFilter f{layerMask, triggers};
  impl_->sweepSphere(origin, radius, direction, maxDistance, f, out, false);
  return out;
}

bool PhysicsWorld::linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask, QueryTriggers triggers) {
  Vec3 d = end - start;
  float len = d.magnitude();
  if (!(len > 1e-6f)) return false;
  return raycast(start, d / len, hit, len, layerMask, triggers);
}

bool PhysicsWorld::linecast(Vec3 start, Vec3 end, uint32_t layerMask, QueryTriggers triggers) {
  RaycastHit hit;
  return linecast(start, end, hit, layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
  std::vector<Collider*> result;
  if (badInput(center, Vec3::up(), radius) || !(radius >= 0) || !std::isfinite(radius)) return result;
  btSphereShape sphere(std::max(radius, 1e-6f));
  std::vector<PhysicsWorldImpl::Overlap> hits;
  QueryFilter f{layerMask, triggers};
  impl_->overlap(sphere, toBt(center, Quat::identity()), f, hits, false);
  uint64_t stamp = ++impl_->queryStamp;
  std::vector<ColliderEntry*> entries;
  for (auto& h : hits)
    if (h.entry->stamp != stamp) {
      h.entry->stamp = stamp;
      entries.push_back(h.entry);
    }
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
  for (auto* e : entries) result.push_back(e->collider);
  return result;
}

bool PhysicsWorld::checkSphere(Vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers,
                               const Collider* ignore) {
  if (badInput(center, Vec3::up(), radius) || !(radius >= 0) || !std::isfinite(radius)) return false;
  btSphereShape sphere(std::max(radius, 1e-6f));
  std::vector<PhysicsWorldImpl::Overlap> hits;
  QueryFilter f{layerMask, triggers, ignore};
  impl_->overlap(sphere, toBt(center, Quat::identity()), f, hits, true);
  return !hits.empty();
}

bool PhysicsWorld::checkCapsule(Vec3 a, Vec3 b, float radius, uint32_t layerMask, QueryTriggers triggers,
                                const Collider* ignore) {
  if (badInput(a, b, radius) || !(radius >= 0) || !std::isfinite(radius)) return false;
  Vec3 d = b - a;
  float len = d.magnitude();
  if (len < 1e-6f) return checkSphere(a, radius, layerMask, triggers, ignore);
  btCapsuleShape capsule(std::max(radius, 1e-6f), len);
  Quat q = Quat::fromToRotation(Vec3::up(), d / len);
  std::vector<PhysicsWorldImpl::Overlap> hits;
  QueryFilter f{layerMask, triggers, ignore};
  impl_->overlap(capsule, toBt((a + b) * 0.5f, q), f, hits, true);
  return !hits.empty();
}

}  // namespace eng
