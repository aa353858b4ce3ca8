// RigidBody: registration and the calls game code makes on a body; the
// Bullet body itself lives in the world (PhysicsWorld.cpp).
#include "platform/physics/RigidBody.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(RigidBody) {
  // The top of the constraints range, 63, is the sum of the six freeze bits 1+2+4+8+16+32, so a
  // new bit in RigidBodyConstraints also needs this range and its text widened.
  t.field("mass", &RigidBody::mass, "mass [kg, 1e-6..1e9]").range(1e-6, 1e9)
      .field("drag", &RigidBody::drag, "linear damping [1/s, 0..1e6]").range(0, 1e6)
      .field("angularDrag", &RigidBody::angularDrag, "angular damping [1/s, 0..1e6]").range(0, 1e6)
      .field("maxAngularVelocity", &RigidBody::maxAngularVelocity, "spin limit [rad/s, 0..1e6]").range(0, 1e6)
      .field("useGravity", &RigidBody::useGravity, "falls under the world's gravity")
      .field("isKinematic", &RigidBody::isKinematic, "moved by code, not by forces")
      .field("constraints", &RigidBody::constraints,
             "freeze bits: 1/2/4 position x/y/z, 8/16/32 rotation x/y/z (world axes)")
      .range(0, 63);
}

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The live Bullet body with the component's field changes applied, or null
// while the body is out of the world.
btRigidBody* live(const RigidBody& r, BodyEntry* e, PhysicsWorld* w) {
  // Both pointers are null while the body is out of the world, so a non-null result also tells
  // callers that entry_ may be dereferenced.
  if (!e || !w) return nullptr;
  // The sync takes a non-const body, hence the cast: even const getters such as velocity() push
  // changed fields to Bullet first.
  w->syncBody(const_cast<RigidBody&>(r));
  return e->rb.get();
}

// One NaN or infinity would spread through Bullet's velocities and poses, so callers return before
// touching any state when this gives false.
bool checkInput(const RigidBody& r, const char* what, Vec3 v) {
  if (finite(v)) return true;
  log::error("RigidBody on \"{}\": {} ({}, {}, {}) is not finite; ignored", r.object().name(), what, v.x, v.y, v.z);
  return false;
}

}  // namespace

RigidBody::~RigidBody() {
  if (world_) world_->removeBody(*this);
}

void RigidBody::onEnable() { physics(*this).addBody(*this); }

void RigidBody::onDisable() {
  if (world_) world_->removeBody(*this);
}

void RigidBody::AddForce(Vec3 force, ForceMode mode) {
  if (!checkInput(*this, "force", force)) return;
  btRigidBody* rb = live(*this, entry_, world_);
  // Tested after live(), so that a change of isKinematic has already been passed on to the record.
  if (!rb || entry_->kinematic) return;
  btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force:
      rb->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Bullet divides by the mass during the step; multiplying here cancels that out.
      rb->applyCentralForce(f * entry_->mass);
      break;
    case ForceMode::Impulse:
      rb->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      // Bullet's setter does not apply the linear factor as the apply calls do, so it is
      // multiplied in by hand. With a factor of (0, 1, 1), a change of (3, 4, 0) adds only (0, 4,
      // 0).
      rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor());
      break;
  }
  // Bullet does not move a sleeping body, so without this the force would have no visible effect.
  rb->activate(true);
}

void RigidBody::AddRelativeForce(Vec3 localForce, ForceMode mode) {
  // A non-finite vector is caught in AddForce, whose log line then shows the converted values.
  AddForce(object().transformDirection(localForce), mode);
}

void RigidBody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
  if (!checkInput(*this, "force", force) || !checkInput(*this, "position", worldPosition)) return;
  btRigidBody* rb = live(*this, entry_, world_);
  if (!rb || entry_->kinematic) return;
  btVector3 f = toBt(force);
  // Bullet wants the offset from the centre of mass, not the world point. An offset of (0, 2, 0)
  // with a force of (3, 0, 0) gives a torque of (0, 0, -6).
  btVector3 rel = toBt(worldPosition) - rb->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force:
      rb->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      rb->applyForce(f * entry_->mass, rel);
      break;
    case ForceMode::Impulse:
      rb->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      // Going through an impulse keeps the spin from the lever arm; with mass 4, an argument of 3
      // becomes an impulse of 12 and changes the centre's velocity by 3.
      rb->applyImpulse(f * entry_->mass, rel);
      break;
  }
  rb->activate(true);
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!checkInput(*this, "torque", torque)) return;
  btRigidBody* rb = live(*this, entry_, world_);
  if (!rb || entry_->kinematic) return;
  btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force:
      rb->applyTorque(t);
      break;
    case ForceMode::Impulse:
      rb->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor());
      break;
    case ForceMode::Acceleration:
      // Spread over the next step, mass ignored.
      entry_->pendingAngularAcceleration += torque;
      break;
  }
  rb->activate(true);
}

