// The physics world on Bullet.
//
// Sections:
//   [rules]         which collider pairs meet (layers, ignores, event rules)
//   [world]         construction, settings, layer matrix, ignored pairs
//   [registration]  colliders and bodies joining and leaving; placement of a
//                   collider as a compound child or an object of its own
//   [shapes]        Bullet shapes from collider parameters; body rebuilds
//   [sync]          following transforms and field changes
//   [step]          the fixed step and the pose write-back
// Events and debug lines live in PhysicsEvents.cpp, queries in
// PhysicsQueries.cpp.
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsJoints.h"
#include "platform/scene/Runtime.h"

namespace eng {

namespace {

// Boxes keep a thin margin: Bullet rounds their edges by it, and queries
// must be exact. Spheres and capsules are all margin and stay exact anyway.
constexpr float kBoxMargin = 0.001f;

// Positions may differ by up to 1e-5 units (the test is on the square, 1e-10). A quaternion and
// its negative are the same rotation, so the dot product is compared with 1 by its absolute value.
bool nearlyEqual(const btTransform& a, const btTransform& b) {
  return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
         std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

}  // namespace

// ============================================================================
// [rules]

bool ColliderEntry::moves() const { return isController || body != nullptr; }
// Triggers and meshes under a dynamic body are not in its compound, so they count as moving but
// not as dynamic: solid contacts never treat them as something to push.
bool ColliderEntry::dynamic() const { return inCompound && body && !body->kinematic; }

// The one rule for whether two colliders meet, used for whole objects by nearCallback and for
// compound children by childShapesMeet. Colliders of one body never meet each other. Looking only
// in a's ignore list is enough because ignoreCollision writes every pair both ways.
bool PhysicsWorldImpl::pairAllowed(const ColliderEntry& a, const ColliderEntry& b) {
  if (&a == &b || a.world != b.world) return false;
  if (a.body && a.body == b.body) return false;
  if (!a.world->layerCollides(a.object->layer(), b.object->layer())) return false;
  if (!a.ignored.empty()) {
    uint64_t kb = colliderKey(*b.collider);
    if (std::find(a.ignored.begin(), a.ignored.end(), kb) != a.ignored.end()) return false;
  }
  // A trigger pair needs one side that moves, a solid pair one that is dynamic. So a kinematic
  // body entering a static trigger is let through, while the same body against a static wall is
  // turned down.
  if (a.isTrigger || b.isTrigger) return a.moves() || b.moves();
  return a.dynamic() || b.dynamic();
}

// Goes from a Bullet object back to our entry through the user index and pointer set by place and
// rebuildBody. Without a usable child index, a body answers only if it has exactly one child. With
// several the result is null, which callers must take as "not decided", not as "no collider".
ColliderEntry* PhysicsWorldImpl::entryOfObject(const btCollisionObject* o, int childIndex) {
  if (!o) return nullptr;
  switch (OwnerKind(o->getUserIndex())) {
    case OwnerKind::Collider:
      return static_cast<ColliderEntry*>(o->getUserPointer());
    case OwnerKind::Body: {
      auto* b = static_cast<BodyEntry*>(o->getUserPointer());
      // The index fits because rebuildBody adds the compound's children in the order of this
      // vector.
      if (childIndex >= 0 && childIndex < int(b->children.size())) return b->children[childIndex];
      return b->children.size() == 1 ? b->children[0] : nullptr;
    }
    default:
      return nullptr;
  }
}

namespace {

// Bullet asks this for every child of a compound against the other side.
bool childShapesMeet(const btCollisionShape* s0, const btCollisionShape* s1) {
  // buildShape puts the entry in each shape's user pointer. A shape without one, such as the
  // compound itself, cannot be judged here and is let through.
  auto* a = static_cast<const ColliderEntry*>(s0 ? s0->getUserPointer() : nullptr);
  auto* b = static_cast<const ColliderEntry*>(s1 ? s1->getUserPointer() : nullptr);
  if (!a || !b) return true;
  return PhysicsWorldImpl::pairAllowed(*a, *b);
}

// Drops the contact points but keeps the pair's algorithm, so a refused pair leaves nothing for
// the solver to push on and can start again if it is allowed later. A pair that was never
// processed has no algorithm yet.
void clearPairManifolds(btBroadphasePair& pair) {
  if (!pair.m_algorithm) return;
  btManifoldArray arr;
  pair.m_algorithm->getAllContactManifolds(arr);
  for (int i = 0; i < arr.size(); ++i) arr[i]->clearManifold();
}

// Layers, ignores and event rules are read live here every step, so a change
// needs no broadphase refresh.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Objects that stand for one collider (a body of one child too) are
  // decided here whole; bodies of several children per child pair.
  ColliderEntry* a = PhysicsWorldImpl::entryOfObject(o0, -1);
  ColliderEntry* b = a ? PhysicsWorldImpl::entryOfObject(o1, -1) : nullptr;
  // If either side is undecided the pair goes on to Bullet's default callback, and childShapesMeet
  // then filters it child by child.
  if (a && b && !PhysicsWorldImpl::pairAllowed(*a, *b)) {
    clearPairManifolds(pair);
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool objectMoves(const btCollisionObject* o) {
  if (o->getUserIndex() == int(OwnerKind::Collider)) return static_cast<const ColliderEntry*>(o->getUserPointer())->moves();
  return true;
}

}  // namespace

// Bullet asks this when a pair is about to be created, not on every step, so it may rest only on
// what stays fixed while an object is in the world. Whether a collider moves is such a fact: a
// change of its body re-places it with a new object.
bool PhysicsWorldImpl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Static against static never meets; everything else is decided per step.
  return objectMoves(static_cast<btCollisionObject*>(p0->m_clientObject)) ||
         objectMoves(static_cast<btCollisionObject*>(p1->m_clientObject));
}

// ============================================================================
// [world]

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o) : owner(o), runtime(o.runtime()) {
  for (auto& m : layerMasks) m = kAllLayers;
  // With this callback set, Bullet no longer compares the filter groups and masks given when
  // objects are added.
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Moving proxies get boxes stretched half their size ahead of their
  // motion, so walkers re-enter the tree every several frames, not every
  // other one (each re-entry searches both trees for new pairs).
  broadphase.setVelocityPrediction(1);
  dispatcher.setNearCallback(&nearCallback);
  // These two hooks are globals in Bullet, shared by every world in the process. That works
  // because childShapesMeet keeps no state and reaches the right world through the entries.
  gCompoundChildShapePairCallback = &childShapesMeet;
  gCompoundCompoundChildShapePairCallback = &childShapesMeet;
  world.setGravity(toBt(gravity));
  // Statics that never move need no AABB refresh every step; whatever moves
  // is refreshed by the sync.
  world.setForceUpdateAllAabbs(false);
  // Queries resync only what moved, so the runtime keeps the list.
  runtime.trackMovedObjects(true);
  joints = std::make_unique<JointSet>(*this);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  runtime.trackMovedObjects(false);
  joints.reset();  // constraints go before their bodies
  // Components that outlive the world (runtime teardown) must not call back.
  for (auto* e : colliders) {
    // A collider inside a compound has no object of its own; it leaves the world with its body in
    // the next loop.
    if (e->own) world.removeCollisionObject(e->own.get());
    e->collider->entry_ = nullptr;
    e->collider->world_ = nullptr;
    delete e;
  }
  for (auto* b : bodies) {
    if (b->inWorld) world.removeRigidBody(b->rb.get());
    b->body->entry_ = nullptr;
    b->body->world_ = nullptr;
    delete b;
  }
}

PhysicsWorld::PhysicsWorld(Runtime& runtime) : runtime_(runtime), impl_(std::make_unique<PhysicsWorldImpl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::setGravity(Vec3 g) {
  // A NaN or infinite gravity would spread into the velocity and pose of each body it acts on, so
  // the old value stays.
  if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
    log::error("Physics: gravity ({}, {}, {}) is not finite; kept ({}, {}, {})", g.x, g.y, g.z, impl_->gravity.x,
               impl_->gravity.y, impl_->gravity.z);
    return;
  }
  impl_->gravity = g;
  impl_->world.setGravity(toBt(g));
  for (auto* b : impl_->bodies)
    if (b->rb && !b->useGravity) b->rb->setGravity(btVector3(0, 0, 0));
}

// The matrix is kept symmetric: turning off (3, 8) clears bit 8 in the mask of layer 3 and bit 3
// in the mask of layer 8. A lookup may then start from either side.
void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  // Each mask has 32 bits, and a shift by a negative amount or by 32 and more is undefined.
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    log::error("Physics: layer pair ({}, {}) is outside 0..31; matrix unchanged", a, b);
    return;
  }
  auto& m = impl_->layerMasks;
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  // Contacts already made between those layers must not linger.
  auto& d = impl_->dispatcher;
  // All contacts in the world are cleared, not just those of the two layers. Pairs that are still
  // allowed get theirs back from the narrow phase of the next step.
  for (int i = 0; i < d.getNumManifolds(); ++i) d.getManifoldByIndexInternal(i)->clearManifold();
}

