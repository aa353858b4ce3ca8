// Trigger and collision events of the physics world, and its debug lines.
//
// After every step the touching pairs are read from Bullet's contact
// manifolds, turned into collider pairs (compound children by their index)
// and compared with the pairs of the step before: new trigger pairs enter,
// vanished ones exit, new solid pairs raise collision enter. A collider
// leaving the world drops its pairs and its trigger pairs exit at once.
// Delivery goes through handles, so a handler may destroy or disable
// anything, including the other side.
#include <algorithm>

#include "platform/physics/PhysicsInternal.h"

namespace eng {

namespace {

constexpr float kTouchSlop = 0.002f;

struct Touch {
  PairKey key;
  ColliderEntry* a;
  ColliderEntry* b;
  int manifold;
  bool trigger;
  bool swapped;  // a is Bullet's body 1
};

// Velocity of a world point carried by the entry's body, as it was before
// the step (after it, the impact has already been resolved).
Vec3 pointVelocityBefore(const ColliderEntry& e, Vec3 p) {
  if (e.isController) return static_cast<const CharacterController*>(e.collider)->velocity();
  if (!e.body || !e.body->rb) return {};
  const BodyEntry& b = *e.body;
  return fromBt(b.preVelocity + b.preAngular.cross(toBt(p) - b.preCom));
}

}  // namespace

void PhysicsWorldImpl::raiseEvents() {
  // Scratch kept between steps: a resting pile touches the same pairs every
  // step, and allocating them anew would cost more than reading them.
  thread_local std::vector<Touch> touches;
  thread_local std::vector<PairRecord> nowTriggers, nowContacts;
  touches.clear();
  nowTriggers.clear();
  nowContacts.clear();
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int lastIndex0 = -2, lastIndex1 = -2;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kTouchSlop) continue;
      // Points of one manifold mostly share their child pair.
      if (pt.m_index0 == lastIndex0 && pt.m_index1 == lastIndex1) continue;
      lastIndex0 = pt.m_index0;
      lastIndex1 = pt.m_index1;
      ColliderEntry* e0 = entryOfObject(m->getBody0(), pt.m_index0);
      ColliderEntry* e1 = entryOfObject(m->getBody1(), pt.m_index1);
      if (!e0 || !e1 || !pairAllowed(*e0, *e1)) continue;
      bool swap = e0->seq > e1->seq;
      Touch t;
      t.a = swap ? e1 : e0;
      t.b = swap ? e0 : e1;
      t.key = {t.a->seq, t.b->seq};
      t.manifold = i;
      t.trigger = t.a->isTrigger || t.b->isTrigger;
      t.swapped = swap;
      touches.push_back(t);
    }
  }
  std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
    return x.key == y.key ? x.manifold < y.manifold : x.key < y.key;
  });

  auto has = [](const std::vector<PairRecord>& list, const PairKey& k) {
    auto it = std::lower_bound(list.begin(), list.end(), k,
                               [](const PairRecord& r, const PairKey& key) { return r.key < key; });
    return it != list.end() && it->key == k;
  };
  auto queueBoth = [&](PendingEvent::Kind kind, ColliderEntry* a, ColliderEntry* b) {
    PendingEvent ev;
    ev.kind = kind;
    ev.self = a->collider;
    ev.other = b->collider;
    pending.push_back(ev);
    ev.self = b->collider;
    ev.other = a->collider;
    pending.push_back(ev);
  };
  // The contact points of a new collision pair, normals towards its side a.
  auto contactsOf = [&](size_t from, size_t to) {
    std::vector<ContactPoint> pts;
    for (size_t k = from; k < to; ++k) {
      const Touch& t = touches[k];
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(t.manifold);
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() > kTouchSlop) continue;
        if (entryOfObject(m->getBody0(), pt.m_index0) != (t.swapped ? t.b : t.a)) continue;
        if (entryOfObject(m->getBody1(), pt.m_index1) != (t.swapped ? t.a : t.b)) continue;
        ContactPoint c;
        // Bullet's normal on B points from B towards A (body 0).
        Vec3 n = fromBt(pt.m_normalWorldOnB);
        c.normal = t.swapped ? -n : n;
        c.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        c.separation = pt.getDistance();
        pts.push_back(c);
      }
    }
    return pts;
  };

  for (size_t i = 0; i < touches.size();) {
    size_t j = i;
    while (j < touches.size() && touches[j].key == touches[i].key) ++j;
    const Touch& t = touches[i];
    PairRecord rec{t.key, t.a, t.b};
    if (t.trigger) {
      nowTriggers.push_back(rec);
      if (!has(triggerPairs, rec.key)) queueBoth(PendingEvent::TriggerEnter, t.a, t.b);
    } else {
      nowContacts.push_back(rec);
      if (!has(contactPairs, rec.key)) {
        std::vector<ContactPoint> pts = contactsOf(i, j);
        if (!pts.empty()) {
          Vec3 p = pts.front().point;
          Vec3 va = pointVelocityBefore(*t.a, p), vb = pointVelocityBefore(*t.b, p);
          PendingEvent ev;
          ev.kind = PendingEvent::CollisionEnter;
          ev.self = t.a->collider;
          ev.other = t.b->collider;
          ev.contacts = pts;
          ev.relativeVelocity = vb - va;
          pending.push_back(ev);
          ev.self = t.b->collider;
          ev.other = t.a->collider;
          for (auto& c : ev.contacts) c.normal = -c.normal;
          ev.relativeVelocity = va - vb;
          pending.push_back(std::move(ev));
        }
      }
    }
    i = j;
  }
  for (auto& r : triggerPairs)
    if (!has(nowTriggers, r.key)) queueBoth(PendingEvent::TriggerExit, r.a, r.b);
  std::swap(triggerPairs, nowTriggers);
  std::swap(contactPairs, nowContacts);
  flush();
}

