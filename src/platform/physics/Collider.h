#pragma once
// Colliders: the shapes objects have in the physics world.
//
// A collider sits on an object and takes the object's world pose, scale and
// layer (0..31). It is in the world while it is enabled and its object is
// active. A collider belongs to the body of its nearest ancestor RigidBody
// (its own object included); the colliders of one body form one compound
// shape. Without a body it is static: it still follows its transform when
// code moves it, but nothing pushes it.
//
// Triggers report overlaps and never push. Which pairs raise trigger and
// collision events is written down in Physics.h.
//
// Moves, shape field changes (size, radius, centre, isTrigger, mesh data)
// and layer changes are all seen by the next query or step. The shape
// fields are ShapeFields: writing one tells the world, so the world looks
// only at colliders that moved or changed, never at all of them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class RigidBody;
class PhysicsWorld;
struct ColliderEntry;  // the world's record of a collider (Bullet side)
struct PhysicsWorldImpl;

// Layer masks: one bit per layer.
constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t layerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

// Axis-aligned box in world space.
struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return size() * 0.5f; }
  bool contains(Vec3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  bool intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  void encapsulate(Vec3 p) {
    min = Vec3::min(min, p);
    max = Vec3::max(max, p);
  }
};

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider;

// A field of a collider's shape. It reads as its value; assigning it tells
// the collider's world (if any) that the shape changed. Not copyable, so
// `Vec3 s = box.size;` reads and `auto s = box.size;` does not compile.
template <class T>
class ShapeField {
 public:
  using wrapped_type = T;  // what reflection reads and writes
  ShapeField(Collider* owner, T value) : value_(std::move(value)), owner_(owner) {}
  ShapeField(const ShapeField&) = delete;
  ShapeField& operator=(const ShapeField& o) { return *this = o.value_; }
  ShapeField& operator=(T value);
  operator const T&() const { return value_; }
  const T& get() const { return value_; }

 private:
  T value_;
  Collider* owner_;
};

class Collider : public SceneComponent {
 public:
  ShapeField<Vec3> center{this, {}};        // offset of the shape in the object's local space [m]
  ShapeField<bool> isTrigger{this, false};  // reports overlaps, never pushes
  // What the surface is made of ("concrete", "metal", "wood", "grass",
  // "water"); footsteps and impacts pick their sounds by it. Empty: the
  // game's default surface.
  std::string surface;

  ~Collider() override;

  virtual ColliderShape shape() const = 0;
  // The object's layer, 0..31.
  int layer() const;
  // The nearest enabled RigidBody on this object or an ancestor, or null.
  RigidBody* attachedRigidBody() const;
  // No body at all. A kinematic body (or a CharacterController) counts as
  // not static: it moves under code.
  bool isStatic() const;
  // World-space bounds of the shape as placed now.
  Bounds bounds() const;
  // The point of the shape nearest to `p` (p itself when inside). Meshes
  // answer with the nearest point of their triangles.
  Vec3 closestPoint(Vec3 p) const;
  // Inside or on the surface; mesh colliders contain nothing.
  bool containsPoint(Vec3 p) const;
  // Appends the surface as world-space triangles (boxes 12, spheres and
  // capsules a coarse mesh, meshes their triangles); indices point into
  // `vertices`, three per triangle, wound so that (b - a) x (c - a) points
  // out of the shape.
  void appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;

  // Shape parameters in world space (scale applied); for the world and
  // debug drawing. `halfExtents` for boxes; `radius` for spheres and
  // capsules; `halfHeight` is half the capsule's straight part, along
  // `axis` (0 x, 1 y, 2 z) of the object.
  struct WorldShape {
    ColliderShape kind = ColliderShape::Box;
    Vec3 position;  // of the shape's centre
    Quat rotation;
    Vec3 halfExtents;
    float radius = 0;
    float halfHeight = 0;
    int axis = 1;
  };
  WorldShape worldShape() const;

  void onEnable() override;
  void onDisable() override;

 protected:
  // Local-space shape before scale, for the world-shape computation.
  virtual void localShape(WorldShape& s) const = 0;
  // A character's capsule: never part of a body, stays upright.
  virtual bool isCharacter() const { return false; }
  PhysicsWorld* physicsWorld() const { return world_; }
  ColliderEntry* entryRecord() const { return entry_; }

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  template <class T>
  friend class ShapeField;
  void shapeChanged();
  ColliderEntry* entry_ = nullptr;  // set while registered with the world
  PhysicsWorld* world_ = nullptr;
};

template <class T>
ShapeField<T>& ShapeField<T>::operator=(T value) {
  value_ = std::move(value);
  owner_->shapeChanged();
  return *this;
}

class BoxCollider : public Collider {
 public:
  ShapeField<Vec3> size{this, Vec3::one()};  // edge lengths in local space [m, > 0]
  ColliderShape shape() const override { return ColliderShape::Box; }

 protected:
  void localShape(WorldShape& s) const override;
};

class SphereCollider : public Collider {
 public:
  ShapeField<float> radius{this, 0.5f};  // [m, > 0]
  ColliderShape shape() const override { return ColliderShape::Sphere; }

 protected:
  void localShape(WorldShape& s) const override;
};

class CapsuleCollider : public Collider {
 public:
  ShapeField<float> radius{this, 0.5f};  // [m, > 0]
  ShapeField<float> height{this, 2};     // end to end, caps included [m, >= 2 * radius]
  ShapeField<int> direction{this, 1};    // axis of the capsule: 0 x, 1 y, 2 z
  ColliderShape shape() const override { return ColliderShape::Capsule; }

 protected:
  void localShape(WorldShape& s) const override;
};

// A static triangle mesh (level geometry). Under a body it still does not
// move with the body's dynamics: it follows its transform like a static
// collider (a warning is logged once).
class MeshCollider : public Collider {
 public:
  ShapeField<std::vector<Vec3>> vertices{this, {}};  // local space [m]
  ShapeField<std::vector<int>> indices{this, {}};    // three per triangle into `vertices`
  ColliderShape shape() const override { return ColliderShape::Mesh; }

 protected:
  void localShape(WorldShape& s) const override;
};

}  // namespace eng
