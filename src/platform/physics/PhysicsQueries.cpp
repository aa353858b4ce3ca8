// Queries of the physics world: rays, sphere sweeps, overlaps.
//
// Candidates come from Bullet's broadphase trees (its dynamic AABB trees),
// walked here nearest node first; each candidate is then answered exactly by our own geometry:
// rays and sphere sweeps against boxes, spheres and capsules in closed form,
// overlaps by the distance to the shape. Only triangle meshes go to Bullet's
// narrow phase (its triangle tree and triangle tests). Candidates come in
// no reliable order, so all-hits results are sorted here
// (distance, then collider creation order) and cut to one per collider; the
// nearest hit breaks ties the same way. Every query first brings moved
// colliders up to date (O(1) when nothing moved).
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

// The hits of one query: every one, or only the nearest (creation order on
// equal distances, as the all-hits order has it).
struct HitSink {
  bool nearestOnly;
  std::vector<RawHit>& hits;
  void offer(const RawHit& h) {
    if (!nearestOnly) {
      hits.push_back(h);
      return;
    }
    if (hits.empty()) hits.push_back(h);
    else if (h.fraction < hits[0].fraction || (h.fraction == hits[0].fraction && h.seq < hits[0].seq)) hits[0] = h;
  }
  // Nearest-only queries need not look past what they have.
  float bound() const { return nearestOnly && !hits.empty() ? hits[0].fraction : 1.0f; }
};

// Calls f(entry, object) for every collider a broadphase proxy stands for
// that the filter accepts: a collider's own object, or each accepted child
// of a body's compound.
template <class F>
void forEachWanted(const btBroadphaseProxy* p, const QueryFilter& filter, F&& f) {
  auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
  switch (OwnerKind(o->getUserIndex())) {
    case OwnerKind::Collider: {
      auto* e = static_cast<ColliderEntry*>(o->getUserPointer());
      if (filter.accepts(*e)) f(*e, o);
      break;
    }
    case OwnerKind::Body:
      for (ColliderEntry* e : static_cast<BodyEntry*>(o->getUserPointer())->children)
        if (filter.accepts(*e)) f(*e, o);
      break;
    default:
      break;
  }
}

// A walk of the broadphase's two trees (moving and resting proxies) along a
// segment, optionally fattened by a box of half size `extent` (sphere
// sweeps). Nodes are opened nearest first and those starting beyond
// `bound()` (a fraction of the segment) are left shut, so a nearest-hit
// query stops once nothing closer can be left. Bullet's own walk takes its
// bound by value and visits in tree order, which made every ray pay for the
// whole segment.
template <class Visit, class Bound>
void walkSegment(btDbvtBroadphase& broadphase, Vec3 from, Vec3 direction, float length, float extent, Visit visit,
                 Bound bound) {
  float inv[3];
  for (int i = 0; i < 3; ++i) inv[i] = direction[i] == 0 ? float(BT_LARGE_FLOAT) : 1.0f / direction[i];
  // The entry distance into a node's box, or a negative value on a miss.
  auto enter = [&](const btDbvtNode* n) {
    const btVector3& lo = n->volume.Mins();
    const btVector3& hi = n->volume.Maxs();
    float tmin = 0, tmax = length;
    for (int i = 0; i < 3; ++i) {
      float t1 = (lo[i] - extent - from[i]) * inv[i];
      float t2 = (hi[i] + extent - from[i]) * inv[i];
      if (t1 > t2) std::swap(t1, t2);
      tmin = std::max(tmin, t1);
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return -1.0f;
    }
    return tmin;
  };
  // Rounding in the slab test must never shut a node that holds a hit.
  const float slack = 1e-4f * (1 + length);
  thread_local std::vector<std::pair<float, const btDbvtNode*>> stack;
  stack.clear();
  for (int set = 1; set >= 0; --set)
    if (const btDbvtNode* root = broadphase.m_sets[set].m_root)
      if (float t = enter(root); t >= 0) stack.emplace_back(t, root);
  while (!stack.empty()) {
    auto [t, n] = stack.back();
    stack.pop_back();
    if (t > bound() * length + slack) continue;
    if (n->isleaf()) {
      visit(static_cast<const btBroadphaseProxy*>(n->data));
      continue;
    }
    float t0 = enter(n->childs[0]), t1 = enter(n->childs[1]);
    // The nearer child goes on top.
    if (t0 >= 0 && t1 >= 0) {
      if (t0 < t1) {
        stack.emplace_back(t1, n->childs[1]);
        stack.emplace_back(t0, n->childs[0]);
      } else {
        stack.emplace_back(t0, n->childs[0]);
        stack.emplace_back(t1, n->childs[1]);
      }
    } else if (t0 >= 0) {
      stack.emplace_back(t0, n->childs[0]);
    } else if (t1 >= 0) {
      stack.emplace_back(t1, n->childs[1]);
    }
  }
}