void PhysicsWorldImpl::dropPairsOf(ColliderEntry& e, bool fireExits) {
  for (auto& r : triggerPairs) {
    if (r.a != &e && r.b != &e) continue;
    if (!fireExits) continue;
    PendingEvent ev;
    ev.kind = PendingEvent::TriggerExit;
    ev.self = r.a->collider;
    ev.other = r.b->collider;
    pending.push_back(ev);
    ev.self = r.b->collider;
    ev.other = r.a->collider;
    pending.push_back(ev);
  }
  std::erase_if(triggerPairs, [&](const PairRecord& r) { return r.a == &e || r.b == &e; });
  std::erase_if(contactPairs, [&](const PairRecord& r) { return r.a == &e || r.b == &e; });
}

void PhysicsWorldImpl::flush() {
  if (delivering) return;  // the outer loop picks new events up
  delivering = true;
  while (!pending.empty()) {
    std::vector<PendingEvent> batch = std::move(pending);
    pending.clear();
    for (const auto& ev : batch) deliver(ev);
  }
  delivering = false;
}

void PhysicsWorldImpl::deliver(const PendingEvent& ev) {
  Collider* self = ev.self.get();
  Collider* other = ev.other.get();
  if (!self || !other) return;
  // The collider's object, then its body's object when that is another one.
  Ref<SceneObject> targets[2] = {&self->object(), nullptr};
  if (RigidBody* rb = self->attachedRigidBody(); rb && &rb->object() != &self->object()) targets[1] = &rb->object();
  for (auto& t : targets) {
    SceneObject* o = t.get();
    other = ev.other.get();
    self = ev.self.get();
    if (!o || !other || !self) continue;
    switch (ev.kind) {
      case PendingEvent::TriggerEnter:
        o->dispatchTriggerEnter(*other);
        break;
      case PendingEvent::TriggerExit:
        o->dispatchTriggerExit(*other);
        break;
      case PendingEvent::CollisionEnter: {
        Collision c;
        c.collider = other;
        c.object = &other->object();
        c.rigidBody = other->attachedRigidBody();
        c.thisCollider = self;
        c.contacts = ev.contacts;
        for (auto& p : c.contacts) {
          p.thisCollider = self;
          p.otherCollider = other;
        }
        c.relativeVelocity = ev.relativeVelocity;
        o->dispatchCollisionEnter(c);
        break;
      }
    }
  }
}

// ---- debug ------------------------------------------------------------------

std::vector<DebugLine> PhysicsWorld::debugLines() const {
  std::vector<DebugLine> out;
  impl_->dirty = true;  // draw the fields as they are now
  impl_->syncForQuery();
  const Color4 kStatic{0.45f, 0.9f, 0.45f}, kMoving{1.0f, 0.85f, 0.3f}, kTrigger{0.3f, 0.75f, 1.0f},
      kSleeping{0.6f, 0.6f, 0.6f};
  std::vector<Vec3> v;
  std::vector<int> idx;
  for (const ColliderEntry* e : impl_->colliders) {
    Color4 color = e->isTrigger ? kTrigger : (e->moves() ? kMoving : kStatic);
    if (e->inCompound && e->body->rb && e->body->rb->getActivationState() == ISLAND_SLEEPING) color = kSleeping;
    const Collider::WorldShape s = e->collider->worldShape();
    if (s.kind == ColliderShape::Box) {
      Vec3 c[8];
      for (int i = 0; i < 8; ++i)
        c[i] = s.position + s.rotation * Vec3{(i & 1) ? s.halfExtents.x : -s.halfExtents.x,
                                              (i & 2) ? s.halfExtents.y : -s.halfExtents.y,
                                              (i & 4) ? s.halfExtents.z : -s.halfExtents.z};
      for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
          if (!(i & bit)) out.push_back({c[i], c[i | bit], color});
      continue;
    }
    v.clear();
    idx.clear();
    e->collider->appendWorldTriangles(v, idx);
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      out.push_back({v[idx[i]], v[idx[i + 1]], color});
      out.push_back({v[idx[i + 1]], v[idx[i + 2]], color});
      out.push_back({v[idx[i + 2]], v[idx[i]], color});
    }
  }
  return out;
}

}  // namespace eng