bool PhysicsWorld::layerCollides(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return impl_->layerCollides(a, b);
}

// Ignored pairs are stored by collider key in the world and not only in the entries. They can
// therefore be set before a collider joins, and they survive its leaving and coming back, when add
// copies them into the new entry.
void PhysicsWorld::ignoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b) {
    log::error("Physics: ignoreCollision needs two colliders (got {} and {}); nothing changed",
               a ? a->object().name() : std::string("none"), b ? b->object().name() : std::string("none"));
    return;
  }
  if (a == b) return;
  uint64_t ka = colliderKey(*a), kb = colliderKey(*b);
  auto set = [&](uint64_t from, uint64_t to) {
    auto& list = impl_->ignores[from];
    auto it = std::find(list.begin(), list.end(), to);
    if (ignore && it == list.end()) list.push_back(to);
    if (!ignore && it != list.end()) list.erase(it);
    // Empty lists are erased, so a key in the map means at least one ignored partner. The
    // reference to the list is dead after this line.
    if (list.empty()) impl_->ignores.erase(from);
  };
  set(ka, kb);
  set(kb, ka);
  for (Collider* c : {a, b})
    if (ColliderEntry* e = c->entry_) {
      // pairAllowed reads the copy in the entry, so both entries must be refreshed here. Clearing
      // the contacts makes the change count at once for pairs that already touch.
      auto it = impl_->ignores.find(colliderKey(*c));
      e->ignored = it == impl_->ignores.end() ? std::vector<uint64_t>{} : it->second;
      if (e->own) impl_->clearManifolds(e->own.get());
      if (e->inCompound && e->body->rb) impl_->clearManifolds(e->body->rb.get());
    }
}

bool PhysicsWorld::collisionIgnored(const Collider* a, const Collider* b) const {
  if (!a || !b) return false;
  auto it = impl_->ignores.find(colliderKey(*a));
  if (it == impl_->ignores.end()) return false;
  return std::find(it->second.begin(), it->second.end(), colliderKey(*b)) != it->second.end();
}

// Manifolds are not indexed by object, so this walks all of them; the cost grows with the contacts
// of the whole world.
void PhysicsWorldImpl::clearManifolds(const btCollisionObject* o) {
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getBody0() == o || m->getBody1() == o) m->clearManifold();
  }
}

int PhysicsWorld::colliderCount() const { return int(impl_->colliders.size()); }
int PhysicsWorld::bodyCount() const { return int(impl_->bodies.size()); }

// ============================================================================
// [registration]

void PhysicsWorld::addCollider(Collider& c) { impl_->add(c); }
void PhysicsWorld::removeCollider(Collider& c) { impl_->remove(c, true); }
void PhysicsWorld::addBody(RigidBody& b) { impl_->add(b); }
void PhysicsWorld::removeBody(RigidBody& b) { impl_->remove(b); }
void PhysicsWorld::syncBody(RigidBody& b) {
  if (b.entry_) impl_->syncBody(*b.entry_);
}
// Marking the world dirty forces the full pass over every body and collider, even when no move has
// been noted.
void PhysicsWorld::syncTransforms() {
  impl_->dirty = true;
  impl_->syncForQuery();
}

