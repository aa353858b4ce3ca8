// The world's queries walk the broadphase tree themselves and answer each
// candidate in closed form. Before that, they went through Bullet's own
// queries (its GJK ray test and convex sweeps, its contact test) and then
// corrected the distances of the primitives. That earlier path is kept here,
// as the reference: on random worlds (rotated and scaled shapes, bodies with
// several colliders, triggers, origins inside, grazing rays) both must give
// the same colliders in the same order with the same distances. Where a hit
// is so close to grazing that growing or shrinking the shape by a hair flips
// the answer, either answer is fair.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <map>
#include <random>

#include "PhysicsTestSupport.h"
#include "platform/physics/ColliderGeometry.h"
#include "platform/physics/PhysicsInternal.h"

namespace eng::test {
namespace {

// Builds seeded random worlds, sends the same rays and sweeps through the public queries and
// through reference functions that drive Bullet directly, and compares the two lists of hits.
// Colliders whose answer flips within this tolerance, 2 mm either way, are first taken out of both
// lists. Overlaps are judged mainly by distances measured in the test, with the reference as a
// second check. The tests at the end call the geometry functions alone, with values worked out by
// hand. The reference functions read the world's internal entries, so the scene has to be built
// and synced before they run.
constexpr float kGrazing = 2e-3f;

// ---- the earlier path ------------------------------------------------------------

struct RefHit {
  float distance;
  // Breaks ties between equal distances, so the order of the list is fully determined.
  uint64_t seq;
  // Points at the world's own entry and is not owned, so a list of hits must not outlive the
  // collider it names.
  ColliderEntry* entry;
};

// Decides from the broadphase proxy alone whether Bullet should test an object in detail. A
// collider with its own object can be filtered completely here. A body's object stands for several
// children that may differ in layer and trigger flag, so it passes if it has any child, and the
// callbacks filter the child that was hit.
bool refWanted(const btBroadphaseProxy* p, const QueryFilter& f) {
  auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
  // The user index says what the user pointer points to, so it has to be checked before either
  // cast.
  switch (OwnerKind(o->getUserIndex())) {
    case OwnerKind::Collider:
      return f.accepts(*static_cast<const ColliderEntry*>(o->getUserPointer()));
    case OwnerKind::Body:
      return !static_cast<const BodyEntry*>(o->getUserPointer())->children.empty();
    default:
      return false;
  }
}

// For a compound shape Bullet passes the child's index in m_triangleIndex. An object with a plain
// convex shape comes without shape info, and -1 stands for "no child".
int refChild(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Puts hits into the order the public queries promise, then keeps one per collider. Sorting must
// come first: the first entry kept for a collider is then its nearest. A at 2, B at 3 and A at 5
// become A at 2 and B at 3.
void sortRef(std::vector<RefHit>& hits) {
  std::sort(hits.begin(), hits.end(), [](const RefHit& a, const RefHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.seq < b.seq;
  });
  std::vector<RefHit> once;
  for (const RefHit& h : hits)
    if (std::none_of(once.begin(), once.end(), [&](const RefHit& o) { return o.entry == h.entry; })) once.push_back(h);
  hits = once;
}

// Gathers all hits of a ray through Bullet's rayTest. d must have unit length: the ray ends at
// origin + d * length, and a hit fraction times length is then a distance in metres.
std::vector<RefHit> referenceRay(PhysicsWorldImpl& w, Vec3 origin, Vec3 d, float length, const QueryFilter& f) {
  struct Cb : btCollisionWorld::RayResultCallback {
    const QueryFilter& filter;
    Vec3 origin, d;
    float length;
    std::vector<RefHit> hits;
    Cb(const QueryFilter& q, Vec3 o, Vec3 dir, float len) : filter(q), origin(o), d(dir), length(len) {
      // Selects Bullet's GJK convex cast for rays against convex shapes.
      m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* p) const override { return refWanted(p, filter); }
    // Each path returns m_closestHitFraction unchanged. Returning the hit's own fraction would
    // shorten the ray, and Bullet would then skip the colliders behind the first hit.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
      ColliderEntry* e = PhysicsWorldImpl::entryOfObject(r.m_collisionObject, refChild(r.m_localShapeInfo));
      // Compound children have not been filtered yet, as refWanted let their whole body through.
      if (!e || (e->inCompound && !filter.accepts(*e))) return m_closestHitFraction;
      float fraction = r.m_hitFraction;
      // Bullet's fraction is kept only for meshes. For the other shapes Bullet merely finds the
      // candidate, and the distance comes from the closed form, so on rays this test mostly
      // compares which colliders are found, filtered and listed, and in which order.
      if (e->ws.kind != ColliderShape::Mesh) {
        if (geometry::contains(e->ws, origin)) return m_closestHitFraction;
        float t;
        Vec3 n;
        // The slight extra length keeps a hit at the very end of the ray from being lost to
        // rounding: a ray of 30 is tested up to 30.003.
        if (!geometry::ray(e->ws, origin, d, length * 1.0001f, t, n)) return m_closestHitFraction;
        fraction = t / length;
      }
      hits.push_back({fraction * length, e->seq, e});
      return m_closestHitFraction;
    }
  } cb(f, origin, d, length);
  w.world.rayTest(toBt(origin), toBt(origin + d * length), cb);
  sortRef(cb.hits);
  return cb.hits;
}

// The sweep's counterpart of referenceRay. It keeps Bullet's own distances without correcting
// them, which is why the sweep test compares them with wider tolerances.
std::vector<RefHit> referenceSweep(PhysicsWorldImpl& w, Vec3 origin, float radius, Vec3 d, float length,
                                   const QueryFilter& f) {
  struct Cb : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& filter;
    Vec3 origin;
    float radius, length;
    std::vector<RefHit> hits;
    Cb(const QueryFilter& q, Vec3 o, float r, float len) : filter(q), origin(o), radius(r), length(len) {}
    bool needsCollision(btBroadphaseProxy* p) const override { return refWanted(p, filter); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
      ColliderEntry* e = PhysicsWorldImpl::entryOfObject(r.m_hitCollisionObject, refChild(r.m_localShapeInfo));
      if (!e || (e->inCompound && !filter.accepts(*e))) return m_closestHitFraction;
      Vec3 c = geometry::closest(e->ws, origin);
      // A sphere that already touches or overlaps the collider at the start gives no hit, the same
      // rule as the public sphere cast.
      if ((c - origin).sqrMagnitude() <= radius * radius) return m_closestHitFraction;
      hits.push_back({r.m_hitFraction * length, e->seq, e});
      return m_closestHitFraction;
    }
  } cb(f, origin, radius, length);
  btSphereShape sphere(radius);
  // Start and end have the same rotation, so the sphere only translates. The last argument allows
  // no penetration.
  w.world.convexSweepTest(&sphere, toBt(origin, Quat::identity()), toBt(origin + d * length, Quat::identity()), cb,
                          0);
  sortRef(cb.hits);
  return cb.hits;
}

// Lists the colliders that Bullet finds touching a sphere, or a capsule around the segment from a
// to b, ordered by seq.
std::vector<ColliderEntry*> referenceOverlap(PhysicsWorldImpl& w, Vec3 a, Vec3 b, float radius,
                                             const QueryFilter& f) {
  std::vector<PhysicsWorldImpl::Overlap> hits;
  Vec3 d = b - a;
  float len = d.magnitude();
  // With the ends this close there is no usable direction, and d / len below would divide by
  // almost zero, so a sphere takes the capsule's place.
  if (len < 1e-6f) {
    btSphereShape s(std::max(radius, 1e-6f));
    w.overlap(s, toBt(a, Quat::identity()), f, hits, false);
  } else {
    // Bullet's capsule height is the distance between the centres of its caps, so len goes in
    // without the radius. The shape lies along y, hence the rotation from up to the segment's
    // direction and the position at its midpoint.
    btCapsuleShape s(std::max(radius, 1e-6f), len);
    w.overlap(s, toBt((a + b) * 0.5f, Quat::fromToRotation(Vec3::up(), d / len)), f, hits, false);
  }
  std::vector<ColliderEntry*> out;
  // A collider may come up more than once in the raw hits; one entry is enough.
  for (auto& h : hits)
    if (std::find(out.begin(), out.end(), h.entry) == out.end()) out.push_back(h.entry);
  std::sort(out.begin(), out.end(), [](auto* x, auto* y) { return x->seq < y->seq; });
  return out;
}

// ---- grazing ---------------------------------------------------------------------

Collider::WorldShape grown(Collider::WorldShape s, float by) {
  // Works on a copy. A capsule needs only its radius changed, since that moves the side and both
  // caps by the same amount; changing halfHeight too would move the ends twice.
  if (s.kind == ColliderShape::Box) s.halfExtents = s.halfExtents + Vec3::one() * by;
  else s.radius += by;
  return s;
}

// Does the answer for this collider flip when it grows or shrinks a hair?
bool rayGrazes(const Collider::WorldShape& s, Vec3 o, Vec3 d, float length) {
  // True when the ray starts outside the resized shape and enters it within length. A hit close to
  // the ray's end therefore counts as grazing as well, because shrinking the shape can push it
  // past the end.
  auto hits = [&](float by) {
    Collider::WorldShape g = grown(s, by);
    float t;
    Vec3 n;
    return !geometry::contains(g, o) && geometry::ray(g, o, d, length, t, n);
  };
  // The second comparison covers an origin less than 2 mm outside the surface, where rounding
  // alone decides whether it counts as inside.
  return hits(kGrazing) != hits(-kGrazing) || geometry::contains(grown(s, kGrazing), o) != geometry::contains(s, o);
}

bool sweepGrazes(const Collider::WorldShape& s, Vec3 o, float r, Vec3 d, float length) {
  // Changes the sphere's radius instead of the shape, because a touch depends only on the distance
  // between the shape and the sphere's centre. The lower bound keeps the radius positive.
  auto hits = [&](float by) {
    float rr = std::max(r + by, 1e-4f);
    if ((geometry::closest(s, o) - o).sqrMagnitude() <= rr * rr) return false;
    float t;
    Vec3 p, n;
    return geometry::sphereSweep(s, rr, o, d, length, t, p, n);
  };
  return hits(kGrazing) != hits(-kGrazing);
}


// ---- random worlds --------------------------------------------------------------

class QueryEquivalence : public PhysicsFixture, public ::testing::TestWithParam<int> {
 protected:
  // Seeded with the test parameter, so each number stands for one world and one series of queries.
  // An extra draw anywhere in build() changes everything drawn after it.
  std::mt19937 gen{unsigned(GetParam())};
  float u(float a, float b) { return std::uniform_real_distribution<float>(a, b)(gen); }
  Vec3 inBox() { return {u(-8, 8), u(-3, 3), u(-8, 8)}; }
  Quat turn() { return Quat::euler(u(0, 360), u(0, 360), u(0, 360)); }
  // Each collider addShape made, in order of creation. The pointers are not owned; the scene
  // objects hold the components.
  std::vector<Collider*> all;

