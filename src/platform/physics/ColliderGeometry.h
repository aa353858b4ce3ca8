#pragma once
// Exact geometry of the primitive shapes in world space (no Bullet), shared
// by Collider and the world's queries. Meshes are not handled here.
#include "platform/physics/Collider.h"

namespace eng::geometry {

// Inside or on the surface (within 1e-5 m).
bool contains(const Collider::WorldShape& s, Vec3 p);
// Nearest point of the solid shape (p itself when inside).
Vec3 closest(const Collider::WorldShape& s, Vec3 p);
// Where the ray o + d t (d unit, 0 <= t <= maxT) enters the shape, with the
// outward normal there; false when it misses. The origin must be outside.
bool ray(const Collider::WorldShape& s, Vec3 o, Vec3 d, float maxT, float& t, Vec3& normal);
// Where a sphere of radius r swept from o along d (unit, 0 <= t <= maxT)
// first touches the shape: the centre's travel t, the contact point on the
// shape and the normal there (out of the shape, towards the sphere). The
// sphere must not overlap the shape at o.
bool sphereSweep(const Collider::WorldShape& s, float r, Vec3 o, Vec3 d, float maxT, float& t, Vec3& point,
                 Vec3& normal);
// Squared distance between the segment a..b and the solid shape (0 when
// they meet).
float segmentDistanceSq(const Collider::WorldShape& s, Vec3 a, Vec3 b);

}  // namespace eng::geometry
