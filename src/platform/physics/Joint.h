#pragma once
// A joint between the rigid body on its object and a connected body (or the
// world when none is given): a cone with twist (shoulders, hips, neck) or a
// hinge about one axis (elbows, knees), with limits and a break force.
//
// The joint holds the two bodies at the relative pose they have when the
// joint is made in the world (when both bodies are in it), so a ragdoll
// built in its standing pose rests there. Switching a body between
// kinematic and dynamic keeps the joint (it is remade at the current pose
// before the next step). A broken joint stays broken until it is disabled
// and enabled again.
#include <cmath>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class RigidBody;
class PhysicsWorld;

class Joint : public SceneComponent {
 public:
  // ---- designer fields ---------------------------------------------------
  Ref<RigidBody> connectedBody;   // the other body; none: the world
  Vec3 anchor;                    // the joint's point [m, this object's local space]
  Vec3 axis{1, 0, 0};             // twist axis (cone) or hinge axis [local, non-zero]
  bool hinge = false;             // a hinge about `axis`; otherwise a cone with twist
  float swingLimit1 = 30;         // cone: swing away from `axis` [deg, 0..180]
  float swingLimit2 = 30;         // cone: swing in the other plane [deg, 0..180]
  float twistLimit = 20;          // cone: twist about `axis` either way [deg, 0..180]
  float lowLimit = -90;           // hinge: lowest angle [deg, -180..0]
  float highLimit = 0;            // hinge: highest angle [deg, 0..180]
  float breakForce = INFINITY;    // force that breaks the joint [N, > 0]
  bool enableCollision = false;   // the two bodies collide with each other

  // ---- state ---------------------------------------------------------------
  bool broken() const { return broken_; }
  // Is the joint acting in the world now?
  bool active() const;

  ~Joint() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend struct JointSet;
  PhysicsWorld* world_ = nullptr;
  bool broken_ = false;
};

}  // namespace eng
