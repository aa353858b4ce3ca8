#pragma once
// Head-look of a character: the head bone turns towards a follow target,
// within a cone around where the body faces, at a limited turn speed; with
// no target it turns back to its rest pose. Runs after the frame's movement
// (late update), so it corrects whatever the body animation set.
#include "platform/math/Quat.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class SceneObject;

class HeadLook : public SceneComponent {
 public:
  Ref<SceneObject> target;  // what the head follows; none: the head rests
  Ref<SceneObject> head;    // the bone that turns; unset: this component's object
  float maxAngle = 70;      // cone around the body's forward [deg, 0..180]
  float turnSpeed = 240;    // [deg/s, > 0]

  void SetTarget(SceneObject* t) { target = t; }
  void ClearTarget() { target.reset(); }
  bool following() const { return target.get() != nullptr; }

  void awake() override;
  void lateUpdate() override;

 private:
  SceneObject* headObject() const;
  Quat restLocal_;
  bool haveRest_ = false;
};

}  // namespace eng