namespace {

// Gathers what a collider's shape is built from, so that syncCollider can tell by one comparison
// whether it must be rebuilt. A mesh is represented by its two counts and the address of its
// vertices, which keeps the comparison cheap for any size. The scale is passed in so that an
// unmoved collider need not work it out again.
ShapeParams paramsOf(const Collider& c, const Collider::WorldShape& local, Vec3 scale) {
  ShapeParams p;
  p.local = local;
  p.center = c.center;
  p.scale = scale;
  p.isTrigger = c.isTrigger;
  if (local.kind == ColliderShape::Mesh) {
    auto& m = static_cast<const MeshCollider&>(c);
    p.meshVertices = m.vertices.get().size();
    p.meshIndices = m.indices.get().size();
    p.meshData = m.vertices.get().data();
  }
  return p;
}

}  // namespace

// Adding a collider twice does nothing. The controller flag and the ignore list must be in the
// entry before place runs, because place chooses the body by that flag and may put the collider
// into the broadphase.
void PhysicsWorldImpl::add(Collider& c) {
  if (c.entry_) return;
  auto* e = new ColliderEntry;
  e->world = this;
  e->collider = &c;
  e->object = &c.object();
  e->seq = c.creationSeq();
  e->isController = c.isCharacter();
  if (auto it = ignores.find(colliderKey(c)); it != ignores.end()) e->ignored = it->second;
  c.entry_ = e;
  c.world_ = &owner;
  colliders.push_back(e);
  track(e->object, e, nullptr);
  place(*e);
}

// The pairs are dropped while the entry is still whole, then it leaves the world and each list
// that points to it, and only then is it deleted. Flushing comes last, when no list here holds the
// entry any more.
void PhysicsWorldImpl::remove(Collider& c, bool events) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  dropPairsOf(*e, events);
  unplace(*e);
  std::erase(colliders, e);
  // shapeNoted says whether the entry is waiting in changedShapes, so the search is skipped when
  // it is not. A pointer left there would be used by the next sync after the delete.
  if (e->shapeNoted) std::erase(changedShapes, e);
  untrack(e->object, e, nullptr);
  c.entry_ = nullptr;
  c.world_ = nullptr;
  // A destroyed collider's ignored pairs can never match again: forget them.
  if (c.destroyed() || c.object().destroyed()) {
    uint64_t key = colliderKey(c);
    if (auto it = ignores.find(key); it != ignores.end()) {
      // Each partner holds this key in its own list, so both directions are removed, along with
      // any list that becomes empty.
      for (uint64_t other : it->second) {
        auto jt = ignores.find(other);
        if (jt == ignores.end()) continue;
        std::erase(jt->second, key);
        if (jt->second.empty()) ignores.erase(jt);
      }
      ignores.erase(key);
    }
  }
  delete e;
  if (events) flush();
}

void PhysicsWorldImpl::add(RigidBody& r) {
  if (r.entry_) return;
  auto* b = new BodyEntry;
  b->world = this;
  b->body = &r;
  b->object = &r.object();
  b->kinematic = r.isKinematic;
  r.entry_ = b;
  r.world_ = &owner;
  bodies.push_back(b);
  // Tracking must come before the loop below, because bodyFor finds bodies only through what is
  // tracked on each object.
  track(b->object, nullptr, b);
  // Colliders already in the world below this body now belong to it.
  rebuildBody(*b);
  // Only colliders whose nearest body has changed are placed again. Those below a deeper body of
  // their own keep it, and controllers get no body at all.
  for (auto* c : b->object->getComponentsInChildren<Collider>())
    if (ColliderEntry* e = c->entry_)
      if (bodyFor(*c, e->isController) != e->body) {
        unplace(*e);
        place(*e);
      }
  dirty = true;
}

void PhysicsWorldImpl::remove(RigidBody& r) {
  BodyEntry* b = r.entry_;
  if (!b) return;
  // The live velocities go back to the component. If it joins a world again, rebuildBody has no
  // Bullet body to ask and starts from these.
  if (b->rb) {
    r.velocity_ = fromBt(b->rb->getLinearVelocity());
    r.angularVelocity_ = fromBt(b->rb->getAngularVelocity());
  }
  r.entry_ = nullptr;  // so bodyFor no longer finds it
  // Collected by the body pointer and not from the children, so that triggers and meshes following
  // this body are found too.
  std::vector<ColliderEntry*> attached;
  for (auto* e : colliders)
    if (e->body == b) attached.push_back(e);
  // The body is going: no point rebuilding it once per child taken out.
  b->children.clear();
  for (auto* e : attached) {
    e->inCompound = false;
    unplace(*e);
  }
  removeBodyFromWorld(*b);
  std::erase(bodies, b);
  untrack(b->object, nullptr, b);
  r.world_ = nullptr;
  delete b;
  // By now the body is untracked and deleted, so bodyFor finds the next one further up the
  // hierarchy, if there is one. Otherwise the solid colliders become static objects.
  for (auto* e : attached) place(*e);
  dirty = true;
}

// The nearest body wins, starting with the collider's own object and going up through its parents.
// Character controllers never belong to a body.
BodyEntry* PhysicsWorldImpl::bodyFor(const Collider& c, bool isController) const {
  if (isController) return nullptr;
  for (const SceneObject* o = &c.object(); o; o = o->parent()) {
    // Most ancestors carry no body in this world: skip their components.
    const ObjectEntries* t = entriesOf(o);
    if (!t || t->bodies.empty()) continue;
    // What is tracked on an object is this world's; with one body there is
    // no order among its components to ask about.
    if (t->bodies.size() == 1) return t->bodies[0];
    // With several tracked bodies on one object, the first in component order that is registered
    // in this world is taken.
    for (auto* r : o->getComponents<RigidBody>())
      if (r->entry_ && r->entry_->world == this) return r->entry_;
  }
  return nullptr;
}

// Files the entry under its scene object and, if the object's module slot is free, stores a
// pointer to the record there as a shortcut. Elements of byObject must therefore keep their
// address while other objects come and go. slotsShared notes that some object's slot belongs to
// another owner.
void PhysicsWorldImpl::track(const SceneObject* o, ColliderEntry* e, BodyEntry* b) {
  ObjectEntries& t = byObject[o];
  SceneObject::ModuleSlot& slot = o->moduleSlot();
  if (slot.owner == 0) slot = {slotId, &t};
  else if (slot.owner != slotId) slotsShared = true;
  if (e) t.colliders.push_back(e);
  if (b) t.bodies.push_back(b);
}