  Collider* addShape(SceneObject* o) {
    int kind = int(u(0, 3));
    Collider* c;
    if (kind == 0) {
      auto* b = o->addComponent<BoxCollider>();
      b->size = {u(0.2f, 3), u(0.2f, 3), u(0.2f, 3)};
      c = b;
    } else if (kind == 1) {
      auto* s = o->addComponent<SphereCollider>();
      s->radius = u(0.2f, 1.5f);
      c = s;
    } else {
      auto* cap = o->addComponent<CapsuleCollider>();
      cap->radius = u(0.2f, 0.8f);
      // The height may be less than twice the radius, for example 0.5 with 0.8, so capsules with
      // no straight part are drawn too.
      cap->height = u(0.5f, 3);
      // Rounding in a float distribution can yield the upper bound itself; the remainder folds a 3
      // back to axis 0.
      cap->direction = int(u(0, 3)) % 3;
      c = cap;
    }
    if (u(0, 1) < 0.15f) c->isTrigger = true;
    all.push_back(c);
    return c;
  }

  // Makes 40 single shapes and 6 bodies with 3 colliders each, 58 in all. It must run before
  // aimedRay, which picks its target from the list filled here.
  void build() {
    for (int i = 0; i < 40; ++i) {
      SceneObject* o = create("Shape" + std::to_string(i));
      o->setPositionAndRotation(inBox(), turn());
      // Scales the axes unequally, so world shapes have to be derived from the scale and not just
      // copied from the component.
      if (u(0, 1) < 0.3f) o->setLocalScale({u(0.5f, 2), u(0.5f, 2), u(0.5f, 2)});
      o->setLayer(int(u(0, 4)));
      addShape(o);
    }
    // Bodies with a few colliders each (their compound shapes).
    for (int i = 0; i < 6; ++i) {
      SceneObject* o = create("Body" + std::to_string(i));
      o->setPositionAndRotation(inBox(), turn());
      addShape(o);
      for (int k = 0; k < 2; ++k) {
        SceneObject* part = create("Part" + std::to_string(i) + "_" + std::to_string(k), o);
        part->setLocalPosition({u(-1, 1), u(-1, 1), u(-1, 1)});
        part->setLocalRotation(turn());
        addShape(part);
      }
      // Added after the colliders, so the body has to gather those already on its object and on
      // its children.
      auto* b = o->addComponent<RigidBody>();
      // A kinematic body is not moved by gravity or contacts, so the step below leaves the layout
      // as it was drawn.
      b->isKinematic = true;
    }
    world().syncTransforms();
    world().fixedStep(dt());
  }