void RigidBody::AddRelativeTorque(Vec3 localTorque, ForceMode mode) {
  AddTorque(object().transformDirection(localTorque), mode);
}

Vec3 RigidBody::velocity() const {
  if (btRigidBody* rb = live(*this, entry_, world_)) return fromBt(rb->getLinearVelocity());
  return velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
  if (!checkInput(*this, "velocity", v)) return;
  btRigidBody* rb = live(*this, entry_, world_);
  if (!rb) {
    // Stored as given, without the freeze factors, since there is no Bullet body to ask.
    velocity_ = v;
    return;
  }
  if (entry_->kinematic) return;
  rb->setLinearVelocity(toBt(v) * rb->getLinearFactor());
  // Setting zero does not wake the body, so code that zeroes the velocity every frame lets it stay
  // asleep.
  if (!(v == Vec3::zero())) rb->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
  if (btRigidBody* rb = live(*this, entry_, world_)) return fromBt(rb->getAngularVelocity());
  return angularVelocity_;
}

void RigidBody::setAngularVelocity(Vec3 w) {
  if (!checkInput(*this, "angular velocity", w)) return;
  btRigidBody* rb = live(*this, entry_, world_);
  if (!rb) {
    angularVelocity_ = w;
    return;
  }
  if (entry_->kinematic) return;
  btVector3 bw = toBt(w) * rb->getAngularFactor();
  float limit = std::max(maxAngularVelocity, 0.0f);
  // The limit applies after frozen axes are removed, so they use up none of it. With a limit of 7,
  // (0, 14, 0) is scaled by 0.5 to (0, 7, 0), keeping the axis; a zero or negative limit stops the
  // spin.
  if (bw.length() > limit) bw = limit > 0 ? bw * (limit / bw.length()) : btVector3(0, 0, 0);
  rb->setAngularVelocity(bw);
  if (!(w == Vec3::zero())) rb->activate(true);
}

Vec3 RigidBody::worldCenterOfMass() const {
  if (btRigidBody* rb = live(*this, entry_, world_)) return fromBt(rb->getCenterOfMassPosition());
  return object().position();
}

Vec3 RigidBody::pointVelocity(Vec3 worldPoint) const {
  if (btRigidBody* rb = live(*this, entry_, world_))
    return fromBt(rb->getVelocityInLocalPoint(toBt(worldPoint) - rb->getCenterOfMassPosition()));
  // The same rule as Bullet's, with the object's position standing for the centre of mass:
  // velocity (3, 0, 0), spin (0, 0, 2) and offset (1, 0, 0) give (3, 2, 0).
  return velocity_ + Vec3::cross(angularVelocity_, worldPoint - object().position());
}

Vec3 RigidBody::position() const {
  // A pending move is reported at once, so code that reads the position back after MovePosition
  // sees its target although the object has not moved yet.
  if (entry_ && entry_->hasMovePosition) return entry_->movePosition;
  return object().position();
}

Quat RigidBody::rotation() const {
  if (entry_ && entry_->hasMoveRotation) return entry_->moveRotation;
  return object().rotation();
}

void RigidBody::MovePosition(Vec3 p) {
  if (!checkInput(*this, "position", p)) return;
  if (!entry_) {
    object().setPosition(p);
    return;
  }
  // A second call before the move is carried out replaces the first target; moves do not add up.
  entry_->hasMovePosition = true;
  entry_->movePosition = p;
}

void RigidBody::MoveRotation(Quat q) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
    log::error("RigidBody on \"{}\": rotation is not finite; ignored", object().name());
    return;
  }
  if (!entry_) {
    object().setRotation(q.normalized());
    return;
  }
  entry_->hasMoveRotation = true;
  entry_->moveRotation = q.normalized();
}

void RigidBody::sleep() {
  btRigidBody* rb = live(*this, entry_, world_);
  if (!rb || entry_->kinematic) return;
  // Cleared first, so the body does not take up its old motion again when something wakes it.
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
  if (btRigidBody* rb = live(*this, entry_, world_)) rb->activate(true);
}

bool RigidBody::isSleeping() const {
  btRigidBody* rb = live(*this, entry_, world_);
  // A body that is only about to fall asleep counts as awake, as does a kinematic one or one out
  // of the world.
  return rb && !entry_->kinematic && rb->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace eng