void PhysicsWorldImpl::untrack(const SceneObject* o, ColliderEntry* e, BodyEntry* b) {
  auto it = byObject.find(o);
  if (it == byObject.end()) return;
  if (e) std::erase(it->second.colliders, e);
  if (b) std::erase(it->second.bodies, b);
  if (it->second.colliders.empty() && it->second.bodies.empty()) {
    // The slot points into the record about to be erased, so it is emptied first, but only if it
    // is ours.
    SceneObject::ModuleSlot& slot = o->moduleSlot();
    if (slot.owner == slotId) slot = {};
    byObject.erase(it);
  }
}

// Takes a snapshot of the collider's parameters, layer and transform version, against which
// syncCollider later detects changes. The collider then becomes a child of its body's compound, an
// object of its own, or, if no shape can be built, neither.
void PhysicsWorldImpl::place(ColliderEntry& e) {
  Collider& c = *e.collider;
  Collider::WorldShape local;
  c.localShape(local);
  e.params = paramsOf(c, local, e.object->lossyScale());
  e.isTrigger = c.isTrigger && !e.isController;
  e.layer = e.object->layer();
  e.version = e.object->transformVersion();
  e.ws = c.worldShape();
  e.body = bodyFor(c, e.isController);
  bool mesh = e.ws.kind == ColliderShape::Mesh;
  // The warned flag is shared with buildShape, so one entry logs at most one of these messages
  // however often it is placed again.
  if (mesh && e.body && !e.body->kinematic && !e.warned) {
    e.warned = true;
    log::warning("MeshCollider on \"{}\" is under the dynamic body of \"{}\": mesh colliders are static only, so it "
                 "follows its transform instead",
                 e.object->name(), e.body->object->name());
  }
  buildShape(e);
  // A mesh without a usable triangle has no shape. The entry stays registered, and a later change
  // of its parameters brings it back here.
  if (!e.shape) return;
  // Triggers and meshes keep an object of their own even under a body. Their body pointer stays
  // set, so they count as moving and are made kinematic below.
  if (e.body && !e.isTrigger && !mesh) {
    e.inCompound = true;
    e.body->children.push_back(&e);
    rebuildBody(*e.body);
    return;
  }
  e.own = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *e.own;
  o.setCollisionShape(e.shape.get());
  o.setWorldTransform(shapeTransform(e));
  o.setInterpolationWorldTransform(o.getWorldTransform());
  // Pointer and index belong together: the index says which entry type the pointer is cast to, in
  // entryOfObject and objectMoves.
  o.setUserPointer(&e);
  o.setUserIndex(int(OwnerKind::Collider));
  o.setFriction(0.6f);
  int flags = 0;
  if (e.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (e.moves()) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    // Asleep like Bullet's own static bodies: pairs of it and a sleeping
    // body then cost nothing per step.
    o.setActivationState(ISLAND_SLEEPING);
  }
  o.setCollisionFlags(flags);
  // Adding comes last because Bullet computes the object's box and may ask the pair filter right
  // here, and the filter reads the user index and pointer. The open group and mask leave the
  // decision to that filter.
  world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

// Undoes place and may be called on an entry that has no shape or object. The body is rebuilt
// without this child before the shape is freed, as the old compound still points to it.
void PhysicsWorldImpl::unplace(ColliderEntry& e) {
  if (e.inCompound && e.body) {
    std::erase(e.body->children, &e);
    e.inCompound = false;
    rebuildBody(*e.body);
  }
  if (e.own) {
    world.removeCollisionObject(e.own.get());
    e.own.reset();
  }
  // A mesh shape refers to the arrays in e.mesh, so the shape goes first.
  e.shape.reset();
  e.mesh.reset();
  e.body = nullptr;
  e.childIndex = -1;
}

// ============================================================================
// [shapes]

void PhysicsWorldImpl::buildShape(ColliderEntry& e) {
  const Collider::WorldShape& s = e.ws;
  const Collider& c = *e.collider;
  auto warnOnce = [&](const char* field, float value) {
    if (e.warned) return;
    e.warned = true;
    log::warning("{} on \"{}\": {} {} is not a positive size; a small one is used", c.typeName(), e.object->name(),
                 field, value);
  };
  switch (s.kind) {
    case ColliderShape::Box: {
      // The values in e.ws are not the raw fields, so the warning looks at the component itself.
      // The negated comparisons also catch NaN.
      if (auto* b = dynamic_cast<const BoxCollider*>(&c))
        if (Vec3 sz = b->size; !(sz.x > 0 && sz.y > 0 && sz.z > 0)) warnOnce("size", std::min({sz.x, sz.y, sz.z}));
      auto box = std::make_unique<btBoxShape>(toBt(s.halfExtents));
      // The margin is capped at half the thinnest half extent, so it cannot fill a very thin box.
      // A half extent of 0.5 gets 0.001, one of 0.0005 gets 0.00025.
      float minHe = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
      box->setMargin(std::min(kBoxMargin, minHe * 0.5f));
      e.shape = std::move(box);
      break;
    }
    case ColliderShape::Sphere:
      if (auto* sp = dynamic_cast<const SphereCollider*>(&c); sp && !(sp->radius > 0)) warnOnce("radius", sp->radius);
      e.shape = std::make_unique<btSphereShape>(s.radius);
      break;
    case ColliderShape::Capsule: {
      if (auto* cp = dynamic_cast<const CapsuleCollider*>(&c); cp && !(cp->radius > 0)) warnOnce("radius", cp->radius);
      if (auto* cc = dynamic_cast<const CharacterController*>(&c); cc && !(cc->radius > 0)) warnOnce("radius", cc->radius);
      // With almost no straight part, a capsule is the same as a sphere of its radius.
      if (s.halfHeight < 1e-5f) {
        e.shape = std::make_unique<btSphereShape>(s.radius);
      } else if (s.axis == 0) {
        e.shape = std::make_unique<btCapsuleShapeX>(s.radius, 2 * s.halfHeight);
      } else if (s.axis == 2) {
        e.shape = std::make_unique<btCapsuleShapeZ>(s.radius, 2 * s.halfHeight);
      } else {
        // Bullet's capsule height is the distance between the cap centres, without the caps. A
        // half height of 0.5 with radius 0.5 passes 1 and stands 2 tall.
        e.shape = std::make_unique<btCapsuleShape>(s.radius, 2 * s.halfHeight);
      }
      break;
    }
    case ColliderShape::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      const std::vector<Vec3>& verts = m.vertices;
      const std::vector<int>& idx = m.indices;
      auto data = std::make_unique<MeshData>();
      Vec3 scale = e.object->lossyScale();
      int n = int(verts.size()), bad = 0, total = int(idx.size() / 3);
      // Bullet transforms carry no scale, so centre and scale are worked into the vertices. That
      // is why shapeTransform places a mesh by its object's pose alone, and why a change of scale
      // needs a new shape.
      for (const Vec3& v : verts) data->vertices.push_back(toBt(Vec3::scale(v + m.center.get(), scale)));
      // The bound skips one or two indices left over at the end: 7 indices give two triangles and
      // one stray.
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        int i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
        bool ok = i0 >= 0 && i1 >= 0 && i2 >= 0 && i0 < n && i1 < n && i2 < n;
        // The vertices are read only once all three indices are known to be in range. Skipped
        // triangles leave their vertices in the array, where no index refers to them.
        if (ok)
          for (int k : {i0, i1, i2})
            ok = ok && std::isfinite(verts[k].x) && std::isfinite(verts[k].y) && std::isfinite(verts[k].z);
        if (!ok) {
          ++bad;
          continue;
        }
        data->indices.insert(data->indices.end(), {i0, i1, i2});
      }
      if ((bad || idx.size() % 3) && !e.warned) {
        e.warned = true;
        log::error("MeshCollider on \"{}\": {} of {} triangles have bad indices or vertices (and {} stray indices); "
                   "they are left out",
                   e.object->name(), bad, total, int(idx.size() % 3));
      }
      if (data->indices.empty()) return;  // nothing to collide with
      // Bullet keeps raw pointers into these buffers and copies nothing, so neither may grow after
      // this point. Moving the owning pointer into e.mesh below leaves their addresses as they
      // are.
      data->array = std::make_unique<btTriangleIndexVertexArray>(
          int(data->indices.size() / 3), data->indices.data(), int(3 * sizeof(int)), int(data->vertices.size()),
          &data->vertices[0].m_floats[0], int(sizeof(btVector3)));
      auto shape = std::make_unique<btBvhTriangleMeshShape>(data->array.get(), true);
      shape->setMargin(0);
      e.mesh = std::move(data);
      e.shape = std::move(shape);
      break;
    }
  }
  // childShapesMeet reads this pointer to find the collider of a compound child.
  if (e.shape) e.shape->setUserPointer(&e);
}

