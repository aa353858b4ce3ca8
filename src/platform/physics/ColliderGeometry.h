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

}  // namespace eng::geometry
