#pragma once
// Scene helpers around physics: contact events, a platform that carries the
// player, pushes, freezes, and a speed readout for development.
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
}

namespace game {

// On a physical collision with an object tagged "Player": logs it and fires
// OnContact.
class CollisionExample : public eng::SceneComponent {
 public:
  eng::SceneEvent OnContact;

  void onCollisionEnter(const eng::Collision& c) override;
};

// While the Player object is inside this object's trigger volume, the
// player, its camera and its body model ride along as children of
// ObjectToParent (keeping their world placement); when it leaves they
// become top-level objects again. Only the Player object itself counts.
class PlatformAttach : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> Player;
  eng::Ref<eng::SceneObject> FPSCamera;
  eng::Ref<eng::SceneObject> PlayerCharacterModel;
  eng::Ref<eng::SceneObject> ObjectToParent;

  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

 private:
  bool isPlayer(const eng::Collider& other) const;
};

// First frame: pushes every body on its object and descendants.
class ForceApplier : public eng::SceneComponent {
 public:
  eng::Vec3 force{0, 10, 0};                           // [N, N s, m/s or m/s2 by mode]
  eng::ForceMode forceMode = eng::ForceMode::Impulse;  // 0 force, 1 impulse, 2 velocity change, 3 acceleration

  void start() override;
};

// First frame and ApplyForceToAll(): pushes every listed body.
class ForceApplierSelect : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::RigidBody>> physicsBodies;  // unset entries are passed over
  eng::Vec3 force{0, 10, 0};
  eng::ForceMode forceMode = eng::ForceMode::Impulse;

  void start() override;
  void ApplyForceToAll();
};

// First frame and FreezeAllConstraints(): every body on its object and
// descendants is frozen in position and rotation; UnfreezeAllConstraints()
// lifts all those freezes.
class FreezeAllConstraintsInChildren : public eng::SceneComponent {
 public:
  void start() override;
  void FreezeAllConstraints();
  void UnfreezeAllConstraints();
};

// Development aid: logs its body's speed in km/h every frame.
class SpeedCounter : public eng::SceneComponent {
 public:
  eng::Ref<eng::RigidBody> rb;  // the body on its object, found on the first frame

  void start() override;
  void update() override;
};

}  // namespace game