btTransform PhysicsWorldImpl::objectTransform(const SceneObject& o) const {
  return toBt(o.position(), o.rotation());
}

btTransform PhysicsWorldImpl::shapeTransform(const ColliderEntry& e) const {
  if (e.ws.kind == ColliderShape::Mesh) return objectTransform(*e.object);
  return toBt(e.ws.position, e.ws.rotation);
}

namespace {

// Volumes serve only to share a body's mass among its children. The capsule adds a cylinder and a
// whole sphere: radius 0.5 and half height 0.5 give about 1.31. Meshes never enter a compound and
// count as zero.
float shapeVolume(const Collider::WorldShape& s) {
  switch (s.kind) {
    case ColliderShape::Box:
      return 8 * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    case ColliderShape::Sphere:
      return 4.0f / 3.0f * mathf::kPi * s.radius * s.radius * s.radius;
    case ColliderShape::Capsule:
      return mathf::kPi * s.radius * s.radius * (2 * s.halfHeight + 4.0f / 3.0f * s.radius);
    case ColliderShape::Mesh:
      return 0;
  }
  return 0;
}

// For a capsule the radius is the smallest half size, since the straight part only adds length.
float smallestHalfSize(const Collider::WorldShape& s) {
  switch (s.kind) {
    case ColliderShape::Box:
      return std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    default:
      return s.radius;
  }
}

// The bits for X, Y and Z follow one another from xBit. Freezing only Y gives (1, 0, 1), and
// Bullet scales forces and impulses by it per axis.
btVector3 freezeFactor(uint32_t constraints, uint32_t xBit) {
  return {(constraints & xBit) ? 0.0f : 1.0f, (constraints & (xBit << 1)) ? 0.0f : 1.0f,
          (constraints & (xBit << 2)) ? 0.0f : 1.0f};
}

// Bullet multiplies velocity by (1 - damping) to the power of the step length, so this value makes
// speed fall as exp(-drag * time) whatever the step. Drag 1 gives about 0.632, leaving 37% of the
// speed after one second. Negative or NaN drag means none.
float dampingOf(float drag) {
  if (!(drag > 0)) return 0;
  return std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f);
}

}  // namespace

void PhysicsWorldImpl::removeBodyFromWorld(BodyEntry& b) {
  // Constraints point to the Bullet body, so they must go before it is taken out or replaced.
  if (b.rb) joints->dropBody(b.rb.get());
  if (b.inWorld && b.rb) world.removeRigidBody(b.rb.get());
  b.inWorld = false;
}

