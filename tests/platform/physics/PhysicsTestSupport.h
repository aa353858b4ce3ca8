/*
 * Gives physics tests short ways to build a scene, record its contact events and predict ray hits.
 * Each shape helper creates an object, places it, adds the collider, writes its fields and then
 * syncs the world, so a query right after the call sees the final shape. Bodies and recorders are
 * added afterwards to the collider's own object. The ray functions use only their arguments, never
 * the world, so their results are an independent reference.
 */
#pragma once
// Helpers for the physics tests: a fixture that builds colliders and bodies
// in one call, a component that records contact hooks, and analytic ray
// intersections to check the world's answers against.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace eng::test {

// Records every contact hook of its object, as "enter:<other object>".
class ContactRecorder : public SceneComponent {
 public:
  std::vector<std::string> events;
  // Copies, in the same order as the "collision:" entries in `events`, so tests can examine
  // contacts after the hook has returned.
  std::vector<Collision> collisions;
  void onTriggerEnter(Collider& other) override { events.push_back("enter:" + other.object().name()); }
  void onTriggerExit(Collider& other) override { events.push_back("exit:" + other.object().name()); }
  void onCollisionEnter(const Collision& c) override {
    events.push_back("collision:" + c.object->name());
    collisions.push_back(c);
  }
  // Matches the whole string, so "enter:Ball" does not count "enter:Ball0".
  int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
};

class PhysicsFixture : public SceneFixture {
 public:
  PhysicsFixture() = default;
  float dt() { return rt().time().fixedDeltaTime(); }
  PhysicsWorld& world() { return physics(rt()); }

  BoxCollider* box(const std::string& name, Vec3 pos, Vec3 size = Vec3::one(), Quat rot = Quat::identity()) {
    auto* o = create(name);
    o->setPositionAndRotation(pos, rot);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    world().syncTransforms();  // pick up the size set after the component joined
    return c;
  }
  SphereCollider* sphere(const std::string& name, Vec3 pos, float radius = 0.5f) {
    auto* o = create(name);
    o->setPosition(pos);
    auto* c = o->addComponent<SphereCollider>();
    c->radius = radius;
    world().syncTransforms();
    return c;
  }
  CapsuleCollider* capsule(const std::string& name, Vec3 pos, float radius, float height, int dir = 1,
                           Quat rot = Quat::identity()) {
    auto* o = create(name);
    o->setPositionAndRotation(pos, rot);
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = radius;
    c->height = height;
    c->direction = dir;
    world().syncTransforms();
    return c;
  }
  // A dynamic body with one box or sphere collider on the same object.
  RigidBody* body(Collider* c, float mass = 1) {
    auto* b = c->object().addComponent<RigidBody>();
    b->mass = mass;
    // The mass was written after the component joined, so the body is synced to pick it up.
    world().syncBody(*b);
    return b;
  }
  ContactRecorder* recorder(Collider* c) { return c->object().addComponent<ContactRecorder>(); }
};

// ---- analytic ray intersections (nearest entry distance, or none) ----------

struct AnalyticHit {
  float t;
  Vec3 normal;
};

inline std::optional<AnalyticHit> rayBox(Vec3 o, Vec3 d, Vec3 center, Quat rot, Vec3 half) {
  // Turning the ray into the box's frame keeps lengths, so distances found there also hold in the
  // world.
  Vec3 lo = rot.inverse() * (o - center), ld = rot.inverse() * d;
  float tmin = -INFINITY, tmax = INFINITY;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ld[i]) < 1e-12f) {
      if (lo[i] < -half[i] || lo[i] > half[i]) return std::nullopt;
      continue;
    }
    float t1 = (-half[i] - lo[i]) / ld[i], t2 = (half[i] - lo[i]) / ld[i];
    // Entering through the low face gives a normal of -1, and a swap means the high face comes
    // first. From y = 5 downwards at a unit box, t1 = 5.5 and t2 = 4.5 swap, giving distance 4.5
    // and normal +1.
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t2);
  }
  // A negative tmin means the ray starts inside the box or beyond it; neither counts as an entry.
  if (tmin > tmax || tmin < 0 || axis < 0) return std::nullopt;
  Vec3 n;
  n[axis] = sign;
  return AnalyticHit{tmin, rot * n};
}

inline std::optional<AnalyticHit> raySphere(Vec3 o, Vec3 d, Vec3 c, float r) {
  Vec3 m = o - c;
  // The quadratic without its leading factor, so `d` must have length 1.
  float b = Vec3::dot(m, d), cc = Vec3::dot(m, m) - r * r;
  if (cc <= 0) return std::nullopt;  // inside
  float disc = b * b - cc;
  if (disc < 0) return std::nullopt;
  float t = -b - std::sqrt(disc);
  if (t < 0) return std::nullopt;
  return AnalyticHit{t, (o + d * t - c).normalized()};
}

// Capsule between a and b of radius r.
inline std::optional<AnalyticHit> rayCapsule(Vec3 o, Vec3 d, Vec3 a, Vec3 b, float r) {
  std::optional<AnalyticHit> best;
  auto take = [&](std::optional<AnalyticHit> h) {
    if (h && (!best || h->t < best->t)) best = h;
  };
  take(raySphere(o, d, a, r));
  take(raySphere(o, d, b, r));
  Vec3 axis = (b - a).normalized();
  float len = (b - a).magnitude();
  Vec3 m = o - a;
  // Removing the part along the axis reduces the side wall to a circle. `dp` is no longer of unit
  // length, hence the division by A.
  Vec3 dp = d - axis * Vec3::dot(d, axis), mp = m - axis * Vec3::dot(m, axis);
  float A = Vec3::dot(dp, dp), B = Vec3::dot(dp, mp), C = Vec3::dot(mp, mp) - r * r;
  if (A > 1e-12f && C > 0) {
    float disc = B * B - A * C;
    if (disc >= 0) {
      float t = (-B - std::sqrt(disc)) / A;
      // The wall counts only between the two centres; past them the end spheres decide.
      float s = Vec3::dot(m + d * t, axis);
      if (t >= 0 && s >= 0 && s <= len) {
        Vec3 p = o + d * t;
        take(AnalyticHit{t, (p - (a + axis * s)).normalized()});
      }
    }
  }
  return best;
}

}  // namespace eng::test
