#pragma once
// A capsule that walks: the player's body in the world. It is a collider
// (upright capsule, queries hit it, triggers see it), moved only by Move:
// sweep and slide against solid colliders, climbing steps up to stepOffset
// and walking slopes up to slopeLimit. It pushes nothing; dynamic bodies
// meet it like a kinematic body.
#include <cstdint>

#include "platform/physics/Collider.h"

namespace eng {

enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return CollisionFlags(uint32_t(a) | uint32_t(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return CollisionFlags(uint32_t(a) & uint32_t(b));
}
constexpr bool hasFlag(CollisionFlags flags, CollisionFlags f) { return (uint32_t(flags) & uint32_t(f)) != 0; }

class CharacterController : public Collider {
 public:
  ShapeField<float> radius{this, 0.5f};  // [m, > 0]
  ShapeField<float> height{this, 2};     // end to end [m, >= 2 * radius]
  float stepOffset = 0.3f;  // highest step climbed without jumping [m, >= 0]
  float slopeLimit = 45;    // steepest walkable slope [deg, 0..90]
  float skinWidth = 0.08f;  // gap kept to surfaces [m, > 0]
  float minMoveDistance = 0.001f;  // shorter moves are skipped [m, >= 0]

  ColliderShape shape() const override { return ColliderShape::Capsule; }

  // Moves by `motion` (world, m), sliding along what it meets; the flags
  // say where it touched. Updates isGrounded and velocity.
  CollisionFlags Move(Vec3 motion);
  // Moves by speed * dt horizontally with gravity; true when grounded.
  bool SimpleMove(Vec3 speed);
  bool isGrounded() const { return grounded_; }
  CollisionFlags collisionFlags() const { return flags_; }
  // Velocity of the last Move [m/s].
  Vec3 velocity() const { return velocity_; }
  // Resizes (crouch, prone) keeping the feet where they are. Growing is done
  // even when blocked: ask canStandUp first.
  void setHeight(float newHeight);
  // Is there room for the capsule at `newHeight` with the feet in place?
  bool canStandUp(float newHeight) const;
  // World position of the feet (the bottom of the capsule).
  Vec3 feetPosition() const;

 protected:
  void localShape(WorldShape& s) const override;
  bool isCharacter() const override { return true; }

 private:
  bool grounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
  Vec3 velocity_;
  Vec3 verticalSpeed_;  // for SimpleMove's gravity
};

}  // namespace eng