// Replaces the Bullet body with one made from the component's current fields and children. Bullet
// wants a body's origin at its centre of mass with the axes along the principal axes of inertia.
// b.principal holds that offset from the scene object, and each conversion between the two poses
// goes through it.
void PhysicsWorldImpl::rebuildBody(BodyEntry& b) {
  RigidBody& r = *b.body;
  btVector3 lv = toBt(r.velocity_), av = toBt(r.angularVelocity_);
  // The velocities of the running body are newer than those stored in the component, so they win
  // when there is one.
  if (b.rb) {
    lv = b.rb->getLinearVelocity();
    av = b.rb->getAngularVelocity();
  }
  bool wasSleeping = b.rb && b.rb->getActivationState() == ISLAND_SLEEPING;
  removeBodyFromWorld(b);

  b.mass = r.mass;
  // The corrected mass is also written back to the component. Otherwise syncBody would see the two
  // differ on every pass and rebuild the body each time.
  if (!(b.mass > 0) || !std::isfinite(b.mass)) {
    log::warning("RigidBody on \"{}\": mass {} is not positive; 1 kg is used", b.object->name(), r.mass);
    b.mass = 1;
    r.mass = 1;
  }
  b.kinematic = r.isKinematic;
  b.useGravity = r.useGravity;
  b.drag = r.drag;
  b.angularDrag = r.angularDrag;
  b.constraints = r.constraints;

  btTransform objT = objectTransform(*b.object);
  btTransform objInv = objT.inverse();
  int n = int(b.children.size());
  std::vector<btTransform> locals(n);
  btAlignedObjectArray<btScalar> masses;
  float totalVolume = 0, smallest = INFINITY;
  for (int i = 0; i < n; ++i) {
    ColliderEntry& c = *b.children[i];
    c.ws = c.collider->worldShape();
    c.local = objInv * shapeTransform(c);
    c.childIndex = i;
    locals[i] = c.local;
    // The floor keeps the total above zero, so the division by it below holds for children of no
    // measurable volume.
    float v = std::max(shapeVolume(c.ws), 1e-9f);
    masses.push_back(v);
    totalVolume += v;
    smallest = std::min(smallest, smallestHalfSize(c.ws));
  }
  b.principal.setIdentity();
  btVector3 inertia(0, 0, 0);
  if (n > 0) {
    // Each child gets mass by its share of the volume: volumes 1 and 3 in a body of mass 8 become
    // 2 and 6.
    for (int i = 0; i < n; ++i) masses[i] = masses[i] / totalVolume * b.mass;
    // This temporary compound, in the object's own space, only serves to find the centre of mass
    // and the inertia. The lasting one needs its children shifted by that result.
    btCompoundShape tmp(false, n);
    for (int i = 0; i < n; ++i) tmp.addChildShape(locals[i], b.children[i]->shape.get());
    tmp.calculatePrincipalAxisTransform(&masses[0], b.principal, inertia);
    // If no usable inertia comes out, the body turns like a solid sphere of its smallest half
    // size, at least 0.01, centred on the first child. The negated test also catches NaN.
    if (!(inertia.x() > 0 && inertia.y() > 0 && inertia.z() > 0) || !std::isfinite(inertia.length2())) {
      b.principal.setIdentity();
      b.principal.setOrigin(tmp.getChildTransform(0).getOrigin());
      btSphereShape(std::max(smallest, 0.01f)).calculateLocalInertia(b.mass, inertia);
    }
    b.compound = std::make_unique<btCompoundShape>(true, n);
    btTransform pInv = b.principal.inverse();
    // Shifting by the inverse puts the centre of mass at the body's origin. A single box centred 1
    // above the object gives a principal origin of (0, 1, 0) and ends up at zero here.
    for (int i = 0; i < n; ++i) b.compound->addChildShape(pInv * locals[i], b.children[i]->shape.get());
    b.empty.reset();
  } else {
    b.compound.reset();
    b.empty = std::make_unique<btEmptyShape>();
    // A body without colliders still needs some inertia to react to torque. A sphere of radius 0.5
    // gives 0.1 per unit of mass on each axis.
    btSphereShape(0.5f).calculateLocalInertia(b.mass, inertia);
  }
  btCollisionShape* shape = n > 0 ? static_cast<btCollisionShape*>(b.compound.get()) : b.empty.get();

  // Bullet takes zero mass to mean that nothing can push the body. b.mass keeps the real value,
  // which syncBody compares with the component.
  float mass = b.kinematic ? 0.0f : b.mass;
  if (b.kinematic) inertia.setZero();
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
  info.m_friction = 0.6f;
  info.m_restitution = 0;
  info.m_linearDamping = dampingOf(b.drag);
  info.m_angularDamping = dampingOf(b.angularDrag);
  b.rb = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *b.rb;
  rb.setWorldTransform(objT * b.principal);
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  rb.setUserPointer(&b);
  rb.setUserIndex(int(OwnerKind::Body));
  int flags = 0;
  if (n == 0) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (b.kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setActivationState(DISABLE_DEACTIVATION);
  }
  rb.setCollisionFlags(flags);
  // Set before the body is added, because adding gives the world's gravity to any dynamic body
  // without this flag.
  rb.setFlags(b.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  world.addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.inWorld = true;
  if (!b.useGravity) rb.setGravity(btVector3(0, 0, 0));
  rb.setLinearFactor(freezeFactor(b.constraints, kFreezePositionX));
  rb.setAngularFactor(freezeFactor(b.constraints, kFreezeRotationX));
  if (!b.kinematic) {
    // The factors scale only forces and impulses, so velocity carried over along a frozen axis is
    // removed by hand.
    rb.setLinearVelocity(lv * rb.getLinearFactor());
    rb.setAngularVelocity(av * rb.getAngularFactor());
    // Continuous collision starts once a body travels more than half its smallest half size in a
    // step. A half size of 0.1 gives a threshold of 0.05 and a swept sphere of 0.04, small enough
    // to lie within the shape.
    if (n > 0 && std::isfinite(smallest)) {
      // Fast small things (arrows, grenades) must not pass through walls.
      rb.setCcdMotionThreshold(smallest * 0.5f);
      rb.setCcdSweptSphereRadius(smallest * 0.4f);
    }
    // Without this, every rebuild would wake a resting body.
    if (wasSleeping) rb.setActivationState(ISLAND_SLEEPING);
  }
  b.version = b.object->transformVersion();
  b.rebuild = false;
}

// ============================================================================
// [sync]

void PhysicsWorldImpl::syncForQuery() {
  if (dirty) {
    fullSync();
  } else if (runtime.time().frameCount() != syncedFrame) {
    frameSync();
  } else if (SceneObject::poseEpoch() != syncedEpoch || !changedShapes.empty()) {
    syncMoved();
  }
}

void PhysicsWorldImpl::noteShapeChange(ColliderEntry& e) {
  // The flag keeps an entry from being listed twice, however many of its fields are written before
  // the next sync.
  if (e.shapeNoted) return;
  e.shapeNoted = true;
  changedShapes.push_back(&e);
}

void PhysicsWorldImpl::syncMoved() {
  movedScratch.clear();
  runtime.drainMovedObjects([&](SceneObject& o) {
    if (entriesOf(&o)) movedScratch.push_back(&o);
  });
  // Bodies first: their children are placed relative to them. Syncing may
  // re-place entries, so look each object up again rather than keeping
  // pointers across the calls.
  for (SceneObject* o : movedScratch) {
    for (size_t i = 0;; ++i) {
      ObjectEntries* t = entriesOf(o);
      if (!t || i >= t->bodies.size()) break;
      syncBody(*t->bodies[i]);
    }
  }
  for (SceneObject* o : movedScratch) {
    for (size_t i = 0;; ++i) {
      ObjectEntries* t = entriesOf(o);
      if (!t || i >= t->colliders.size()) break;
      syncCollider(*t->colliders[i]);
    }
  }
  if (!changedShapes.empty()) {
    // Re-placing touches the broadphase, so go in creation order whatever
    // order the fields were written in.
    changedScratch.swap(changedShapes);
    std::sort(changedScratch.begin(), changedScratch.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->seq < b->seq; });
    // All flags are cleared before the first sync, so a change noted while these run goes into the
    // now empty changedShapes and is not lost.
    for (ColliderEntry* e : changedScratch) e->shapeNoted = false;
    for (ColliderEntry* e : changedScratch) syncCollider(*e);
    changedScratch.clear();
  }
  syncedEpoch = SceneObject::poseEpoch();
}

