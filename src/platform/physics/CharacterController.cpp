// The character controller's movement: capsule sweeps against the world's
// solid colliders (triggers, the controller's own hierarchy, layers its
// layer does not collide with and ignored pairs are passed through).
//
// One Move is: push out of anything we start inside, step up by stepOffset
// when walking, slide horizontally along what we meet (walkable slopes are
// climbed, steeper faces act as walls), then come down by the step and the
// downward part of the motion. A gap of skinWidth is kept to every surface.
#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(CharacterController) {
  t.field("center", &CharacterController::center, "capsule centre in local space [m]").range(-1000, 1000)
      .field("radius", &CharacterController::radius, "capsule radius [m, 0.01..100]").range(0.01, 100)
      .field("height", &CharacterController::height, "end to end [m, >= 2 radius, <= 1000]").range(0, 1000)
      .field("stepOffset", &CharacterController::stepOffset, "highest step climbed [m, 0..100]").range(0, 100)
      .field("slopeLimit", &CharacterController::slopeLimit, "steepest walkable slope [deg, 0..90]").range(0, 90)
      .field("skinWidth", &CharacterController::skinWidth, "gap kept to surfaces [m, 0.0001..10]").range(0.0001, 10)
      .field("minMoveDistance", &CharacterController::minMoveDistance, "shorter moves are skipped [m, 0..100]").range(0, 100);
}

void CharacterController::localShape(WorldShape& s) const {
  s.kind = ColliderShape::Capsule;
  s.radius = radius;
  s.axis = 1;
  s.halfHeight = height * 0.5f;
}

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Sweeps of one controller's capsule.
struct Sweeper {
  PhysicsWorldImpl& world;
  QueryFilter filter;
  std::unique_ptr<btConvexShape> shape;
  float radius, halfHeight;

  Sweeper(PhysicsWorldImpl& w, const ColliderEntry& e) : world(w) {
    filter.triggers = QueryTriggers::Ignore;
    filter.controller = &e;
    radius = e.ws.radius;
    halfHeight = e.ws.halfHeight;
    if (halfHeight < 1e-5f) shape = std::make_unique<btSphereShape>(radius);
    else shape = std::make_unique<btCapsuleShape>(radius, 2 * halfHeight);
  }

  // Distance travelled along from->to before touching, and the normal there.
  bool cast(Vec3 from, Vec3 to, float& dist, Vec3& normal) {
    float len = (to - from).magnitude();
    if (len < 1e-7f) return false;
    float frac;
    if (!world.sweep(*shape, toBt(from, Quat::identity()), toBt(to, Quat::identity()), filter, frac, normal, point))
      return false;
    dist = frac * len;
    return true;
  }
  Vec3 point;  // contact point of the last cast that hit

  // The capsule's round bottom meets a step's edge with a slanted normal;
  // what counts is the surface just past the edge. Looks straight down
  // there and returns its normal (zero when nothing is there).
  Vec3 surfaceBeyond(Vec3 contact, Vec3 capsuleCenter) {
    Vec3 out{contact.x - capsuleCenter.x, 0, contact.z - capsuleCenter.z};
    out = out.normalized();
    Vec3 probe = contact + out * 0.02f + Vec3::up() * 0.05f;
    std::vector<RaycastHit> hits;
    if (!world.rayAll(probe, Vec3::down(), 0.1f, filter, hits, true)) return {};
    return hits[0].normal;
  }

  // Pushes the capsule at `c` out of what it overlaps; returns the push.
  Vec3 depenetrate(Vec3& c) {
    Vec3 total;
    std::vector<PhysicsWorldImpl::Overlap> hits;
    for (int iter = 0; iter < 4; ++iter) {
      hits.clear();
      world.overlap(*shape, toBt(c, Quat::identity()), filter, hits, false);
      Vec3 push;
      float deepest = 0;
      for (auto& h : hits)
        if (h.depth > 1e-4f && h.depth > deepest) {
          deepest = h.depth;
          push = h.normal * (h.depth + 1e-3f);
        }
      if (deepest <= 0) break;
      c += push;
      total += push;
    }
    return total;
  }
};

}  // namespace

Vec3 CharacterController::feetPosition() const {
  WorldShape s = worldShape();
  return s.position - Vec3::up() * (s.halfHeight + s.radius);
}

