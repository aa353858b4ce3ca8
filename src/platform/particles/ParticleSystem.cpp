/*
 * Moves an emitter's particles, tests their steps against the physics world and tells both sides
 * about the hits. update() passes the frame time to simulate(), which ages and moves the
 * survivors, closes the gaps the dead leave in particles_, and then emits what the rate owes
 * through emit() and spawnOne(). While particles move, hits are only queued in hits_; raiseHits()
 * delivers them at the very end, so no handler runs while the particle loop walks the list.
 * colorAt() and sizeAt() derive the look from a particle's age and change nothing.
 */
#include "platform/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(ParticleSystem) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake, "emitting from creation on")
      .field("rateOverTime", &ParticleSystem::rateOverTime, "particles per second [0..10000]").range(0, 10000)
      .field("lifetime", &ParticleSystem::lifetime, "[s, 0.01..60]").range(0.01, 60)
      .field("lifetimeJitter", &ParticleSystem::lifetimeJitter, "lifetime varies by up to this part [0..1]").range(0, 1)
      .field("startSpeed", &ParticleSystem::startSpeed, "[m/s, 0..500]").range(0, 500)
      .field("speedJitter", &ParticleSystem::speedJitter, "speed varies by up to this part [0..1]").range(0, 1)
      .field("spread", &ParticleSystem::spread, "emission cone half angle [deg, 0..180]").range(0, 180)
      .field("gravityModifier", &ParticleSystem::gravityModifier, "times gravity [-10..10]").range(-10, 10)
      .field("drag", &ParticleSystem::drag, "speed lost per second [0..50]").range(0, 50)
      .field("maxParticles", &ParticleSystem::maxParticles, "live at most [1..100000]").range(1, 100000)
      .field("startSize", &ParticleSystem::startSize, "[m, 0..100]").range(0, 100)
      .field("endSize", &ParticleSystem::endSize, "[m, 0..100]").range(0, 100)
      .field("startColor", &ParticleSystem::startColor)
      .field("endColor", &ParticleSystem::endColor)
      .field("blend", &ParticleSystem::blend, "alpha or additive")
      .field("collision", &ParticleSystem::collision, "particles hit colliders")
      .field("collidesWith", &ParticleSystem::collidesWith, "layers particles hit")
      .field("bounce", &ParticleSystem::bounce, "speed kept off a surface [0..1]").range(0, 1)
      .field("lifetimeLoss", &ParticleSystem::lifetimeLoss, "lifetime a hit takes [0..1]").range(0, 1)
      .op("Play", &ParticleSystem::Play)
      .op("Stop", &ParticleSystem::Stop)
      .op("Clear", &ParticleSystem::Clear);
}

// emitting_ is true from construction, so playOnAwake has to overwrite it here; a Play or Stop
// made before awake is lost.
void ParticleSystem::awake() { emitting_ = playOnAwake; }

void ParticleSystem::update() { simulate(time().deltaTime()); }

// The three axes must be unit length and perpendicular: dir is then a unit vector too and
// startSpeed a true speed. The order of the random draws is part of what a seed reproduces.
void ParticleSystem::spawnOne(Vec3 origin, Vec3 forward, Vec3 right, Vec3 up) {
  Random& rng = random();
  // Uniform over the cap of the cone: cos of the angle uniform in [cos a, 1].
  float cosA = std::cos(mathf::clamp(spread, 0.0f, 180.0f) * mathf::kDeg2Rad);
  // With spread 60, cosA is 0.5, and a draw of 0.5 gives c = 0.75, about 41 degrees off axis.
  // Spread 180 covers the whole sphere.
  float c = 1 - rng.value() * (1 - cosA);
  float s = std::sqrt(std::max(0.0f, 1 - c * c));
  float phi = rng.value() * 2 * mathf::kPi;
  Vec3 dir = forward * c + right * (s * std::cos(phi)) + up * (s * std::sin(phi));
  Particle p;
  p.position = origin;
  p.velocity = dir * (startSpeed * (1 - speedJitter * rng.value()));
  p.lifetime = std::max(0.01f, lifetime * (1 - lifetimeJitter * rng.value()));
  p.spin = rng.value() * 2 * mathf::kPi;
  particles_.push_back(p);
}

void ParticleSystem::emit(int n) {
  if (n <= 0) return;
  SceneObject& o = object();
  Vec3 origin = o.position(), fwd = o.forward(), right = o.right(), up = o.up();
  // Taken once before the loop, since particles_ grows inside it. With 980 of 1000 alive, emit(50)
  // makes 20.
  int room = std::max(0, maxParticles - int(particles_.size()));
  for (int i = 0; i < std::min(n, room); ++i) spawnOne(origin, fwd, right, up);
}

