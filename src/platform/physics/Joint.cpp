// Joint: registration, and the world's JointSet that keeps a Bullet
// constraint (cone-twist or hinge) for each joint whose bodies are in the
// world.
#include "platform/physics/Joint.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsJoints.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

// Enabling a joint only adds an entry to the world's JointSet; sync builds the Bullet constraint
// once the bodies it needs are live, and rebuilds it when either body pointer changes. checkBroken
// turns a constraint that Bullet has disabled into the joint's broken_ flag, which stops sync from
// building it again. Entries and constraints refer to bodies by raw pointer, so dropBody has to
// run before a Bullet body is destroyed.
ENG_COMPONENT(Joint) {
  t.field("connectedBody", &Joint::connectedBody, "the other body; none: the world")
      .field("anchor", &Joint::anchor, "joint point [m, local]")
      .field("axis", &Joint::axis, "twist or hinge axis [local, non-zero]")
      .field("hinge", &Joint::hinge, "a hinge about axis; otherwise a cone with twist")
      .field("swingLimit1", &Joint::swingLimit1, "cone swing [deg, 0..180]")
      .field("swingLimit2", &Joint::swingLimit2, "cone swing, other plane [deg, 0..180]")
      .field("twistLimit", &Joint::twistLimit, "cone twist either way [deg, 0..180]")
      .field("lowLimit", &Joint::lowLimit, "hinge lowest angle [deg]")
      .field("highLimit", &Joint::highLimit, "hinge highest angle [deg]")
      .field("breakForce", &Joint::breakForce, "[N, > 0]; infinite never breaks")
      .field("enableCollision", &Joint::enableCollision, "the joined bodies collide");
}

Joint::~Joint() {
  if (world_) world_->impl().joints->remove(*this);
}

void Joint::onEnable() {
  // Re-enabling is what mends a broken joint: sync skips it while this flag is set.
  broken_ = false;
  world_ = &physics(*this);
  world_->impl().joints->add(*this);
}

void Joint::onDisable() {
  if (world_) world_->impl().joints->remove(*this);
  world_ = nullptr;
}

bool Joint::active() const { return world_ && world_->impl().joints->active(*this); }

// ---------------------------------------------------------------------------

namespace {

}  // namespace

// The body's Bullet body while it is in this world (the step has synced it).
btRigidBody* JointSet::liveBody(const RigidBody* r) const {
  if (!r) return nullptr;
  BodyEntry* e = r->entry_;
  // An entry of another world gives null too, so a constraint never spans two worlds.
  return e && e->world == &world && e->inWorld ? e->rb.get() : nullptr;
}

namespace {

// A frame at `origin` whose x axis is `axis` (both in the same space).
btTransform frameAlong(const btVector3& origin, btVector3 axis) {
  // A zero axis cannot be normalized, so it falls back to x.
  if (axis.length2() < 1e-12f) axis = btVector3(1, 0, 0);
  axis.normalize();
  // The helper must not be nearly parallel to the axis, or the cross product vanishes. Axis
  // (0,1,0) takes helper z, giving z = (1,0,0) and y = (0,0,1), still right-handed.
  btVector3 helper = std::fabs(axis.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1);
  btVector3 z = axis.cross(helper).normalized();
  btVector3 y = z.cross(axis).normalized();
  // btMatrix3x3 takes its values row by row, so the three axes end up as columns.
  btMatrix3x3 basis(axis.x(), y.x(), z.x(), axis.y(), y.y(), z.y(), axis.z(), y.z(), z.z());
  return btTransform(basis, origin);
}

}  // namespace

JointSet::~JointSet() {
  for (auto& e : entries) {
    drop(*e);
    // A joint that outlives the set then skips remove in its destructor and onDisable.
    e->joint->world_ = nullptr;
  }
}

JointSet::Entry* JointSet::find(const Joint& j) const {
  for (auto& e : entries)
    if (e->joint == &j) return e.get();
  return nullptr;
}

void JointSet::add(Joint& j) {
  if (find(j)) return;
  auto e = std::make_unique<Entry>();
  e->joint = &j;
  entries.push_back(std::move(e));
}

