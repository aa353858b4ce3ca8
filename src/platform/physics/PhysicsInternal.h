#pragma once
// The Bullet side of the physics world, shared by the physics sources only
// (PhysicsWorld.cpp: registration, sync, stepping, events; PhysicsQueries.cpp:
// rays, sweeps, overlaps; CharacterController.cpp: the capsule's sweeps).
// Nothing outside src/platform/physics includes this file.
//
// Placement of a collider (ColliderEntry):
//  - a solid box/sphere/capsule whose nearest enabled ancestor body is in
//    the world is a child of that body's compound shape;
//  - everything else (static solids, triggers, meshes, character
//    controllers) is a collision object of its own that follows its
//    transform.
// Bodies (BodyEntry) are btRigidBody objects with a compound shape whose
// frame is the body's centre of mass (`principal` relative to the object).
#include <atomic>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace eng {

struct BodyEntry;
struct PhysicsWorldImpl;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

// Identity of a collider that outlives its entry (ignored pairs).
inline uint64_t colliderKey(const Collider& c) {
  return (uint64_t(c.handleIndex()) << 32) | c.handleGeneration();
}

// What a user pointer on a Bullet object or shape names.
enum class OwnerKind : int { None = 0, Collider = 1, Body = 2 };

// Shape parameters as last built; a difference means a rebuild.
struct ShapeParams {
  Collider::WorldShape local;  // before scale, from localShape()
  Vec3 center;
  Vec3 scale;
  bool isTrigger = false;
  size_t meshVertices = 0, meshIndices = 0;
  const void* meshData = nullptr;
  // Fields exactly (any change must be built); the scale within rounding,
  // as a turning parent recomputes it a hair differently every frame.
  // Inline: every step compares every collider.
  bool operator==(const ShapeParams& o) const {
    auto same = [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return local.kind == o.local.kind && same(local.halfExtents, o.local.halfExtents) &&
           local.radius == o.local.radius && local.halfHeight == o.local.halfHeight && local.axis == o.local.axis &&
           same(center, o.center) && isTrigger == o.isTrigger && meshVertices == o.meshVertices &&
           meshIndices == o.meshIndices && meshData == o.meshData && scale == o.scale;
  }
};

struct MeshData {
  std::vector<btVector3> vertices;  // scaled, object space
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct ColliderEntry {
  PhysicsWorldImpl* world = nullptr;
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  uint64_t seq = 0;   // the collider's creation order (tie breaks)
  bool isController = false;

  // Placement.
  BodyEntry* body = nullptr;  // the attached body in the world, any placement
  bool inCompound = false;
  int childIndex = -1;
  std::unique_ptr<btCollisionObject> own;  // own collision object, when not in a compound
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<MeshData> mesh;
  btTransform local = btTransform::getIdentity();  // compound child: shape frame relative to the body's object

  // State as last synced.
  ShapeParams params;
  Collider::WorldShape ws;  // world shape
  uint64_t version = 0;     // object's transformVersion
  int layer = 0;
  bool isTrigger = false;
  std::vector<uint64_t> ignored;  // colliderKeys never met
  mutable uint64_t stamp = 0;     // query de-duplication
  bool warned = false;            // content warning logged once
  bool shapeNoted = false;        // listed in the world's changed shapes

  // Is this side moving (body of any kind, or a controller)?
  bool moves() const;
  bool dynamic() const;  // attached to a non-kinematic body
};

struct BodyEntry {
  PhysicsWorldImpl* world = nullptr;
  RigidBody* body = nullptr;
  SceneObject* object = nullptr;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderEntry*> children;  // index-aligned with the compound
  btTransform principal = btTransform::getIdentity();  // centre-of-mass frame in the object's frame
  uint64_t version = 0;
  bool inWorld = false;
  bool rebuild = true;  // shape or mass properties need rebuilding

  // Fields as applied.
  float mass = 1, drag = 0, angularDrag = 0.05f;
  bool kinematic = false, useGravity = true;
  uint32_t constraints = 0;

  // Before the step: for relative velocities and freezes.
  btVector3 preVelocity{0, 0, 0}, preAngular{0, 0, 0}, preCom{0, 0, 0};
  btTransform preTransform = btTransform::getIdentity();
  bool hasMovePosition = false, hasMoveRotation = false;
  Vec3 movePosition;
  Quat moveRotation;
  Vec3 pendingAngularAcceleration;
  int depth = 0;
};

// A contact or trigger pair, keyed by the two colliders' creation order.
struct PairKey {
  uint64_t a = 0, b = 0;  // seq, a < b
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairRecord {
  PairKey key;
  ColliderEntry* a = nullptr;
  ColliderEntry* b = nullptr;
};

// An event waiting for delivery; sides are handles so a handler that
// destroys something cannot leave the rest pointing at freed memory.
struct PendingEvent {
  enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind = TriggerEnter;
  Ref<Collider> self, other;
  std::vector<ContactPoint> contacts;  // collisions: from self's side
  Vec3 relativeVelocity;
};

// One query's filter: layers, triggers, and what to leave out.
struct QueryFilter {
  uint32_t layerMask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Collide;
  const Collider* ignore = nullptr;
  // Character sweeps: solids only, the controller's layer row and ignored
  // pairs, not its own hierarchy.
  const ColliderEntry* controller = nullptr;
  bool accepts(const ColliderEntry& e) const;
};

struct JointSet;  // PhysicsJoints.h

struct PhysicsWorldImpl {
  explicit PhysicsWorldImpl(PhysicsWorld& owner);
  ~PhysicsWorldImpl();

  PhysicsWorld& owner;
  Runtime& runtime;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  } filter;