template <class F>
struct BoxWalk : btBroadphaseAabbCallback {
  F visit;
  explicit BoxWalk(F f) : visit(std::move(f)) {}
  bool process(const btBroadphaseProxy* p) override { return visit(p); }
};

// Bullet's triangle test of one mesh collider (its own triangle tree).
struct MeshRay : btCollisionWorld::RayResultCallback {
  ColliderEntry& entry;
  HitSink& sink;
  MeshRay(ColliderEntry& e, HitSink& s, float bound) : entry(e), sink(s) { m_closestHitFraction = bound; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    sink.offer({r.m_hitFraction, entry.seq, &entry, n, btVector3(0, 0, 0), childOf(r.m_localShapeInfo)});
    // All hits: keep looking (the nearest triangle of the mesh is kept).
    return sink.nearestOnly ? r.m_hitFraction : m_closestHitFraction;
  }
};

struct MeshSweep : btCollisionWorld::ConvexResultCallback {
  ColliderEntry& entry;
  HitSink& sink;
  MeshSweep(ColliderEntry& e, HitSink& s, float bound) : entry(e), sink(s) { m_closestHitFraction = bound; }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    sink.offer({r.m_hitFraction, entry.seq, &entry, n, r.m_hitPointLocal, childOf(r.m_localShapeInfo)});
    return sink.nearestOnly ? r.m_hitFraction : m_closestHitFraction;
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
  HitSink sink{nearestOnly, raw};
  walkSegment(broadphase, origin, d, length, 0, [&](const btBroadphaseProxy* p) {
    forEachWanted(p, f, [&](ColliderEntry& e, btCollisionObject* o) {
      if (e.ws.kind == ColliderShape::Mesh) {
        MeshRay cb(e, sink, sink.bound());
        btCollisionWorld::rayTestSingle(toBt(origin, Quat::identity()), toBt(origin + d * length, Quat::identity()),
                                        o, o->getCollisionShape(), o->getWorldTransform(), cb);
        return;
      }
      // A ray that starts inside a collider does not see it.
      float t;
      Vec3 n;
      if (geometry::contains(e.ws, origin) || !geometry::ray(e.ws, origin, d, length, t, n)) return;
      sink.offer({t / length, e.seq, &e, toBt(n), btVector3(0, 0, 0), -1});
    });
  }, [&] { return sink.bound(); });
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
  HitSink sink{nearestOnly, raw};
  walkSegment(broadphase, origin, d, length, radius, [&](const btBroadphaseProxy* p) {
    forEachWanted(p, f, [&](ColliderEntry& e, btCollisionObject* o) {
      bool mesh = e.ws.kind == ColliderShape::Mesh;
      // What the sphere overlaps where it starts is not a hit.
      Vec3 c = mesh ? e.collider->closestPoint(origin) : geometry::closest(e.ws, origin);
      if ((c - origin).sqrMagnitude() <= radius * radius) return;
      if (mesh) {
        btSphereShape sphere(radius);
        MeshSweep cb(e, sink, sink.bound());
        btCollisionWorld::objectQuerySingle(&sphere, toBt(origin, Quat::identity()),
                                            toBt(origin + d * length, Quat::identity()), o, o->getCollisionShape(),
                                            o->getWorldTransform(), cb, 0);
        return;
      }
      float t;
      Vec3 point, n;
      if (!geometry::sphereSweep(e.ws, radius, origin, d, length, t, point, n)) return;
      sink.offer({t / length, e.seq, &e, toBt(n), toBt(point), -1});
    });
  }, [&] { return sink.bound(); });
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

void PhysicsWorldImpl::overlapSegment(Vec3 a, Vec3 b, float radius, const QueryFilter& f,
                                      std::vector<ColliderEntry*>& out, bool stopAtFirst) {
  syncForQuery();
  uint64_t stamp = ++queryStamp;
  // Touching counts: the same tolerance the contact tests used.
  float reach = radius + 1e-5f, reachSq = reach * reach;
  btVector3 r(reach, reach, reach);
  btVector3 lo = toBt(Vec3::min(a, b)) - r, hi = toBt(Vec3::max(a, b)) + r;
  auto walk = [&](const btBroadphaseProxy* p) {
    forEachWanted(p, f, [&](ColliderEntry& e, btCollisionObject* o) {
      if (e.stamp == stamp || (stopAtFirst && !out.empty())) return;
      bool meets;
      if (e.ws.kind == ColliderShape::Mesh) {
        // Meshes: Bullet's contact test against their triangle tree.
        Vec3 d = b - a;
        float len = d.magnitude();
        btSphereShape sphere(std::max(radius, 1e-6f));
        btCapsuleShape capsule(std::max(radius, 1e-6f), len);
        btCollisionObject probe;
        if (len < 1e-6f) {
          probe.setCollisionShape(&sphere);
          probe.setWorldTransform(toBt(a, Quat::identity()));
        } else {
          probe.setCollisionShape(&capsule);
          probe.setWorldTransform(toBt((a + b) * 0.5f, Quat::fromToRotation(Vec3::up(), d / len)));
        }
        struct Any : btCollisionWorld::ContactResultCallback {
          bool any = false;
          btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                   const btCollisionObjectWrapper*, int, int) override {
            any = true;
            return 0;
          }
        } cb;
        cb.m_closestDistanceThreshold = 1e-5f;
        world.contactPairTest(&probe, o, cb);
        meets = cb.any;
      } else {
        meets = geometry::segmentDistanceSq(e.ws, a, b) <= reachSq;
      }
      if (!meets) return;
      e.stamp = stamp;
      out.push_back(&e);
    });
    return !(stopAtFirst && !out.empty());
  };
  BoxWalk<decltype(walk)> cb(walk);
  broadphase.aabbTest(lo, hi, cb);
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
  std::vector<ColliderEntry*> entries;
  impl_->overlapSegment(center, center, radius, QueryFilter{layerMask, triggers}, entries, false);
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
  for (auto* e : entries) result.push_back(e->collider);
  return result;
}

bool PhysicsWorld::checkSphere(Vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers,
                               const Collider* ignore) {
  if (badInput(center, Vec3::up(), radius) || !(radius >= 0) || !std::isfinite(radius)) return false;
  std::vector<ColliderEntry*> entries;
  impl_->overlapSegment(center, center, radius, QueryFilter{layerMask, triggers, ignore}, entries, true);
  return !entries.empty();
}

bool PhysicsWorld::checkCapsule(Vec3 a, Vec3 b, float radius, uint32_t layerMask, QueryTriggers triggers,
                                const Collider* ignore) {
  if (badInput(a, b, radius) || !(radius >= 0) || !std::isfinite(radius)) return false;
  std::vector<ColliderEntry*> entries;
  impl_->overlapSegment(a, b, radius, QueryFilter{layerMask, triggers, ignore}, entries, true);
  return !entries.empty();
}

}  // namespace eng