void JointSet::remove(Joint& j) {
  auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e->joint == &j; });
  if (it == entries.end()) return;
  drop(**it);
  entries.erase(it);
}

void JointSet::drop(Entry& e) {
  // The world keeps a raw pointer, so the constraint must leave it before reset frees it.
  if (e.constraint) world.world.removeConstraint(e.constraint.get());
  e.constraint.reset();
  e.a = e.b = nullptr;
}

void JointSet::dropBody(const btRigidBody* rb) {
  if (!rb) return;
  // The entry itself stays, so a later sync can join the replacement body.
  for (auto& e : entries)
    if (e->constraint && (e->a == rb || e->b == rb)) drop(*e);
}

bool JointSet::active(const Joint& j) const {
  Entry* e = find(j);
  return e && e->constraint && e->constraint->isEnabled();
}

void JointSet::sync() {
  for (auto& ep : entries) {
    Entry& e = *ep;
    Joint& j = *e.joint;
    if (j.broken_) continue;
    RigidBody* own = j.object().getComponent<RigidBody>();
    btRigidBody* a = liveBody(own);
    btRigidBody* b = j.connectedBody ? liveBody(j.connectedBody.get()) : nullptr;
    // While the bodies stay the same the constraint is kept, so edits to anchor, axis or limits
    // show only after a rebuild.
    if (e.constraint && e.a == a && e.b == b) continue;
    drop(e);
    if (!a || (j.connectedBody && !b)) continue;  // waits for its bodies
    if (!own) continue;
    BodyEntry* ea = own->entry_;
    // The joint frame in the object's space, then in the Bullet body's
    // (centre-of-mass) space.
    const Vec3 s = j.object().lossyScale();
    // Bullet's frames carry no scale, so it goes into the anchor here: 0.5 under a scale of 2
    // becomes 1 m.
    btTransform local = frameAlong(toBt(Vec3(j.anchor.x * s.x, j.anchor.y * s.y, j.anchor.z * s.z)), toBt(j.axis));
    btTransform frameA = ea->principal.inverse() * local;
    // The other body's frame is derived from this one, so the two coincide at build time and the
    // current pose becomes the joint's rest pose.
    btTransform worldFrame = a->getWorldTransform() * frameA;
    btTypedConstraint* c = nullptr;
    if (j.hinge) {
      // Bullet's hinge turns about its frame's z axis: put `axis` there.
      btTransform zA = frameA * btTransform(btQuaternion(btVector3(0, 1, 0), -SIMD_HALF_PI));
      btTransform zWorld = a->getWorldTransform() * zA;
      btHingeConstraint* h = b ? new btHingeConstraint(*a, *b, zA, b->getWorldTransform().inverse() * zWorld)
            : new btHingeConstraint(*a, zA);
      h->setLimit(j.lowLimit * mathf::kDeg2Rad, j.highLimit * mathf::kDeg2Rad);
      c = h;
    } else {
      btConeTwistConstraint* ct = b ? new btConeTwistConstraint(*a, *b, frameA,
                                                                b->getWorldTransform().inverse() * worldFrame)
                                    : new btConeTwistConstraint(*a, frameA);
      ct->setLimit(std::clamp(j.swingLimit1, 0.0f, 180.0f) * mathf::kDeg2Rad,
                   std::clamp(j.swingLimit2, 0.0f, 180.0f) * mathf::kDeg2Rad,
                   std::clamp(j.twistLimit, 0.0f, 180.0f) * mathf::kDeg2Rad);
      c = ct;
    }
    // Bullet compares impulses, not forces: 600 N over a 0.02 s step is 12 N s. Otherwise its
    // default threshold, infinity, stays.
    if (std::isfinite(j.breakForce) && j.breakForce > 0) c->setBreakingImpulseThreshold(j.breakForce * stepLength);
    e.constraint.reset(c);
    e.a = a;
    e.b = b;
    // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
    world.world.addConstraint(c, !j.enableCollision);
  }
}

void JointSet::checkBroken() {
  for (auto& e : entries) {
    // Bullet disables a constraint itself when its impulse passes the threshold.
    if (!e->constraint || e->constraint->isEnabled()) continue;
    e->joint->broken_ = true;
    drop(*e);
  }
}

}  // namespace eng