CollisionFlags CharacterController::Move(Vec3 motion) {
  if (!finite(motion)) {
    log::error("CharacterController on \"{}\": motion ({}, {}, {}) is not finite; not moved", object().name(),
               motion.x, motion.y, motion.z);
    return CollisionFlags::None;
  }
  PhysicsWorld* w = physicsWorld();
  if (!w || !entryRecord()) {
    log::warning("CharacterController on \"{}\" is not enabled and active; Move ignored", object().name());
    return CollisionFlags::None;
  }
  float dt = time().deltaTime();
  if (motion.magnitude() < minMoveDistance) {
    velocity_ = Vec3::zero();
    return flags_;
  }
  PhysicsWorldImpl& world = w->impl();
  world.syncForQuery();
  ColliderEntry& e = *entryRecord();
  Sweeper sw(world, e);
  float skin = std::max(skinWidth, 1e-3f);
  float cosLimit = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * mathf::kDeg2Rad);
  auto walkable = [&](Vec3 n) { return n.y > 0 && n.y >= cosLimit - 1e-4f; };

  Vec3 start = e.ws.position;
  Vec3 c = start;
  sw.depenetrate(c);
  CollisionFlags flags = CollisionFlags::None;
  Vec3 horizontal{motion.x, 0, motion.z};
  float dist;
  Vec3 n;

  // Moving up (jumps) comes first; a ceiling stops it.
  if (motion.y > 0) {
    if (sw.cast(c, c + Vec3::up() * (motion.y + skin), dist, n)) {
      c.y += std::max(0.0f, dist - skin);
      flags = flags | CollisionFlags::Above;
    } else {
      c.y += motion.y;
    }
  }

  auto slide = [&](Vec3 from, Vec3 move, CollisionFlags& f) {
    Vec3 p = from;
    Vec3 remaining = move;
    Vec3 intended = move;
    for (int iter = 0; iter < 4 && remaining.magnitude() > 1e-6f; ++iter) {
      float len = remaining.magnitude();
      Vec3 dir = remaining / len;
      if (!sw.cast(p, p + dir * (len + skin), dist, n)) {
        p += remaining;
        break;
      }
      float step = std::max(0.0f, dist - skin);
      p += dir * step;
      Vec3 rest = dir * (len - step);
      if (walkable(n)) {
        remaining = Vec3::projectOnPlane(rest, n);
      } else {
        if (n.y < -0.3f) f = f | CollisionFlags::Above;
        else f = f | CollisionFlags::Sides;
        Vec3 flat{n.x, 0, n.z};
        flat = flat.normalized();
        if (flat == Vec3::zero()) break;
        remaining = Vec3::projectOnPlane(rest, flat);
        remaining.y = std::min(remaining.y, 0.0f);
      }
      // Never slide back against the way we wanted to go.
      if (Vec3::dot(remaining, intended) <= 0) break;
    }
    return p;
  };

  Vec3 groundPoint;
  auto comeDown = [&](Vec3 from, float down, CollisionFlags& f, bool& landed, Vec3& ground) {
    Vec3 p = from;
    landed = false;
    if (down <= 0) return p;
    if (sw.cast(p, p - Vec3::up() * (down + skin), dist, n)) {
      p.y -= std::max(0.0f, dist - skin);
      ground = n;
      groundPoint = sw.point;
      if (!walkable(n) && n.y > 0.01f) {
        Vec3 beyond = sw.surfaceBeyond(sw.point, p);
        if (walkable(beyond)) n = beyond;
      }
      if (walkable(n)) {
        landed = true;
        f = f | CollisionFlags::Below;
      } else {
        f = f | CollisionFlags::Sides;
      }
    } else {
      p.y -= down;
    }
    return p;
  };

  float fall = std::max(0.0f, -motion.y);
  bool tryStep = stepOffset > 0 && horizontal.magnitude() > 1e-6f && (grounded_ || motion.y <= 0);
  Vec3 result = c;
  CollisionFlags resultFlags = flags;
  bool done = false;
  if (tryStep) {
    // Up by the step, across, and down again onto walkable ground.
    CollisionFlags f = flags;
    float up = stepOffset;
    Vec3 p = c;
    if (sw.cast(p, p + Vec3::up() * (up + skin), dist, n)) up = std::max(0.0f, dist - skin);
    p.y += up;
    p = slide(p, horizontal, f);
    bool landed;
    Vec3 ground;
    Vec3 q = comeDown(p, up + fall, f, landed, ground);
    // Stepping only counts when we stand on walkable ground no higher than a
    // step above the ground we started on (the feet float a skin above it);
    // otherwise walk without it. The contact decides, not the capsule: a
    // round bottom resting on a high edge sits lower than the edge.
    float startGround = c.y - (sw.halfHeight + sw.radius) - skin;
    if (landed && groundPoint.y - startGround <= stepOffset + 1e-3f) {
      result = q;
      resultFlags = f;
      done = true;
    }
  }
  auto progress = [&](Vec3 p) { return Vec3::dot(Vec3{p.x - c.x, 0, p.z - c.z}, horizontal.normalized()); };
  // The walk without stepping, unless stepping got all the way: raised, the
  // capsule can snag on a low ceiling's edge that the walk passes under.
  if (!done || progress(result) < horizontal.magnitude() - 1e-4f) {
    CollisionFlags f = flags;
    Vec3 p = slide(c, horizontal, f);
    bool landed;
    Vec3 ground;
    p = comeDown(p, fall, f, landed, ground);
    if (!landed && hasFlag(f, CollisionFlags::Sides) && fall > 0 && !(ground == Vec3::zero())) {
      // On a slope too steep to stand on: slide down along it.
      Vec3 rest = Vec3::projectOnPlane(Vec3::down() * fall, ground);
      p = slide(p, rest, f);
    }
    if (!done || progress(p) > progress(result) + 1e-4f) {
      result = p;
      resultFlags = f;
    }
  }

  Vec3 delta = result - start;
  object().setPosition(object().position() + delta);
  velocity_ = dt > 0 ? delta / dt : Vec3::zero();
  flags_ = resultFlags;
  grounded_ = hasFlag(resultFlags, CollisionFlags::Below);
  if (grounded_) verticalSpeed_ = Vec3::zero();
  return flags_;
}

