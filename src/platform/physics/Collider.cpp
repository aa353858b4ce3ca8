// Colliders: registration with the type registry, joining and leaving the
// world, and the shape geometry the world, the navigation builder and the
// debug overlay share (world shape, bounds, closest point, triangles).
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/ColliderGeometry.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/MeshChecks.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/WorldLimits.h"

namespace eng {

namespace {

// Registers the fields these colliders have in common. It is a template on the concrete type so
// that the member pointers belong to the type being registered.
template <class T>
void colliderFields(TypeBuilder<T>& t) {
  t.field("center", &T::center, "shape offset in local space [m]").range(-kMaxWorldExtent, kMaxWorldExtent)
      .field("isTrigger", &T::isTrigger, "reports overlaps, never pushes")
      .field("surface", &T::surface, "what it is made of, for footsteps and impacts (\"concrete\", \"metal\", ...)");
}

}  // namespace

ENG_COMPONENT(BoxCollider) {
  colliderFields(t);
  t.field("size", &BoxCollider::size, "edge lengths in local space [m, 0..200000]").range(0, kMaxWorldSize);
}
ENG_COMPONENT(SphereCollider) {
  colliderFields(t);
  t.field("radius", &SphereCollider::radius, "radius [m, 0..100000]").range(0, kMaxWorldExtent);
}
ENG_COMPONENT(CapsuleCollider) {
  colliderFields(t);
  t.field("radius", &CapsuleCollider::radius, "radius [m, 0..100000]").range(0, kMaxWorldExtent)
      .field("height", &CapsuleCollider::height, "end to end, caps included [m, >= 2 radius]").range(0, kMaxWorldSize)
      .field("direction", &CapsuleCollider::direction, "axis: 0 x, 1 y, 2 z").range(0, 2);
}
ENG_COMPONENT(MeshCollider) {
  colliderFields(t);
  t.field("vertices", &MeshCollider::vertices, "local space [m]").range(-kMaxWorldExtent, kMaxWorldExtent)
      .field("indices", &MeshCollider::indices, "three per triangle into vertices").range(0, kMaxListLength - 1)
      .check([](const MeshCollider& m, FieldChecks& out) {
        // The range on indices only bounds them by the longest list allowed. This check gets both
        // lists, so it can hold the indices against the vertex count the mesh really has.
        checkTriangleList(m.indices, m.vertices.get().size(), "indices", false, out);
      });
}

// ---- lifecycle --------------------------------------------------------------

Collider::~Collider() {
  // Normally gone already (onDisable runs first); a half-destroyed collider
  // must not be handed to event handlers.
  if (world_) world_->impl().remove(*this, false);
}

void Collider::onEnable() { physics(*this).addCollider(*this); }

// Without an entry the collider is not in a world and there is no record to update. With one, the
// world is told, so that it does not go on using the old shape.
void Collider::shapeChanged() {
  if (entry_) world_->impl().noteShapeChange(*entry_);
}

void Collider::onDisable() {
  if (world_) world_->removeCollider(*this);
}

int Collider::layer() const { return object().layer(); }

// The nearest active and enabled body wins, starting at the collider's own object and going up
// through the parents. A disabled body is passed over and the search goes on above it. Characters
// never belong to a body, even when a parent has one.
RigidBody* Collider::attachedRigidBody() const {
  if (isCharacter()) return nullptr;
  for (SceneObject* o = &object(); o; o = o->parent())
    for (auto* b : o->getComponents<RigidBody>())
      if (b->isActiveAndEnabled()) return b;
  return nullptr;
}

// A character has no attached body either, but it moves by itself, so it must be ruled out before
// the missing body is read as static.
bool Collider::isStatic() const {
  if (isCharacter()) return false;
  return attachedRigidBody() == nullptr;
}

// ---- shapes -----------------------------------------------------------------

void BoxCollider::localShape(WorldShape& s) const {
  s.kind = ColliderShape::Box;
  // Local and unscaled, with the sign still as set: worldShape() applies the scale, the absolute
  // value and the minimum size.
  s.halfExtents = size.get() * 0.5f;
}
void SphereCollider::localShape(WorldShape& s) const {
  s.kind = ColliderShape::Sphere;
  s.radius = radius;
}
void CapsuleCollider::localShape(WorldShape& s) const {
  s.kind = ColliderShape::Capsule;
  s.radius = radius;
  s.axis = direction;
  s.halfHeight = height * 0.5f;  // end to end for now; worldShape takes the caps off
}
// Only the kind is filled in. The triangles stay in the component, which is why the code that
// needs them casts back to MeshCollider instead of working from the WorldShape.
void MeshCollider::localShape(WorldShape& s) const { s.kind = ColliderShape::Mesh; }

namespace {

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
Vec3 absVec(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Smallest dimension we hand to the world: Bullet misbehaves on zero.
constexpr float kMinDimension = 1e-4f;

}  // namespace

// Turns the sizes from localShape() into world space, and is the one place where scale, bad values
// and minimum sizes are dealt with. Code working on a WorldShape relies on the result: box extents
// and radii above zero, a capsule axis of 0 to 2 and a halfHeight that is never negative.
Collider::WorldShape Collider::worldShape() const {
  WorldShape s;
  localShape(s);
  const SceneObject& o = object();
  // Mirroring an object makes its scale negative; a size must not become negative with it.
  Vec3 scale = absVec(o.lossyScale());
  s.position = o.transformPoint(center);
  // A character's capsule stays upright whatever way its object turns.
  s.rotation = isCharacter() ? Quat::identity() : o.rotation();
  switch (s.kind) {
    case ColliderShape::Box: {
      Vec3 he = absVec(s.halfExtents);
      he = Vec3::scale(he, scale);
      s.halfExtents = {std::max(finiteOr(he.x, 0.5f), kMinDimension), std::max(finiteOr(he.y, 0.5f), kMinDimension),
                       std::max(finiteOr(he.z, 0.5f), kMinDimension)};
      break;
    }
    case ColliderShape::Sphere: {
      // A sphere stays a sphere under uneven scale, so the largest factor is used: scale (1, 3, 2)
      // with radius 0.5 gives 1.5.
      float m = std::max({scale.x, scale.y, scale.z});
      s.radius = std::max(finiteOr(std::fabs(s.radius), 0.5f) * m, kMinDimension);
      break;
    }
    case ColliderShape::Capsule: {
      int axis = s.axis;
      if (axis < 0 || axis > 2) axis = 1;
      s.axis = axis;
      float along = scale[axis];
      // Length follows the scale along the axis, thickness the larger of the two scales across it.
      // For axis 1 the two others come out as 2 and 0.
      float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      s.radius = std::max(finiteOr(std::fabs(s.radius), 0.5f) * across, kMinDimension);
      float half = finiteOr(std::fabs(s.halfHeight), 1.0f) * along;
      // From here on halfHeight is half the straight part, without the caps. Radius 0.5 and height
      // 2 give 1 - 0.5 = 0.5; a height below twice the radius gives 0, which is a sphere.
      s.halfHeight = std::max(half - s.radius, 0.0f);
      break;
    }
    case ColliderShape::Mesh:
      break;
  }
  return s;
}

namespace {

Vec3 capsuleAxis(const Collider::WorldShape& s) {
  Vec3 a;
  a[s.axis] = 1;
  return s.rotation * a;
}

Vec3 closestOnSegment(Vec3 p, Vec3 a, Vec3 b) {
  Vec3 ab = b - a;
  float len2 = ab.sqrMagnitude();
  // A capsule without a straight part gives a and b the same position; returning here avoids
  // dividing by zero.
  if (len2 <= 0) return a;
  float t = std::clamp(Vec3::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Nearest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
Vec3 closestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  // Finds which part of the triangle p lies nearest to: the corners and edges are tried first, and
  // what is left is the inside. Each test leans on the ones before it having failed, so their
  // order matters. The d values are p's offsets from each corner projected on ab and ac.
  Vec3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = Vec3::dot(ab, ap), d2 = Vec3::dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  Vec3 bp = p - b;
  float d3 = Vec3::dot(ab, bp), d4 = Vec3::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  // d1 - d3 equals the squared length of ab, so the quotient is how far along the edge p projects,
  // from 0 at a to 1 at b.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  Vec3 cp = p - c;
  float d5 = Vec3::dot(ab, cp), d6 = Vec3::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // va, vb and vc are proportional to the weights of the three corners; dividing by their sum
  // makes them add up to 1, so a's weight need not be written out.
  float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Triangles of a mesh collider in world space; bad indices are skipped.
template <class F>
void forEachMeshTriangle(const MeshCollider& m, F&& f) {
  const SceneObject& o = m.object();
  const std::vector<Vec3>& verts = m.vertices;
  const std::vector<int>& idx = m.indices;
  const Vec3 center = m.center;
  int n = int(verts.size());
  // The bound i + 2 drops one or two indices left over at the end, which make no full triangle.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    int i0 = idx[i], i1 = idx[i + 1], i2 = idx[i + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    // The centre is added before the transform, so it turns and scales with the object like the
    // vertices do.
    f(o.transformPoint(verts[i0] + center), o.transformPoint(verts[i1] + center),
      o.transformPoint(verts[i2] + center));
  }
}

}  // namespace

Bounds Collider::bounds() const {
  WorldShape s = worldShape();
  Bounds b{s.position, s.position};
  switch (s.kind) {
    case ColliderShape::Box: {
      Vec3 ax = s.rotation * Vec3::right(), ay = s.rotation * Vec3::up(), az = s.rotation * Vec3::forward();
      // Each world axis collects the reach of all three box axes along it. A box with half extents
      // of 1, turned 45 degrees about y, reaches 0.707 + 0.707 = 1.414 along x.
      Vec3 e{std::fabs(ax.x) * s.halfExtents.x + std::fabs(ay.x) * s.halfExtents.y + std::fabs(az.x) * s.halfExtents.z,
             std::fabs(ax.y) * s.halfExtents.x + std::fabs(ay.y) * s.halfExtents.y + std::fabs(az.y) * s.halfExtents.z,
             std::fabs(ax.z) * s.halfExtents.x + std::fabs(ay.z) * s.halfExtents.y + std::fabs(az.z) * s.halfExtents.z};
      return {s.position - e, s.position + e};
    }
    case ColliderShape::Sphere:
      return {s.position - Vec3::one() * s.radius, s.position + Vec3::one() * s.radius};
    case ColliderShape::Capsule: {
      // The box around the two cap centres, widened by the radius on every side, is exact for a
      // capsule at any angle.
      Vec3 a = s.position + capsuleAxis(s) * s.halfHeight, c = s.position - capsuleAxis(s) * s.halfHeight;
      Vec3 r = Vec3::one() * s.radius;
      return {Vec3::min(a, c) - r, Vec3::max(a, c) + r};
    }
    case ColliderShape::Mesh: {
      // The box starts at the first vertex and not at the collider's position, which may lie
      // outside the mesh. A mesh with no usable triangle keeps the point-sized box at that
      // position.
      bool first = true;
      forEachMeshTriangle(static_cast<const MeshCollider&>(*this), [&](Vec3 a, Vec3 bb, Vec3 c) {
        if (first) b = {a, a};
        first = false;
        b.encapsulate(a);
        b.encapsulate(bb);
        b.encapsulate(c);
      });
      return b;
    }
  }
  return b;
}

namespace geometry {

// A point inside a solid comes back as it is, so a distance of zero means inside or touching.
// Meshes have no data in the WorldShape and also return p; Collider::closestPoint() handles them
// before it gets here.
Vec3 closest(const Collider::WorldShape& s, Vec3 p) {
  switch (s.kind) {
    case ColliderShape::Box: {
      Vec3 l = s.rotation.inverse() * (p - s.position);
      Vec3 c{std::clamp(l.x, -s.halfExtents.x, s.halfExtents.x), std::clamp(l.y, -s.halfExtents.y, s.halfExtents.y),
             std::clamp(l.z, -s.halfExtents.z, s.halfExtents.z)};
      return s.position + s.rotation * c;
    }
    case ColliderShape::Sphere: {
      Vec3 d = p - s.position;
      float m = d.magnitude();
      // The first branch also covers p at the very centre, where m is 0 and the division would
      // fail.
      return m <= s.radius ? p : s.position + d * (s.radius / m);
    }
    case ColliderShape::Capsule: {
      Vec3 ax = capsuleAxis(s);
      Vec3 q = closestOnSegment(p, s.position - ax * s.halfHeight, s.position + ax * s.halfHeight);
      Vec3 d = p - q;
      float m = d.magnitude();
      return m <= s.radius ? p : q + d * (s.radius / m);
    }
    case ColliderShape::Mesh:
      break;
  }
  return p;
}

bool contains(const Collider::WorldShape& s, Vec3 p) {
  // Lets points on the surface count as inside despite rounding in the rotation into the box's
  // frame.
  constexpr float kEps = 1e-5f;
  switch (s.kind) {
    case ColliderShape::Box: {
      Vec3 l = s.rotation.inverse() * (p - s.position);
      return std::fabs(l.x) <= s.halfExtents.x + kEps && std::fabs(l.y) <= s.halfExtents.y + kEps &&
             std::fabs(l.z) <= s.halfExtents.z + kEps;
    }
    case ColliderShape::Sphere:
      return (p - s.position).sqrMagnitude() <= (s.radius + kEps) * (s.radius + kEps);
    case ColliderShape::Capsule: {
      Vec3 ax = capsuleAxis(s);
      Vec3 q = closestOnSegment(p, s.position - ax * s.halfHeight, s.position + ax * s.halfHeight);
      return (p - q).sqrMagnitude() <= (s.radius + kEps) * (s.radius + kEps);
    }
    case ColliderShape::Mesh:
      return false;
  }
  return false;
}

namespace {

// Solves the quadratic for a unit d. From (-3, 0, 0) along +x to a unit sphere at the origin, b =
// -3 and cc = 8, so disc = 1 and t = 3 - 1 = 2. A start inside the sphere has its entry behind it
// and is clamped to t = 0.
bool raySphere(Vec3 o, Vec3 d, Vec3 c, float r, float& t, Vec3& n) {
  Vec3 m = o - c;
  float b = Vec3::dot(m, d), cc = Vec3::dot(m, m) - r * r;
  // Outside the sphere and heading away from it: both crossings would lie behind the origin.
  if (cc > 0 && b > 0) return false;
  float disc = b * b - cc;
  if (disc < 0) return false;
  t = std::max(-b - std::sqrt(disc), 0.0f);
  n = (o + d * t - c).normalized();
  return true;
}

}  // namespace

// d must have unit length, which makes t a distance and is what raySphere() assumes. Use t and
// normal only when the result is true: a sphere beyond maxT has already written them.
bool ray(const Collider::WorldShape& s, Vec3 o, Vec3 d, float maxT, float& t, Vec3& normal) {
  switch (s.kind) {
    case ColliderShape::Box: {
      Quat inv = s.rotation.inverse();
      // Turning the ray into the box's frame changes no length, so t found here holds in the world
      // as well.
      Vec3 lo = inv * (o - s.position), ld = inv * d;
      float tmin = -INFINITY, tmax = maxT;
      int axis = -1;
      float sign = 0;
      for (int i = 0; i < 3; ++i) {
        float h = s.halfExtents[i];
        // Parallel to this pair of faces: the ray is between them for good or never, and dividing
        // by ld[i] would be meaningless.
        if (std::fabs(ld[i]) < 1e-12f) {
          if (lo[i] < -h || lo[i] > h) return false;
          continue;
        }
        float t1 = (-h - lo[i]) / ld[i], t2 = (h - lo[i]) / ld[i];
        float sg = -1;  // entering through the -h face
        if (t1 > t2) {
          std::swap(t1, t2);
          sg = 1;
        }
        // The ray is inside the box once it has entered all three slabs, so the latest entry
        // counts, and its axis gives the face hit. From x = -3 along +x to half extent 1, t1 = 2
        // and t2 = 4, with normal -x.
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
          sign = sg;
        }
        tmax = std::min(tmax, t2);
      }
      if (axis < 0 || tmin > tmax || tmin < 0) return false;
      Vec3 n;
      n[axis] = sign;
      t = tmin;
      normal = s.rotation * n;
      return true;
    }
    case ColliderShape::Sphere: {
      if (!raySphere(o, d, s.position, s.radius, t, normal)) return false;
      return t <= maxT;
    }
    case ColliderShape::Capsule: {
      Vec3 ax = capsuleAxis(s);
      Vec3 a = s.position - ax * s.halfHeight, b = s.position + ax * s.halfHeight;
      bool any = false;
      float bestT = INFINITY;
      Vec3 bestN;
      float tt;
      Vec3 nn;
      // Whole spheres are tried although only their outer halves are surface. A ray from outside
      // that reaches an inner half has already crossed the capsule's real surface, and the smaller
      // t wins.
      for (Vec3 c : {a, b})
        if (raySphere(o, d, c, s.radius, tt, nn) && tt < bestT) {
          bestT = tt;
          bestN = nn;
          any = true;
        }
      // The straight part: the infinite cylinder, kept between the caps.
      Vec3 m = o - a;
      // Removing the part along the axis leaves a ray against a circle. dp is not unit length, so
      // the quadratic keeps its leading term A.
      Vec3 dp = d - ax * Vec3::dot(d, ax), mp = m - ax * Vec3::dot(m, ax);
      float A = Vec3::dot(dp, dp), B = Vec3::dot(dp, mp), C = Vec3::dot(mp, mp) - s.radius * s.radius;
      // A ray running along the axis never crosses the side wall, and A would be a near-zero
      // divisor; only the cap spheres count then.
      if (A > 1e-12f) {
        float disc = B * B - A * C;
        float tc = disc >= 0 ? (-B - std::sqrt(disc)) / A : -1;
        // Both crossings behind the origin: outside the cylinder it leads
        // away from it (inside it, the origin itself is the entry).
        if (tc < 0 && C <= 0) tc = 0;
        if (tc >= 0) {
          float along = Vec3::dot(m + d * tc, ax);
          // Measured from a, the lower cap's centre, so the straight part runs from 0 to 2 *
          // halfHeight. Hits beyond it are on the infinite cylinder only and belong to the caps.
          if (along >= 0 && along <= 2 * s.halfHeight && tc < bestT) {
            bestT = tc;
            Vec3 p = o + d * tc;
            bestN = (p - (a + ax * along)).normalized();
            any = true;
          }
        }
      }
      if (!any || bestT > maxT) return false;
      t = bestT;
      normal = bestN;
      return true;
    }
    case ColliderShape::Mesh:
      return false;
  }
  return false;
}

namespace {

// The capsule of radius r around the segment a..b.
Collider::WorldShape capsuleAround(Vec3 a, Vec3 b, float r) {
  Collider::WorldShape c;
  c.kind = ColliderShape::Capsule;
  c.position = (a + b) * 0.5f;
  Vec3 ab = b - a;
  float len = ab.magnitude();
  // With a and b in one place there is no direction to turn to, and ab / len would divide by zero;
  // the result is a sphere.
  c.rotation = len > 0 ? Quat::fromToRotation(Vec3::up(), ab / len) : Quat::identity();
  c.axis = 1;
  c.halfHeight = len * 0.5f;
  c.radius = r;
  return c;
}

// Closest points of the segments p1..q1 and p2..q2 (Ericson, Real-Time
// Collision Detection 5.1.9); returns the squared distance.
float segmentSegmentSq(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
  constexpr float kEps = 1e-12f;
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = Vec3::dot(d1, d1), e = Vec3::dot(d2, d2), f = Vec3::dot(d2, r);
  float s = 0, t = 0;
  // Segments shrunk to points are taken out first, since the general case divides by both squared
  // lengths.
  if (a <= kEps && e <= kEps) return Vec3::dot(r, r);
  if (a <= kEps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = Vec3::dot(d1, r);
    if (e <= kEps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = Vec3::dot(d1, d2), denom = a * e - b * b;
      // denom is 0 for parallel segments, where many pairs are equally close; s may start
      // anywhere, and t is then fitted to it.
      s = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When the best t lies off the second segment it is pinned to that end, and s must be worked
      // out again for that end; the earlier s belonged to a point that is not on the segment.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  Vec3 gap = (p1 + d1 * s) - (p2 + d2 * t);
  return Vec3::dot(gap, gap);
}

// Squared distance of the segment a + d u (0 <= u <= 1) to the box
// [-h, h] in its own frame. The squared distance to a box is convex and
// piecewise quadratic in u, with pieces bounded where the segment crosses
// a face plane: each piece is minimised in closed form.
float segmentBoxSq(Vec3 a, Vec3 d, Vec3 h) {
  // Room for the two ends and at most two plane crossings on each of three axes: 2 + 6 = 8.
  float cuts[8];
  int n = 0;
  cuts[n++] = 0;
  cuts[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    // No movement along this axis means no crossing, and no division by zero.
    if (d[i] == 0) continue;
    for (float plane : {-h[i], h[i]}) {
      float u = (plane - a[i]) / d[i];
      if (u > 0 && u < 1) cuts[n++] = u;
    }
  }
  std::sort(cuts, cuts + n);
  auto distSq = [&](float u) {
    float sum = 0;
    for (int i = 0; i < 3; ++i) {
      float x = a[i] + d[i] * u, over = x < -h[i] ? x + h[i] : (x > h[i] ? x - h[i] : 0.0f);
      sum += over * over;
    }
    return sum;
  };
  float best = std::min(distSq(0), distSq(1));
  for (int k = 0; k + 1 < n; ++k) {
    float lo = cuts[k], hi = cuts[k + 1];
    if (hi <= lo) continue;
    // Within the piece each axis is below, inside or above its slab for
    // good: the distance is a sum of squares of linear terms.
    float mid = 0.5f * (lo + hi), num = 0, den = 0;
    for (int i = 0; i < 3; ++i) {
      float x = a[i] + d[i] * mid;
      if (x < -h[i]) {
        // Setting the derivative of the summed squares to zero gives u = -num / den. For a = (-3,
        // 2, 0), d = (6, 0, 0) and half extents of 1, the first piece has num = -12 and den = 36,
        // so u = 1/3 and the squared distance is 1, all of it from y.
        num += d[i] * (a[i] + h[i]);
        den += d[i] * d[i];
      } else if (x > h[i]) {
        num += d[i] * (a[i] - h[i]);
        den += d[i] * d[i];
      }
    }
    // No axis moving outside its slab: the distance is constant here.
    best = std::min(best, distSq(den > 0 ? std::clamp(-num / den, lo, hi) : mid));
  }
  return best;
}

}  // namespace

// Treats the sphere's centre as a ray against the shape grown by r. d must be unit length; t is
// how far the centre travels, and normal points from the shape towards the sphere.
bool sphereSweep(const Collider::WorldShape& s, float r, Vec3 o, Vec3 d, float maxT, float& t, Vec3& point,
                 Vec3& normal) {
  switch (s.kind) {
    case ColliderShape::Sphere:
    case ColliderShape::Capsule: {
      // The sweep meets the shape where the ray meets it grown by r.
      Collider::WorldShape grown = s;
      grown.radius += r;
      Vec3 n;
      if (!ray(grown, o, d, maxT, t, n)) return false;
      normal = n;
      point = o + d * t - n * r;
      return true;
    }
    case ColliderShape::Box: {
      // Ray against the rounded box (Ericson, Real-Time Collision Detection
      // 5.5.7): the box grown by r on every side, then, where the entry is
      // off a face, the capsules around the edges it is nearest.
      Quat inv = s.rotation.inverse();
      Vec3 lo = inv * (o - s.position), ld = inv * d, h = s.halfExtents;
      // Starting at 0 and not at -INFINITY makes a sphere that already touches the grown box
      // report from its start position.
      float tmin = 0, tmax = maxT;
      for (int i = 0; i < 3; ++i) {
        float e = h[i] + r;
        if (std::fabs(ld[i]) < 1e-12f) {
          if (lo[i] < -e || lo[i] > e) return false;
          continue;
        }
        float t1 = (-e - lo[i]) / ld[i], t2 = (e - lo[i]) / ld[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
      }
      Vec3 p = lo + ld * tmin;
      int below = 0, above = 0;
      for (int i = 0; i < 3; ++i) {
        if (p[i] < -h[i]) below |= 1 << i;
        if (p[i] > h[i]) above |= 1 << i;
      }
      int outside = below | above;
      float hitT = tmin;
      // True when more than one bit is set, as 3 & 2 is and 1 & 0 is not. Off a single face the
      // grown box is exact; near an edge or corner it sticks out past the rounded shape, so its
      // entry time would be too early.
      if (outside & (outside - 1)) {
        auto corner = [&](int bits) {
          return Vec3{(bits & 1) ? h.x : -h.x, (bits & 2) ? h.y : -h.y, (bits & 4) ? h.z : -h.z};
        };
        hitT = INFINITY;
        auto tryEdge = [&](Vec3 a, Vec3 b) {
          float te;
          Vec3 ne;
          if (ray(capsuleAround(a, b, r), lo, ld, maxT, te, ne) && te < hitT) hitT = te;
        };
        if (outside == 7) {
          // Near a corner the sphere may meet any of the three edges that start there; flipping
          // one bit gives the other end of each.
          for (int axisBit : {1, 2, 4}) tryEdge(corner(above), corner(above ^ axisBit));
        } else {
          // The two corners differ only in the axis the entry is not outside of. Below in x and
          // above in y gives bits 6 and 2, the edge along z.
          tryEdge(corner(below ^ 7), corner(above));
        }
        if (!(hitT <= maxT)) return false;
      }
      t = hitT;
      Vec3 centre = o + d * t;
      // Worked out from the final centre, so faces, edges and corners need no cases. With half
      // extent 1 and r 0.5, a sphere coming from x = -5 along +x stops at t = 3.5, centre -1.5,
      // touching at -1 with normal -x.
      point = closest(s, centre);
      Vec3 n = centre - point;
      float len = n.magnitude();
      // A centre inside the box is its own closest point and gives no direction; the normal then
      // faces back along the sweep.
      normal = len > 1e-6f ? n / len : -d;
      return true;
    }
    case ColliderShape::Mesh:
      return false;
  }
  return false;
}

// Zero when the segment touches or enters the shape. A mesh gives INFINITY, so no comparison with
// a finite reach finds it near.
float segmentDistanceSq(const Collider::WorldShape& s, Vec3 a, Vec3 b) {
  switch (s.kind) {
    case ColliderShape::Sphere: {
      float dist = std::max((closestOnSegment(s.position, a, b) - s.position).magnitude() - s.radius, 0.0f);
      return dist * dist;
    }
    case ColliderShape::Capsule: {
      Vec3 ax = capsuleAxis(s);
      // The distance between the two core segments, from which the capsule's thickness is taken
      // afterwards. The root is needed because a radius cannot be subtracted from a squared
      // distance.
      float core = std::sqrt(segmentSegmentSq(a, b, s.position - ax * s.halfHeight, s.position + ax * s.halfHeight));
      float dist = std::max(core - s.radius, 0.0f);
      return dist * dist;
    }
    case ColliderShape::Box: {
      Quat inv = s.rotation.inverse();
      Vec3 la = inv * (a - s.position), lb = inv * (b - s.position);
      return segmentBoxSq(la, lb - la, s.halfExtents);
    }
    case ColliderShape::Mesh:
      break;
  }
  return INFINITY;
}

}  // namespace geometry

// Solids are answered from their world shape; a mesh tries every triangle, so the cost grows with
// its size. A mesh is a surface here: a point enclosed by it is still moved onto the nearest
// triangle. Without usable triangles p comes back.
Vec3 Collider::closestPoint(Vec3 p) const {
  WorldShape s = worldShape();
  if (s.kind != ColliderShape::Mesh) return geometry::closest(s, p);
  Vec3 best = p;
  float bestD = INFINITY;
  forEachMeshTriangle(static_cast<const MeshCollider&>(*this), [&](Vec3 a, Vec3 b, Vec3 c) {
    Vec3 q = closestOnTriangle(p, a, b, c);
    float d = (q - p).sqrMagnitude();
    if (d < bestD) {
      bestD = d;
      best = q;
    }
  });
  return best;
}

bool Collider::containsPoint(Vec3 p) const { return geometry::contains(worldShape(), p); }

// ---- triangles ----------------------------------------------------------------

namespace {

// A sphere swept along `axis` by +-halfHeight (a capsule; 0 gives a sphere),
// as rings of latitude: coarse on purpose, navigation only needs the hull.
void appendRoundTriangles(const Collider::WorldShape& s, std::vector<Vec3>& v, std::vector<int>& idx) {
  constexpr int kSlices = 12, kStacks = 6;  // stacks per hemisphere pair, even
  Vec3 ax = capsuleAxis(s);
  // Two axes across the capsule, following the shape's rotation.
  Vec3 u, w;
  {
    Vec3 a, b;
    // The axes after s.axis are taken in cyclic order, for axis 1 these are z and x, so that u x w
    // points along the capsule. Swapping them would turn every triangle inside out.
    a[(s.axis + 1) % 3] = 1;
    b[(s.axis + 2) % 3] = 1;
    u = s.rotation * a;
    w = s.rotation * b;
  }
  int base = int(v.size());
  // Rings from the bottom pole to the top pole; the middle ring is doubled
  // for capsules (one per hemisphere).
  std::vector<std::pair<float, float>> rings;  // (offset along axis, ring radius)
  // The poles are single vertices, so the loop leaves them out and makes rings at -60, -30, 0, 30
  // and 60 degrees.
  for (int i = 1; i < kStacks; ++i) {
    float phi = -mathf::kPi / 2 + mathf::kPi * float(i) / kStacks;
    float off = std::sin(phi) * s.radius;
    float rad = std::cos(phi) * s.radius;
    if (i < kStacks / 2) off -= s.halfHeight;
    else if (i > kStacks / 2) off += s.halfHeight;
    else {
      // The equator is pushed twice, once at each end of the straight part, and the quads between
      // the two rings form the side wall. A sphere skips this, as two equal rings would give
      // triangles without area.
      if (s.halfHeight > 0) {
        rings.push_back({-s.halfHeight, rad});
        off = s.halfHeight;
      }
    }
    rings.push_back({off, rad});
  }
  Vec3 bottom = s.position - ax * (s.halfHeight + s.radius);
  Vec3 top = s.position + ax * (s.halfHeight + s.radius);
  v.push_back(bottom);
  for (auto& [off, rad] : rings)
    for (int j = 0; j < kSlices; ++j) {
      float t = 2 * mathf::kPi * float(j) / kSlices;
      v.push_back(s.position + ax * off + (u * std::cos(t) + w * std::sin(t)) * rad);
    }
  v.push_back(top);
  int ringCount = int(rings.size());
  // Vertex number of slice j on a ring, past the bottom pole at base. The modulo joins the last
  // slice to the first, so j + 1 may be passed as it is.
  auto at = [&](int ring, int j) { return base + 1 + ring * kSlices + (j % kSlices); };
  // Winding: u x w = axis for a right-handed frame, so (ring j, ring j+1,
  // next ring) runs counter-clockwise seen from outside.
  for (int j = 0; j < kSlices; ++j) idx.insert(idx.end(), {base, at(0, j + 1), at(0, j)});
  for (int r = 0; r + 1 < ringCount; ++r)
    for (int j = 0; j < kSlices; ++j) {
      idx.insert(idx.end(), {at(r, j), at(r, j + 1), at(r + 1, j + 1)});
      idx.insert(idx.end(), {at(r, j), at(r + 1, j + 1), at(r + 1, j)});
    }
  int topIndex = base + 1 + ringCount * kSlices;
  for (int j = 0; j < kSlices; ++j) idx.insert(idx.end(), {topIndex, at(ringCount - 1, j), at(ringCount - 1, j + 1)});
}

}  // namespace

// Appends to both lists and leaves what they hold alone, so several colliders can share one pair.
// New indices are offset by the vertex count at the time of the call.
void Collider::appendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
  WorldShape s = worldShape();
  switch (s.kind) {
    case ColliderShape::Box: {
      int base = int(vertices.size());
      for (int i = 0; i < 8; ++i) {
        Vec3 l{(i & 1) ? s.halfExtents.x : -s.halfExtents.x, (i & 2) ? s.halfExtents.y : -s.halfExtents.y,
               (i & 4) ? s.halfExtents.z : -s.halfExtents.z};
        vertices.push_back(s.position + s.rotation * l);
      }
      // Two triangles per face, counter-clockwise seen from outside
      // (corner bit 0 = +x, bit 1 = +y, bit 2 = +z).
      static const int kFaces[12][3] = {{0, 2, 3}, {0, 3, 1},   // -z
                                        {4, 5, 7}, {4, 7, 6},   // +z
                                        {0, 4, 6}, {0, 6, 2},   // -x
                                        {1, 3, 7}, {1, 7, 5},   // +x
                                        {0, 1, 5}, {0, 5, 4},   // -y
                                        {2, 6, 7}, {2, 7, 3}};  // +y
      for (auto& f : kFaces) indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2]});
      break;
    }
    case ColliderShape::Sphere:
      // A sphere never sets these two in localShape(); as a capsule with no straight part it can
      // use the same builder.
      s.axis = 1;
      s.halfHeight = 0;
      appendRoundTriangles(s, vertices, indices);
      break;
    case ColliderShape::Capsule:
      appendRoundTriangles(s, vertices, indices);
      break;
    case ColliderShape::Mesh:
      forEachMeshTriangle(static_cast<const MeshCollider&>(*this), [&](Vec3 a, Vec3 b, Vec3 c) {
        // Each triangle gets three vertices of its own, so corners shared in the source mesh
        // appear several times here.
        int base = int(vertices.size());
        vertices.insert(vertices.end(), {a, b, c});
        indices.insert(indices.end(), {base, base + 1, base + 2});
      });
      break;
  }
}

}  // namespace eng