  std::vector<ColliderEntry*> colliders;  // owned; creation order of registration
  std::vector<BodyEntry*> bodies;         // owned
  // What each object carries in this world, so a moved object finds its
  // entries without scanning every collider.
  struct ObjectEntries {
    std::vector<ColliderEntry*> colliders;
    std::vector<BodyEntry*> bodies;
  };
  std::unordered_map<const SceneObject*, ObjectEntries> byObject;  // owns the entries (stable nodes)
  // Set once another world held an object's slot when this one tracked it:
  // from then on an unclaimed slot does not prove an object untracked here.
  bool slotsShared = false;
  const uint64_t slotId = nextSlotId();
  static uint64_t nextSlotId() {
    static std::atomic<uint64_t> next{1};
    return next++;
  }
  const ObjectEntries* entriesOf(const SceneObject* o) const {
    const SceneObject::ModuleSlot& s = o->moduleSlot();
    if (s.owner == slotId) return static_cast<const ObjectEntries*>(s.record);
    if (!slotsShared) return nullptr;
    auto it = byObject.find(o);
    return it == byObject.end() ? nullptr : &it->second;
  }
  ObjectEntries* entriesOf(const SceneObject* o) {
    return const_cast<ObjectEntries*>(std::as_const(*this).entriesOf(o));
  }
  std::vector<SceneObject*> movedScratch;
  // Colliders whose shape fields were written since the last sync.
  std::vector<ColliderEntry*> changedShapes, changedScratch;
  uint32_t layerMasks[32];
  std::unordered_map<uint64_t, std::vector<uint64_t>> ignores;  // colliderKey -> keys
  Vec3 gravity{0, -9.81f, 0};
  std::unique_ptr<JointSet> joints;  // made with the world

  // Sync bookkeeping.
  uint64_t syncedEpoch = 0;
  int64_t syncedFrame = -1;
  bool dirty = true;
  uint64_t queryStamp = 0;

  // Events.
  std::vector<PairRecord> triggerPairs;  // overlapping after the last step, sorted
  std::vector<PairRecord> contactPairs;  // touching after the last step, sorted
  std::vector<PendingEvent> pending;
  bool delivering = false;

  // ---- registration and placement ----
  ColliderEntry* entryOf(const Collider& c) const { return c.entry_; }
  void add(Collider& c);
  // `events`: fire the exits of its trigger pairs (not from destructors).
  void remove(Collider& c, bool events);
  void add(RigidBody& b);
  void remove(RigidBody& b);
  void place(ColliderEntry& e);    // puts e where it belongs now
  void unplace(ColliderEntry& e);  // takes e out of Bullet
  BodyEntry* bodyFor(const Collider& c, bool isController) const;
  void buildShape(ColliderEntry& e);
  void rebuildBody(BodyEntry& b);
  void removeBodyFromWorld(BodyEntry& b);
  void clearManifolds(const btCollisionObject* o);
  void wakeTouching(const btCollisionObject* o);

  // ---- sync ----
  // What moved or changed since the last sync; everything when `dirty`.
  void syncForQuery();
  // Every body and every collider, fields included (after registrations
  // and when asked to).
  void fullSync();
  // The bodies (their fields are looked at once a frame), then what moved
  // or changed.
  void frameSync();
  // Only the entries of objects moved (or with a new layer) since the last
  // sync, and the colliders whose shape fields were written.
  void syncMoved();
  void noteShapeChange(ColliderEntry& e);
  void track(const SceneObject* o, ColliderEntry* e, BodyEntry* b);
  void untrack(const SceneObject* o, ColliderEntry* e, BodyEntry* b);
  void syncCollider(ColliderEntry& e);
  void syncBody(BodyEntry& b);
  bool stepping = false;  // inside step()'s own sync
  btTransform objectTransform(const SceneObject& o) const;
  btTransform shapeTransform(const ColliderEntry& e) const;

  // ---- rules ----
  bool layerCollides(int a, int b) const { return (layerMasks[a & 31] >> (b & 31)) & 1u; }
  static bool pairAllowed(const ColliderEntry& a, const ColliderEntry& b);
  static ColliderEntry* entryOfObject(const btCollisionObject* o, int childIndex);

  // ---- stepping and events ----
  void step(float dt);
  void raiseEvents();
  void dropPairsOf(ColliderEntry& e, bool fireExits);
  void deliver(const PendingEvent& ev);
  void flush();

  // ---- queries (PhysicsQueries.cpp) ----
  float rayLength(Vec3 origin, Vec3 dir, float maxDistance) const;
  int rayAll(Vec3 origin, Vec3 dir, float maxDistance, const QueryFilter& f, std::vector<RaycastHit>& out,
             bool nearestOnly);
  int sweepSphere(Vec3 origin, float radius, Vec3 dir, float maxDistance, const QueryFilter& f,
                  std::vector<RaycastHit>& out, bool nearestOnly);
  // Closest sweep of any convex shape (character controller).
  bool sweep(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f,
             float& fraction, Vec3& normal, Vec3& point);
  // Colliders overlapping a shape placed at `at`; with `contacts`, the
  // penetrating contacts (normal pushing the shape out, depth > 0).
  struct Overlap {
    ColliderEntry* entry;
    Vec3 normal;
    float depth;
  };
  void overlap(btCollisionShape& shape, const btTransform& at, const QueryFilter& f, std::vector<Overlap>& out,
               bool stopAtFirst);
  // Colliders within `radius` of the segment a..b (a == b: a sphere), each
  // once, in no particular order; exact for boxes, spheres and capsules.
  void overlapSegment(Vec3 a, Vec3 b, float radius, const QueryFilter& f, std::vector<ColliderEntry*>& out,
                      bool stopAtFirst);
};

}  // namespace eng