void PhysicsWorldImpl::frameSync() {
  // Bodies' fields (mass, drag, kinematic, ...) are plain fields: looked at
  // once a frame and by every step.
  for (size_t i = 0; i < bodies.size(); ++i) syncBody(*bodies[i]);
  syncMoved();
  syncedFrame = runtime.time().frameCount();
}

void PhysicsWorldImpl::fullSync() {
  // Everything is looked at: what the journal and the change list hold is
  // covered.
  runtime.drainMovedObjects([](SceneObject&) {});
  // The flags must be cleared along with the list, or noteShapeChange would refuse these colliders
  // from then on.
  for (ColliderEntry* e : changedShapes) e->shapeNoted = false;
  changedShapes.clear();
  // Bodies first: their children are placed relative to them.
  for (size_t i = 0; i < bodies.size(); ++i) syncBody(*bodies[i]);
  for (size_t i = 0; i < colliders.size(); ++i) syncCollider(*colliders[i]);
  syncedEpoch = SceneObject::poseEpoch();
  syncedFrame = runtime.time().frameCount();
  dirty = false;
}

// Mass and the kinematic switch need a new Bullet body; drag, gravity, freezes and pose are
// changed in place. A rebuild takes in all the fields and the pose, so nothing is left to do after
// it.
void PhysicsWorldImpl::syncBody(BodyEntry& b) {
  RigidBody& r = *b.body;
  if (b.rebuild || r.isKinematic != b.kinematic || r.mass != b.mass) {
    rebuildBody(b);
    return;
  }
  btRigidBody& rb = *b.rb;
  if (r.drag != b.drag || r.angularDrag != b.angularDrag) {
    b.drag = r.drag;
    b.angularDrag = r.angularDrag;
    rb.setDamping(dampingOf(b.drag), dampingOf(b.angularDrag));
  }
  if (r.useGravity != b.useGravity) {
    b.useGravity = r.useGravity;
    rb.setFlags(b.useGravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
    // A sleeping body is not simulated and would hang where it is until something else woke it.
    rb.activate(true);
  }
  if (r.constraints != b.constraints) {
    b.constraints = r.constraints;
    rb.setLinearFactor(freezeFactor(b.constraints, kFreezePositionX));
    rb.setAngularFactor(freezeFactor(b.constraints, kFreezeRotationX));
    // The new factors do not touch the velocity already there, so motion along an axis just frozen
    // is stopped here.
    rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
    rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
    rb.activate(true);
  }
  uint64_t v = b.object->transformVersion();
  // The step stores the version after its own write-back, so only poses set from outside get in
  // here. Without that, each step would look like a teleport and keep the body awake.
  if (v != b.version) {
    b.version = v;
    btTransform t = objectTransform(*b.object) * b.principal;
    if (b.kinematic) {
      // The step turns the difference into the velocity that pushes.
      rb.setWorldTransform(t);
    } else {
      rb.setWorldTransform(t);
      // Moving the interpolation pose as well makes this a jump, not a motion that gives the body
      // speed.
      rb.setInterpolationWorldTransform(t);
      rb.activate(true);
    }
    // A step brings the boxes of awake bodies (all that moved) up to date
    // itself, right before it looks for pairs.
    if (!stepping) world.updateSingleAabb(&rb);
  }
}

// Compares the collider with the snapshot from place. A changed shape or a different nearest body,
// as after reparenting, means placing it again; a plain move only updates transforms.
void PhysicsWorldImpl::syncCollider(ColliderEntry& e) {
  Collider& c = *e.collider;
  SceneObject& o = *e.object;
  uint64_t v = o.transformVersion();
  bool moved = v != e.version;
  Collider::WorldShape local;
  c.localShape(local);
  // The scale is part of the pose: unmoved, it is the one last seen.
  ShapeParams p = paramsOf(c, local, moved ? o.lossyScale() : e.params.scale);
  bool reshaped = !(p == e.params);
  if (o.layer() != e.layer) {
    e.layer = o.layer();
    // Contacts made under the old layer are dropped; the next step decides the pair afresh by the
    // new one.
    if (e.own) clearManifolds(e.own.get());
    if (e.inCompound && e.body->rb) clearManifolds(e.body->rb.get());
  }
  if (!moved && !reshaped) return;
  if (reshaped || (moved && bodyFor(c, e.isController) != e.body)) {
    unplace(e);
    place(e);
    return;
  }
  e.version = v;
  e.ws = c.worldShape();
  if (e.inCompound) {
    BodyEntry& b = *e.body;
    // On the body's own object the collider's place in it is its fields'.
    if (e.object == b.object) return;
    btTransform local2 = objectTransform(*b.object).inverse() * shapeTransform(e);
    // When a whole body moves, the colliders on its child objects count as moved too, though their
    // place in it differs only by rounding. Without the tolerance, each such move would rebuild
    // the body.
    if (nearlyEqual(local2, e.local)) return;
    e.local = local2;
    if (b.kinematic) {
      // No mass properties depend on a kinematic body's children, so the child is shifted in place
      // and only the box needs refreshing.
      b.compound->updateChildTransform(e.childIndex, b.principal.inverse() * local2);
      world.updateSingleAabb(b.rb.get());
    } else {
      b.rebuild = true;  // the centre of mass moved
      rebuildBody(b);
    }
  } else if (e.own) {
    e.own->setWorldTransform(shapeTransform(e));
    world.updateSingleAabb(e.own.get());
    // Bodies asleep on a static collider that code moved must notice.
    if (!e.moves()) wakeTouching(e.own.get());
  }
}

void PhysicsWorldImpl::wakeTouching(const btCollisionObject* o) {
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (m->getBody0() == o) const_cast<btCollisionObject*>(m->getBody1())->activate(true);
    if (m->getBody1() == o) const_cast<btCollisionObject*>(m->getBody0())->activate(true);
  }
}