  // A ray aimed at a collider's surface: through its centre, off it, or
  // along an edge of it.
  std::pair<Vec3, Vec3> aimedRay() {
    // The remainder keeps the index valid should the draw round up to all.size().
    Collider* target = all[size_t(u(0, float(all.size()))) % all.size()];
    Collider::WorldShape s = target->worldShape();
    // One ray in ten starts within 0.3 per axis of the target's centre, often inside it. The
    // others start in a region half as large again as the one the shapes are placed in.
    Vec3 from = u(0, 1) < 0.1f ? s.position + Vec3{u(-0.3f, 0.3f), u(-0.3f, 0.3f), u(-0.3f, 0.3f)} : inBox() * 1.5f;
    Vec3 at = s.position;
    if (s.kind == ColliderShape::Box && u(0, 1) < 0.4f) {
      // A corner or an edge of the box: the grazing cases.
      Vec3 l{s.halfExtents.x * (u(0, 1) < 0.5f ? -1.f : 1.f), s.halfExtents.y * (u(0, 1) < 0.5f ? -1.f : 1.f),
             s.halfExtents.z * u(-1, 1)};
      // l lies on one of the four edges parallel to the box's local z axis. Rotating it and adding
      // the position takes it to the world.
      at = s.position + s.rotation * l;
    } else {
      at = at + Vec3{u(-1, 1), u(-1, 1), u(-1, 1)};
    }
    Vec3 d = (at - from).normalized();
    // If the start and the aim coincide, there is nothing to normalise; any unit vector will do.
    if (d == Vec3::zero()) d = Vec3::forward();
    return {from, d};
  }
};

TEST_P(QueryEquivalence, RaysMatchTheEarlierPath) {
  build();
  PhysicsWorldImpl& w = world().impl();
  int compared = 0, hitsSeen = 0;
  for (int i = 0; i < 1500; ++i) {
    auto [o, d] = aimedRay();
    float length = u(1, 30);
    // The narrow mask admits layers 0 and 2, so part of the single shapes drop out.
    uint32_t mask = u(0, 1) < 0.3f ? 0b0101u : kAllLayers;
    QueryTriggers trig = u(0, 1) < 0.5f ? QueryTriggers::Ignore : QueryTriggers::Collide;
    std::vector<RaycastHit> now = world().raycastAll(o, d, length, mask, trig);
    std::vector<RefHit> ref = referenceRay(w, o, d, length, QueryFilter{mask, trig});
    // Both lists go through this same filter, so a borderline collider is ignored no matter which
    // side reported it.
    auto keep = [&](const Collider* c) { return !rayGrazes(c->worldShape(), o, d, length); };
    // Holds pointers into now, as b does into ref; neither vector may change while they are in
    // use.
    std::vector<const RaycastHit*> a;
    for (auto& h : now)
      if (keep(h.collider)) a.push_back(&h);
    std::vector<const RefHit*> b;
    for (auto& h : ref)
      if (keep(h.entry->collider)) b.push_back(&h);
    // Called only when the assertion below fails, so the 1500 rays do not pay for building the
    // text.
    auto describe = [&]() {
      std::string out = "\nnow:";
      for (auto* h : a)
        out += " " + h->collider->object().name() + "/" + std::to_string(int(h->collider->worldShape().kind)) + "@" +
               std::to_string(h->distance) + (h->collider->isTrigger ? "T" : "");
      out += "\nearlier:";
      for (auto* h : b)
        out += " " + h->entry->collider->object().name() + "/" + std::to_string(int(h->entry->ws.kind)) + "@" +
               std::to_string(h->distance) + (h->entry->isTrigger ? "T" : "");
      return out;
    };
    ASSERT_EQ(a.size(), b.size()) << "ray " << i << " from " << o << " along " << d << " length " << length
                                  << describe();
    for (size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(a[k]->collider, b[k]->entry->collider) << "ray " << i << " hit " << k;
      ASSERT_NEAR(a[k]->distance, b[k]->distance, 1e-3f) << "ray " << i << " hit " << k;
    }
    // The nearest hit is the first of all hits.
    RaycastHit nearest;
    bool any = world().raycast(o, d, nearest, length, mask, trig);
    // Compared with the full list, grazing hits included: both public calls face the same
    // borderline cases and must decide them alike.
    ASSERT_EQ(any, !now.empty()) << "ray " << i;
    if (any) {
      EXPECT_EQ(nearest.collider, now[0].collider) << "ray " << i;
      // Exact equality is intended, as the single and the full query have to arrive at the same
      // value.
      EXPECT_EQ(nearest.distance, now[0].distance) << "ray " << i;
    }
    ++compared;
    hitsSeen += int(a.size());
  }
  EXPECT_EQ(compared, 1500);
  EXPECT_GT(hitsSeen, 1000) << "the rays are aimed, most of them hit";
}

TEST_P(QueryEquivalence, SphereSweepsMatchTheEarlierPath) {
  build();
  PhysicsWorldImpl& w = world().impl();
  int hitsSeen = 0;
  for (int i = 0; i < 600; ++i) {
    auto [o, d] = aimedRay();
    float length = u(1, 20), radius = u(0.05f, 0.6f);
    std::vector<RaycastHit> now = world().sphereCastAll(o, radius, d, length);
    // The public call uses its default mask and trigger policy here, so a default QueryFilter has
    // to mean the same for the lists to match.
    std::vector<RefHit> ref = referenceSweep(w, o, radius, d, length, QueryFilter{});
    auto keep = [&](const Collider* c) { return !sweepGrazes(c->worldShape(), o, radius, d, length); };
    std::vector<const RaycastHit*> a;
    for (auto& h : now)
      if (keep(h.collider)) a.push_back(&h);
    std::vector<const RefHit*> b;
    for (auto& h : ref)
      if (keep(h.entry->collider)) b.push_back(&h);
    ASSERT_EQ(a.size(), b.size()) << "sweep " << i << " from " << o << " along " << d << " radius " << radius;
    // Bullet's convex sweep stops a little short of the surface (its
    // margins and tolerance) and so may swap two hits at almost the same
    // distance: compare by collider, and check the new distance for what it
    // claims, the first touch.
    std::map<const Collider*, float> earlier;
    for (auto* h : b) earlier[h->entry->collider] = h->distance;
    for (size_t k = 0; k < a.size(); ++k) {
      const RaycastHit& h = *a[k];
      SCOPED_TRACE("sweep " + std::to_string(i) + " hit " + std::to_string(k));
      // Must come before the lookups: operator[] would quietly add a missing collider with
      // distance 0.
      ASSERT_TRUE(earlier.count(h.collider));
      // Bullet's distance may be up to 5 mm longer than the new one or up to 5 cm shorter.
      EXPECT_LE(earlier[h.collider], h.distance + 5e-3f);
      EXPECT_GE(earlier[h.collider], h.distance - 0.05f);
      if (k > 0) {
        ASSERT_GE(h.distance, a[k - 1]->distance);
      }
      Collider::WorldShape ws = h.collider->worldShape();
      Vec3 centre = o + d * h.distance;
      // At the reported distance, the nearest point of the collider must be exactly one radius
      // from the sphere's centre.
      EXPECT_NEAR((geometry::closest(ws, centre) - centre).magnitude(), radius, 1e-3f) << "touching there";
      // Hits nearer than 2 mm are left out, because the point 2 mm earlier would lie behind the
      // start.
      if (h.distance > 2e-3f) {
        Vec3 before = o + d * (h.distance - 2e-3f);
        EXPECT_GT((geometry::closest(ws, before) - before).magnitude(), radius) << "and not before";
      }
      EXPECT_NEAR((h.point - centre).magnitude(), radius, 1e-3f) << "the point is on the collider";
      EXPECT_GT(Vec3::dot(h.normal, centre - h.point), 0) << "the normal faces the sphere";
    }
    // The nearest sweep stops early in the tree: it must still be the
    // first of all hits.
    RaycastHit nearest;
    bool any = world().sphereCast(o, radius, d, nearest, length);
    ASSERT_EQ(any, !now.empty()) << "sweep " << i;
    if (any) {
      EXPECT_EQ(nearest.collider, now[0].collider) << "sweep " << i;
      EXPECT_EQ(nearest.distance, now[0].distance) << "sweep " << i;
    }
    hitsSeen += int(a.size());
  }
  EXPECT_GT(hitsSeen, 300);
}

// Bullet's contact test reported boxes up to a few tenths of a metre
// outside the sphere as touching; the reference here is the distance to
// each shape, measured independently (nearest points sampled along the
// segment), and every collider the earlier path found well inside must be
// found too.
TEST_P(QueryEquivalence, OverlapsFindWhatTouches) {
  build();
  PhysicsWorldImpl& w = world().impl();
  // The distance from a point of the segment to a convex shape is convex
  // along the segment: a golden-section search finds its least value.
  auto distance = [](const Collider::WorldShape& s, Vec3 a, Vec3 b) {
    auto at = [&](float t) {
      Vec3 p = a + (b - a) * t;
      return (geometry::closest(s, p) - p).magnitude();
    };
    float lo = 0, hi = 1;
    const float g = 0.618034f;
    // Each round keeps 0.618 of the interval, so 60 rounds shrink it far below what a float can
    // resolve.
    for (int k = 0; k < 60; ++k) {
      float m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      // When both values are equal, the least value lies between m1 and m2, so either part may be
      // kept.
      if (at(m1) < at(m2)) hi = m2;
      else lo = m1;
    }
    // The ends are measured directly, since the nearest point of the segment is often one of them
    // and the search only approaches it.
    return std::min({at(0), at(1), at(0.5f * (lo + hi))});
  };
  int found = 0;
  for (int i = 0; i < 400; ++i) {
    // About half of the cases are single points, which go to the sphere queries; the others are
    // segments for checkCapsule.
    Vec3 a = inBox(), b = u(0, 1) < 0.5f ? a : a + Vec3{u(-2, 2), u(-2, 2), u(-2, 2)};
    float radius = u(0.05f, 1.5f);
    SCOPED_TRACE("overlap " + std::to_string(i));
    std::map<const Collider*, float> dist;
    for (Collider* c : all) dist[c] = distance(c->worldShape(), a, b);
    std::vector<Collider*> now;
    if (a == b) {
      now = world().overlapSphere(a, radius);
      EXPECT_EQ(world().checkSphere(a, radius), !now.empty());
    } else {
      // checkCapsule answers "is anything there": ask it layer by layer.
      for (int layer = 0; layer < 4; ++layer) {
        bool any = false;
        for (Collider* c : all)
          if (c->object().layer() == layer && dist[c] <= radius - kGrazing) any = true;
        // any and none are both false when the nearest collider of the layer lies within 2 mm of
        // the radius, and then either answer passes. With radius 0.5, distances up to 0.498 must
        // be found and distances above 0.502 must not.
        bool none = true;
        for (Collider* c : all)
          if (c->object().layer() == layer && dist[c] <= radius + kGrazing) none = false;
        bool got = world().checkCapsule(a, b, radius, layerBit(layer));
        if (any) {
          EXPECT_TRUE(got) << "layer " << layer;
        }
        if (none) {
          EXPECT_FALSE(got) << "layer " << layer;
        }
      }
      // Segments yield no list of colliders, so the checks below, and the count in found, are for
      // single points only.
      continue;
    }
    for (Collider* c : all) {
      bool listed = std::find(now.begin(), now.end(), c) != now.end();
      if (dist[c] <= radius - kGrazing) {
        EXPECT_TRUE(listed) << c->object().name() << " at " << dist[c];
      }
      if (dist[c] >= radius + kGrazing) {
        EXPECT_FALSE(listed) << c->object().name() << " at " << dist[c];
      }
    }
    EXPECT_TRUE(std::is_sorted(now.begin(), now.end(),
                               [&](Collider* x, Collider* y) { return w.entryOf(*x)->seq < w.entryOf(*y)->seq; }));
    // Checked in one direction only: a collider the reference reports must be found if its
    // measured distance confirms it, while other extra reports are ignored.
    for (ColliderEntry* e : referenceOverlap(w, a, b, radius, QueryFilter{}))
      if (dist[e->collider] <= radius - kGrazing) {
        EXPECT_NE(std::find(now.begin(), now.end(), e->collider), now.end()) << e->collider->object().name();
      }
    found += int(now.size());
  }
  EXPECT_GT(found, 100);
}

INSTANTIATE_TEST_SUITE_P(Worlds, QueryEquivalence, ::testing::Values(1, 2, 3, 4));

// ---- the closed forms on their own ----------------------------------------------

TEST(QueryGeometry, SweptSphereMeetsTheRoundedBoxOnFacesEdgesAndCorners) {
  Collider::WorldShape box;
  box.kind = ColliderShape::Box;
  box.position = {0, 0, 0};
  box.rotation = Quat::identity();
  box.halfExtents = {1, 1, 1};
  // The box has half extents of 1 and the sphere a radius of 0.5, so the centre meets a box grown
  // by 0.5 with rounded edges. At 1.4, 1.4 it passes the edge at sqrt(0.16 + 0.16) = 0.566 and
  // misses; at 1.2, 1.2 it passes at 0.283 and touches after 3.588.
  struct Case {
    const char* what;
    Vec3 from, dir;
    bool hits;
    float t;
  } cases[] = {
      {"face, head on", {0, 0, -5}, {0, 0, 1}, true, 3.5f},
      {"face, near the edge", {0.99f, 0, -5}, {0, 0, 1}, true, 3.5f},
      // Past the edge by 0.3: the sphere's rim meets the edge at sqrt(0.25 - 0.09) = 0.4 from its centre's line.
      {"edge", {1.3f, 0, -5}, {0, 0, 1}, true, 5 - 1 - 0.4f},
      {"past the edge", {1.4f, 1.4f, -5}, {0, 0, 1}, false, 0},
      {"edge, off both faces", {1.2f, 1.2f, -5}, {0, 0, 1}, true, 5 - 1 - std::sqrt(0.25f - 0.08f)},
      {"corner", {3, 3, 3}, Vec3{-1, -1, -1}.normalized(), true, 2 * std::sqrt(3.f) - 0.5f},
      {"by the corner", {3, 3.6f, 3}, Vec3{-1, 0, -1}.normalized(), false, 0},
      {"beside", {1.6f, 0, -5}, {0, 0, 1}, false, 0},
  };
  for (const Case& c : cases) {
    float t;
    Vec3 p, n;
    bool got = geometry::sphereSweep(box, 0.5f, c.from, c.dir, 20, t, p, n);
    ASSERT_EQ(got, c.hits) << c.what;
    // The outputs are read only after a hit; on a miss they may hold nothing useful.
    if (!got) continue;
    EXPECT_NEAR(t, c.t, 1e-4f) << c.what;
    EXPECT_NEAR((p - (c.from + c.dir * t)).magnitude(), 0.5f, 1e-4f) << c.what;
  }
}

TEST(QueryGeometry, SegmentDistancesToEachShape) {
  Collider::WorldShape box;
  box.kind = ColliderShape::Box;
  // Turned by 45 degrees about y, the box points a vertical edge along x and z, each sqrt(2) =
  // 1.414 from the centre. The expected distances 2 - sqrt(2) and 3 - sqrt(2) come from that.
  box.rotation = Quat::euler(0, 45, 0);
  box.halfExtents = {1, 1, 1};
  Collider::WorldShape cap;
  cap.kind = ColliderShape::Capsule;
  cap.rotation = Quat::identity();
  cap.radius = 0.5f;
  // Measured to the centre of a cap, not to its tip: the capsule's top is at 1 + 0.5 = 1.5, which
  // leaves 0.5 to the segment at y = 2.
  cap.halfHeight = 1;
  Collider::WorldShape ball;
  ball.kind = ColliderShape::Sphere;
  ball.radius = 1;
  struct Case {
    const char* what;
    const Collider::WorldShape* shape;
    Vec3 a, b;
    float distance;
  } cases[] = {
      {"through the box", &box, {-3, 0, 0}, {3, 0, 0}, 0},
      {"past the box's turned corner", &box, {-3, 0, 2}, {3, 0, 2}, 2 - std::sqrt(2.f)},
      {"above the box", &box, {-3, 3, 0}, {3, 3, 0}, 2},
      {"short of the box", &box, {3, 0, 0}, {5, 0, 0}, 3 - std::sqrt(2.f)},
      {"beside the capsule", &cap, {2, -5, 0}, {2, 5, 0}, 1.5f},
      {"across the capsule's end", &cap, {-3, 2, 0}, {3, 2, 0}, 0.5f},
      {"a point by the ball", &ball, {0, 3, 0}, {0, 3, 0}, 2},
  };
  // The function returns the squared distance, hence the root. The last case has a equal to b, so
  // a segment without length must work as a point.
  for (const Case& c : cases)
    EXPECT_NEAR(std::sqrt(geometry::segmentDistanceSq(*c.shape, c.a, c.b)), c.distance, 1e-4f) << c.what;
}

}  // namespace
}  // namespace eng::test