void ParticleSystem::simulate(float dt) {
  if (!(dt > 0)) return;
  PhysicsWorld* world = collision ? &physics(*this) : nullptr;
  Vec3 g = gravityModifier != 0 ? physics(*this).gravity() * gravityModifier : Vec3::zero();
  // Exponential decay does not depend on the frame rate: drag 2 over 0.5 s keeps 0.368, in one
  // step or in two.
  float keep = drag > 0 ? std::exp(-drag * dt) : 1.0f;
  // Live particles first, so the newborn ones start at the nozzle this frame.
  size_t live = 0;
  // Survivors are written back at live, which never passes i, so no unread particle is
  // overwritten.
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = (p.velocity + g * dt) * keep;
    Vec3 stepV = p.velocity * dt;
    float len = stepV.magnitude();
    RaycastHit hit;
    if (world && len > 1e-6f &&
        world->raycast(p.position, stepV / len, hit, len, collidesWith, QueryTriggers::Ignore)) {
      hits_.push_back({Ref<SceneObject>(hit.object()), Ref<Collider>(hit.collider), hit.point, hit.normal, p.velocity});
      Vec3 n = hit.normal;
      // Velocity (3, -4, 0) on a floor reflects to (3, 4, 0), and bounce 0.5 leaves (1.5, 2, 0).
      // What was left of the step is not travelled.
      Vec3 reflected = p.velocity - n * (2 * Vec3::dot(p.velocity, n));
      p.velocity = reflected * bounce;
      // A hair off the surface, so the next step's ray does not start inside it.
      p.position = hit.point + n * 1e-3f;
      p.age += lifetimeLoss * p.lifetime;
      if (p.age >= p.lifetime) continue;
    } else {
      p.position += stepV;
    }
    particles_[live++] = p;
  }
  particles_.resize(live);
  if (emitting_ && rateOverTime > 0) {
    // Whole particles are emitted and the fraction carried over: rate 10 at 0.25 s owes 2.5, so 2
    // now and 3 next time.
    emitDebt_ += rateOverTime * dt;
    int n = int(emitDebt_);
    emitDebt_ -= float(n);
    emit(n);
  } else {
    emitDebt_ = 0;
  }
  raiseHits();
}

void ParticleSystem::raiseHits() {
  if (hits_.empty()) return;
  std::vector<Hit> batch;
  // A handler may call simulate() and queue new hits; the swap keeps them out of the list being
  // walked.
  batch.swap(hits_);
  Ref<SceneObject> self(&object());
  Ref<ParticleSystem> me(this);
  for (const Hit& h : batch) {
    ++collisions_;
    SceneObject* struck = h.struck.get();
    SceneObject* own = self.get();
    if (!struck || !own || !me.get()) continue;  // a handler destroyed one side
    ParticleCollisionEvent e{struck, this, h.collider.get(), h.point, h.normal, h.velocity};
    dispatchParticleCollision(*own, e);
    // The first dispatch may have destroyed either object or this system, so every Ref is resolved
    // again before the second.
    if (!(own = self.get()) || !(struck = h.struck.get()) || !me.get()) continue;
    e.other = own;
    e.collider = h.collider.get();
    dispatchParticleCollision(*struck, e);
  }
}

void dispatchParticleCollision(SceneObject& o, const ParticleCollisionEvent& e) {
  if (!o.activeInHierarchy()) return;
  // Handlers may add or remove components, so the walk runs over Refs taken beforehand, not over
  // the live list.
  std::vector<Ref<SceneComponent>> snapshot;
  for (auto& c : o.components())
    if (dynamic_cast<ParticleCollisionReceiver*>(c.get())) snapshot.emplace_back(c.get());
  for (auto& r : snapshot) {
    SceneComponent* c = r.get();
    if (!c || !c->isActiveAndEnabled() || c->destroyed()) continue;
    c->runtime().ensureStarted(c);
    if (c->isActiveAndEnabled()) dynamic_cast<ParticleCollisionReceiver*>(c)->onParticleCollision(e);
  }
}

Color4 ParticleSystem::colorAt(const Particle& p) const {
  float t = mathf::clamp(p.t(), 0.0f, 1.0f);
  return {mathf::lerp(startColor.r, endColor.r, t), mathf::lerp(startColor.g, endColor.g, t),
          mathf::lerp(startColor.b, endColor.b, t), mathf::lerp(startColor.a, endColor.a, t)};
}

float ParticleSystem::sizeAt(const Particle& p) const {
  return mathf::lerp(startSize, endSize, mathf::clamp(p.t(), 0.0f, 1.0f));
}

}  // namespace eng