// ============================================================================
// [step]

void PhysicsWorld::fixedStep(float dt) { impl_->step(dt); }

// One step: sync, apply requested moves and angular accelerations, simulate, write the poses back
// and raise the events. The negated test turns away a NaN length as well as zero or less.
void PhysicsWorldImpl::step(float dt) {
  if (!(dt > 0)) return;
  // While this is set, syncBody leaves the bodies' boxes to Bullet, which refreshes them inside
  // the step.
  stepping = true;
  if (dirty) fullSync();
  else frameSync();
  stepping = false;
  joints->stepLength = dt;
  joints->sync();
  for (auto* b : bodies) {
    btRigidBody& rb = *b->rb;
    if (b->hasMovePosition || b->hasMoveRotation) {
      // A request may set only position or only rotation; the other half comes from the object's
      // current pose.
      Vec3 p = b->hasMovePosition ? b->movePosition : b->object->position();
      Quat q = b->hasMoveRotation ? b->moveRotation : b->object->rotation();
      btTransform t = toBt(p, q) * b->principal;
      rb.setWorldTransform(t);
      // A dynamic body jumps to the target. A kinematic one keeps its old interpolation pose, from
      // which Bullet works out the velocity it pushes others with.
      if (!b->kinematic) {
        rb.setInterpolationWorldTransform(t);
        rb.activate(true);
      }
      world.updateSingleAabb(&rb);
    }
    // The acceleration becomes a change of velocity over this step: 10 radians per second squared
    // at 0.02 seconds adds 0.2. A kinematic body's request is cleared below without effect.
    if (!b->kinematic && !(b->pendingAngularAcceleration == Vec3::zero())) {
      rb.setAngularVelocity(rb.getAngularVelocity() +
                            toBt(b->pendingAngularAcceleration * dt) * rb.getAngularFactor());
      rb.activate(true);
    }
    b->pendingAngularAcceleration = Vec3::zero();
    // Recorded after the requested moves, so the freezes below hold a body at its target and not
    // where it was before.
    b->preVelocity = rb.getLinearVelocity();
    b->preAngular = rb.getAngularVelocity();
    b->preCom = rb.getCenterOfMassPosition();
    b->preTransform = rb.getWorldTransform();
  }

  // Zero substeps tells Bullet to advance once by exactly dt, with no clock of its own and no
  // interpolation.
  world.stepSimulation(dt, 0, dt);
  joints->checkBroken();

  // Write poses back, parents before children so a child's world pose is not
  // moved again by its parent's write.
  for (auto* b : bodies) {
    b->depth = 0;
    for (SceneObject* o = b->object->parent(); o; o = o->parent()) ++b->depth;
  }
  std::vector<BodyEntry*> order(bodies.begin(), bodies.end());
  // The stable sort leaves bodies of equal depth in the order they were registered.
  std::stable_sort(order.begin(), order.end(), [](auto* x, auto* y) { return x->depth < y->depth; });
  for (auto* b : order) {
    btRigidBody& rb = *b->rb;
    bool moved = b->hasMovePosition || b->hasMoveRotation;
    // A requested move lasts for one step only.
    b->hasMovePosition = b->hasMoveRotation = false;
    if (b->kinematic) {
      // A kinematic body follows its object, so only a requested move has anything to write back.
      if (moved) {
        btTransform t = rb.getWorldTransform() * b->principal.inverse();
        b->object->setPositionAndRotation(fromBt(t.getOrigin()), fromBt(t.getRotation()));
      }
      b->version = b->object->transformVersion();
      continue;
    }
    // Sleeping bodies have not moved, so their objects are left alone and no transform change is
    // raised.
    if (!rb.isActive() && !moved) continue;
    btVector3 w = rb.getAngularVelocity();
    // Speed over the limit is scaled down with its axis kept: 14 against a limit of 7 is halved. A
    // zero or negative limit stops the spin.
    float limit = std::max(b->body->maxAngularVelocity, 0.0f);
    if (w.length() > limit) rb.setAngularVelocity(limit > 0 ? w * (limit / w.length()) : btVector3(0, 0, 0));
    if (b->constraints) {
      // Freezes hold exactly, whatever the solver's rounding.
      btTransform t = rb.getWorldTransform();
      btVector3 pos = t.getOrigin();
      const btVector3& pre = b->preTransform.getOrigin();
      for (int axis = 0; axis < 3; ++axis)
        if (b->constraints & (kFreezePositionX << axis)) pos[axis] = pre[axis];
      t.setOrigin(pos);
      // The orientation is put back only when all three rotation axes are frozen. With one or two,
      // the angular factor alone holds them.
      if ((b->constraints & kFreezeRotation) == kFreezeRotation) t.setBasis(b->preTransform.getBasis());
      rb.setWorldTransform(t);
      rb.setInterpolationWorldTransform(t);
    }
    // The body's pose is the object's pose times b.principal, so the inverse takes the centre of
    // mass offset out again.
    btTransform t = rb.getWorldTransform() * b->principal.inverse();
    b->object->setPositionAndRotation(fromBt(t.getOrigin()), fromBt(t.getRotation()));
    b->version = b->object->transformVersion();
  }
  // Triggers and compound children below moved bodies follow at once.
  syncMoved();
  // The bodies' fields were read at the start of this step, so queries made while events are
  // raised skip that pass for the rest of the frame.
  syncedFrame = runtime.time().frameCount();
  raiseEvents();
}

}  // namespace eng
