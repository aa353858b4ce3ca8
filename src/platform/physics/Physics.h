#pragma once
// The physics world of a runtime (one at a time: the loaded scene's objects
// and the survivors of earlier scenes): queries, the layer matrix, ignored
// pairs, gravity, the fixed step and its events. Bullet stays in the .cpp.
//
// Getting it: `runtime.module<PhysicsWorld>()`, or `physics(*this)` inside a
// component.
//
// Queries take a layer mask (bit n = layer n) and a trigger policy (triggers
// are hit unless told otherwise). A collider that contains the query's start
// is not reported; a zero direction, a zero or negative length or a
// non-finite input gives no hits. Hits of raycastAll/sphereCastAll are one
// per collider, nearest first, ties in collider creation order. Distances
// and normals of boxes, spheres and capsules are exact; mesh triangles are
// hit from either side.
// Pointers in hits and events are valid for the current frame only: keep a
// Ref if you need one later.
//
// Events, raised after every fixed step (both sides receive them; each side
// on the collider's object and, when different, on its body's object):
//  - trigger enter / exit: a pair where at least one collider is a trigger
//    and at least one side has a body (kinematic counts) or is a
//    CharacterController. Static against static never raises anything.
//    Exit also fires when a collider is disabled or destroyed or its object
//    deactivated (at once, to the side still in the world as well).
//  - collision enter: two solid colliders that start touching, when at
//    least one of them has a dynamic (non-kinematic) body. Kinematic or
//    CharacterController against static or kinematic raises nothing.
// The layer matrix and ignored pairs apply to triggers and contacts alike;
// colliders of one body never meet each other.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Vec3.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Runtime.h"

namespace eng {

class RigidBody;
class CharacterController;
struct PhysicsWorldImpl;

enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
  Vec3 point;          // where the query touched the collider [world, m]
  Vec3 normal;         // surface normal there, out of the collider
  float distance = 0;  // from the origin along the direction [m]
  Collider* collider = nullptr;
  RigidBody* rigidBody = nullptr;  // the collider's attached body, or null
  int triangleIndex = -1;          // mesh colliders: the triangle hit
  SceneObject* object() const { return collider ? &collider->object() : nullptr; }
};

struct ContactPoint {
  Vec3 point;              // world [m]
  Vec3 normal;             // from the other collider towards this one
  float separation = 0;    // negative when penetrating [m]
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What a collision enter tells one side about the other.
struct Collision {
  Collider* collider = nullptr;     // the other collider
  SceneObject* object = nullptr;    // its object
  RigidBody* rigidBody = nullptr;   // its body, or null
  Collider* thisCollider = nullptr; // the receiving side's collider
  std::vector<ContactPoint> contacts;
  Vec3 relativeVelocity;            // other's velocity minus this side's, at the first contact [m/s]
};

struct DebugLine {
  Vec3 from, to;
  Color4 color;
};

class PhysicsWorld : public RuntimeModule {
 public:
  explicit PhysicsWorld(Runtime& runtime);
  ~PhysicsWorld() override;

  Runtime& runtime() const { return runtime_; }

  // ---- settings -----------------------------------------------------------
  Vec3 gravity() const;
  void setGravity(Vec3 g);  // [m/s2], default (0, -9.81, 0)
  // The layer matrix (symmetric; everything collides by default).
  void setLayerCollision(int a, int b, bool collide);
  bool layerCollides(int a, int b) const;
  // Stops (or restores) contacts and triggers between two colliders. Lasts
  // while both exist.
  void ignoreCollision(Collider* a, Collider* b, bool ignore = true);
  bool collisionIgnored(const Collider* a, const Collider* b) const;

  // ---- queries ------------------------------------------------------------
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = INFINITY,
               uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
               QueryTriggers triggers = QueryTriggers::Collide);
  std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = INFINITY,
                                     uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide);
  // The same into a caller's buffer (cleared first); returns the count.
  int raycastAll(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& out, float maxDistance = INFINITY,
                 uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  // A sphere of `radius` swept from `origin`; the hit point is on the
  // collider, distance is how far the sphere's centre travelled.
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = INFINITY,
                  uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  std::vector<RaycastHit> sphereCastAll(Vec3 origin, float radius, Vec3 direction, float maxDistance = INFINITY,
                                        uint32_t layerMask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::Collide);
  // The nearest hit on the segment start..end.
  bool linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask = kAllLayers,
                QueryTriggers triggers = QueryTriggers::Collide);
  bool linecast(Vec3 start, Vec3 end, uint32_t layerMask = kAllLayers,
                QueryTriggers triggers = QueryTriggers::Collide);
  // Colliders touching or inside the sphere, in creation order.
  std::vector<Collider*> overlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  // Is anything in the sphere / the capsule between the centres a and b?
  // `ignore` (optional) is left out, e.g. the asking character itself.
  bool checkSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                   QueryTriggers triggers = QueryTriggers::Collide, const Collider* ignore = nullptr);
  bool checkCapsule(Vec3 a, Vec3 b, float radius, uint32_t layerMask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::Collide, const Collider* ignore = nullptr);

  // ---- stepping -----------------------------------------------------------
  int order() const override { return -100; }  // before other modules' steps
  // Syncs moved colliders, steps Bullet once by dt, writes dynamic poses
  // back, then raises the step's trigger and collision events.
  void fixedStep(float dt) override;
  // Looks at every body and collider now, moved or not. Queries and steps
  // bring what moved or changed up to date themselves.
  void syncTransforms();

  // ---- debug --------------------------------------------------------------
  // Wireframes of every collider in the world (triggers in another colour).
  std::vector<DebugLine> debugLines() const;
  int colliderCount() const;
  int bodyCount() const;

  // ---- registration (colliders, bodies, controllers) ---------------------
  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  void addBody(RigidBody& b);
  void removeBody(RigidBody& b);
  // Runs a body's pending field changes now (before a call on it).
  void syncBody(RigidBody& b);
  // The Bullet side, for the physics sources only.
  PhysicsWorldImpl& impl() { return *impl_; }
  const PhysicsWorldImpl& impl() const { return *impl_; }

 private:
  Runtime& runtime_;
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

// The physics world of a component's runtime.
inline PhysicsWorld& physics(const SceneComponent& c) { return c.runtime().module<PhysicsWorld>(); }
inline PhysicsWorld& physics(Runtime& rt) { return rt.module<PhysicsWorld>(); }

}  // namespace eng
