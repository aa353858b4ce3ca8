#pragma once
// Small components that projectiles and dropped things carry:
//   ArrowObject     a fired arrow: flies on its body, sticks where it hits,
//                   can be picked up again
//   GrenadeObject   a thrown grenade: explodes when its fuse runs out
//   ShellEjection   an ejected shell: spins out, returns to its pool
//   WeaponPickup    a weapon lying in the world, optionally removed later
#include <string>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class RigidBody;
class BoxCollider;
class Collider;
struct Collision;
}

namespace game {

class WeaponBehavior;
class FPSPlayer;

class ArrowObject : public eng::SceneComponent {
 public:
  float damageAdd = 0;          // designer bonus at a full pull
  float damageAddAmt = 0;       // bonus of this shot (written by the bow)
  float velFactor = 1;          // pull share of this shot (written by the bow)
  int objectPoolIndex = 0;      // pool it came from
  float visibleDelay = 0;       // hidden for this long after the launch [s]
  float baseDamage = 20;
  float lifeTime = 30;          // [s] before it returns to its pool or goes away
  eng::Ref<eng::RigidBody> body;
  eng::Ref<eng::BoxCollider> boxCollider;
  bool falling = false;         // knocked loose: falls as a physics object
  bool stuck = false;
  float launchTime = -16;
  eng::Ref<eng::SceneObject> shooter;  // who loosed it (written by the bow): the NPC it wounds turns on him

  // Resets the arrow for a new flight.
  void InitializeProjectile();

  void awake() override;
  void update() override;
  void onCollisionEnter(const eng::Collision& c) override;
};

class GrenadeObject : public eng::SceneComponent {
 public:
  float fuseTimeAmt = 3;        // [s] to detonation (written by the throw)
  float radius = 6;             // [m]
  float damage = 150;           // at the centre; falls off to 0 at the radius
  std::string explosionSound;
  bool exploded = false;
  float armedTime = 0;          // the fuse started (each time the grenade is handed out)

  // Arms the fuse: every activation, so a pooled grenade goes off each time it is thrown.
  void onEnable() override;
  void Explode();

 private:
  eng::Routine Fuse();
};

class ShellEjection : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> playerObj;
  bool dzAiming = false;
  eng::Ref<eng::RigidBody> playerBody;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;
  eng::Ref<eng::RigidBody> rigidBody;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<eng::SceneObject> weaponObj;
  int poolIndex = 0;
  float rotateUp = 0.25f, rotateSide = 0.25f;
  int duration = 5;             // [s] before the shell goes back

  void InitializeShell();

 private:
  eng::Routine Expire();
};

class WeaponPickup : public eng::SceneComponent {
 public:
  int weaponNumber = 0;         // weaponOrder slot it gives
  int ammoToAdd = 0;            // rounds that come with it
  std::string pickupSound;

  // Removes the pickup after `seconds` (dropped by a dead NPC).
  void StartSelfDestruct(float seconds);
  eng::Routine SelfDestruct(float seconds);
  void PickUpItem(eng::SceneObject* user);
};

}  // namespace game
