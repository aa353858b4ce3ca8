/*
 * Turns a head object each late update towards a target, or back to the rest pose captured in
 * awake. lateUpdate rebuilds that rest in world space from the parent's current rotation, picks a
 * wanted rotation within a cone around it, and steps the head there by at most turnSpeed times the
 * frame time.
 */
#include "platform/animation/HeadLook.h"

#include <algorithm>

#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(HeadLook) {
  t.field("target", &HeadLook::target, "what the head follows; none: it rests")
      .field("head", &HeadLook::head, "the bone that turns; unset: this object")
      .field("maxAngle", &HeadLook::maxAngle, "cone around the body's forward [deg, 0..180]")
      .field("turnSpeed", &HeadLook::turnSpeed, "[deg/s, > 0]")
      .op("SetTarget", &HeadLook::SetTarget)
      .op("ClearTarget", &HeadLook::ClearTarget);
}

SceneObject* HeadLook::headObject() const {
  if (auto* h = head.get()) return h;
  return &object();
}

void HeadLook::awake() {
  restLocal_ = headObject()->localRotation();
  haveRest_ = true;
}

void HeadLook::lateUpdate() {
  SceneObject* h = headObject();
  if (!haveRest_) awake();
  Quat parentRot = h->parent() ? h->parent()->rotation() : Quat::identity();
  Quat rest = parentRot * restLocal_;
  Quat wanted = rest;
  if (SceneObject* t = target.get()) {
    Vec3 to = t->position() - h->position();
    // A target at the head's own position gives no direction to look in, so the rest pose stays
    // wanted.
    if (to.sqrMagnitude() > 1e-8f) {
      Quat look = Quat::lookRotation(to.normalized(), rest * Vec3::up());
      float a = Quat::angle(rest, look);
      float limit = std::clamp(maxAngle, 0.0f, 180.0f);
      // With maxAngle 70 and a look 100 degrees from rest, wanted stops 70 degrees along the way.
      wanted = a <= limit ? look : Quat::rotateTowards(rest, look, limit);
    }
  }
  float step = std::max(0.0f, turnSpeed) * time().deltaTime();
  h->setRotation(Quat::rotateTowards(h->rotation(), wanted, step));
}

}  // namespace eng
