#pragma once
// A rigid body: gives the colliders on its object and its descendants (down
// to the next body) mass and motion. Dynamic bodies are moved by the physics
// step and write their pose back to the object after it; kinematic bodies
// follow their object (or MovePosition/MoveRotation) and push dynamic ones.
//
// The designer fields may be changed at run time (switching isKinematic,
// freezes, mass, drag, gravity); the body picks the change up before the
// next step and before any call on it. A body is in the world while it is
// enabled and its object active; a disabled body leaves its colliders static.
#include <cstdint>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class PhysicsWorld;
struct BodyEntry;  // the world's record of a body (Bullet side)
struct PhysicsWorldImpl;
struct JointSet;

// How AddForce and friends apply their argument.
enum class ForceMode {
  Force,           // continuous force [N], spread over the next step: dv = F / m * dt
  Impulse,         // at once [N s = kg m/s]: dv = I / m
  VelocityChange,  // at once, mass ignored [m/s]: dv = v
  Acceleration,    // continuous, mass ignored [m/s2]: dv = a * dt
};

// Freeze bits of RigidBody::constraints (world axes).
enum RigidBodyConstraints : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 0,
  kFreezePositionY = 1u << 1,
  kFreezePositionZ = 1u << 2,
  kFreezeRotationX = 1u << 3,
  kFreezeRotationY = 1u << 4,
  kFreezeRotationZ = 1u << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class RigidBody : public SceneComponent {
 public:
  // ---- designer fields ---------------------------------------------------
  float mass = 1;                // [kg, > 0]
  float drag = 0;                // linear damping [1/s, >= 0]
  float angularDrag = 0.05f;     // angular damping [1/s, >= 0]
  float maxAngularVelocity = 7;  // spin limit [rad/s, > 0]
  bool useGravity = true;
  bool isKinematic = false;      // moved by code, not by forces
  uint32_t constraints = 0;      // RigidBodyConstraints bits

  ~RigidBody() override;

  // ---- forces (ignored by kinematic bodies; they wake a sleeping body) --
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  // Also turns the body by the lever arm from its centre of mass.
  void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
  // Torques in world axes [N m] (or their impulse / velocity change forms).
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // The same in the object's local axes.
  void AddRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);

  // ---- motion -------------------------------------------------------------
  Vec3 velocity() const;  // [m/s]
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // [rad/s], world axes
  void setAngularVelocity(Vec3 w);
  // Velocity of a world point carried by the body.
  Vec3 pointVelocity(Vec3 worldPoint) const;
  Vec3 worldCenterOfMass() const;

  // The body's pose; equals the object's after every step.
  Vec3 position() const;
  Quat rotation() const;
  // Moves the body at the next physics step: a kinematic body travels there
  // (pushing what it meets), a dynamic one is placed there.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);

  // ---- freezes --------------------------------------------------------
  bool frozen(RigidBodyConstraints bit) const { return (constraints & bit) != 0; }
  void setFrozen(RigidBodyConstraints bits, bool on) { constraints = on ? (constraints | bits) : (constraints & ~uint32_t(bits)); }

  // ---- sleeping -------------------------------------------------------
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  friend struct JointSet;
  BodyEntry* entry_ = nullptr;  // set while in the world
  PhysicsWorld* world_ = nullptr;
  // Kept while out of the world, so a deactivated body resumes its motion.
  Vec3 velocity_, angularVelocity_;
};

}  // namespace eng