bool CharacterController::SimpleMove(Vec3 speed) {
  float dt = time().deltaTime();
  Vec3 g = physicsWorld() ? physicsWorld()->gravity() : Vec3{0, -9.81f, 0};
  if (grounded_) verticalSpeed_ = Vec3::zero();
  verticalSpeed_ += g * dt;
  Move(Vec3{speed.x, 0, speed.z} * dt + verticalSpeed_ * dt);
  return grounded_;
}

void CharacterController::setHeight(float newHeight) {
  if (!std::isfinite(newHeight) || newHeight <= 0) {
    log::error("CharacterController on \"{}\": height {} is not a positive length; kept {}", object().name(),
               newHeight, height);
    return;
  }
  // A capsule is never shorter than its two caps; asked for less, it would
  // keep its real extent and sink below the feet by the difference.
  newHeight = std::max(newHeight, 2 * radius);
  if (std::fabs(newHeight - height) < 1e-6f) return;
  // The feet stay where they are: the centre moves by half the change.
  Vec3 c = center;
  c.y += (newHeight - height) * 0.5f;
  center = c;
  height = newHeight;
}

bool CharacterController::canStandUp(float newHeight) const {
  if (!std::isfinite(newHeight) || newHeight <= 0) return false;
  PhysicsWorld* w = physicsWorld();
  if (!w || !entryRecord()) return true;
  PhysicsWorldImpl& world = w->impl();
  world.syncForQuery();
  const ColliderEntry& e = *entryRecord();
  float scaleY = std::fabs(object().lossyScale().y);
  float r = e.ws.radius;
  float h = std::max(newHeight * scaleY, 2 * r);
  Vec3 feet = e.ws.position - Vec3::up() * (e.ws.halfHeight + r);
  // A hair inside the skin, so the ground and walls we already touch do not
  // count as a ceiling.
  float skin = std::max(skinWidth, 1e-3f);
  float probeR = std::max(r - skin * 0.5f, 1e-3f);
  float bottom = skin + probeR, top = h - probeR;
  QueryFilter f;
  f.triggers = QueryTriggers::Ignore;
  f.controller = &e;
  std::vector<PhysicsWorldImpl::Overlap> hits;
  if (top - bottom < 1e-5f) {
    btSphereShape s(probeR);
    world.overlap(s, toBt(feet + Vec3::up() * bottom, Quat::identity()), f, hits, true);
  } else {
    btCapsuleShape s(probeR, top - bottom);
    world.overlap(s, toBt(feet + Vec3::up() * ((bottom + top) * 0.5f), Quat::identity()), f, hits, true);
  }
  return hits.empty();
}

}  // namespace eng
