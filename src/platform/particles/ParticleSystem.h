#pragma once
// A particle emitter on its object: particles leave the object's position
// in a cone around its forward axis at `rateOverTime` per second while
// `emitting` is set, fall with `gravityModifier` times the physics gravity,
// and live `lifetime` seconds. Particles live in world space: moving the
// emitter leaves the flying ones where they are.
//
// Collision: with `collision` set, each live particle's step (from where it
// was to where it moves this frame) is one ray query against the physics
// world (layers `collidesWith`, triggers left out). A hit puts the particle
// at the point, keeps `bounce` of its speed reflected off the surface and
// takes `lifetimeLoss` of its lifetime (1: it dies there). Each hit is one
// particle-collision event, raised after the frame's simulation on both
// sides: on the emitter's object (`other` = the struck collider's object)
// and on the struck collider's object (`other` = the emitter's object).
// Receivers are components deriving from ParticleCollisionReceiver.
//
// Simulation runs in the component's update on scaled time (a paused game
// freezes its particles) and draws from the runtime's random source, so a
// seeded run gives the same particles and the same events.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Vec3.h"
#include "platform/physics/Collider.h"
#include "platform/render/EnumNames.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class ParticleSystem;

struct Particle {
  Vec3 position;  // world [m]
  Vec3 velocity;  // [m/s]
  float age = 0;       // [s]
  float lifetime = 1;  // [s]
  float spin = 0;      // billboard roll, for variety [rad]
  float t() const { return lifetime > 0 ? age / lifetime : 1; }  // 0 born .. 1 dead
};

struct ParticleCollisionEvent {
  SceneObject* other = nullptr;      // the object on the other side of the hit
  ParticleSystem* system = nullptr;  // the emitter whose particle hit
  Collider* collider = nullptr;      // the struck collider
  Vec3 point;     // where the particle struck [world, m]
  Vec3 normal;    // the struck surface's normal there
  Vec3 velocity;  // the particle's velocity before the hit [m/s]
};

// Components that want particle hits derive from this as well.
class ParticleCollisionReceiver {
 public:
  virtual ~ParticleCollisionReceiver() = default;
  // The event's pointers hold for the call only: keep a Ref for later.
  virtual void onParticleCollision(const ParticleCollisionEvent& e) = 0;
};

enum class ParticleBlend { Alpha, Additive };
inline constexpr std::array<std::string_view, 2> kParticleBlendNames = {"alpha", "additive"};
template <>
struct ValueTraits<ParticleBlend> : EnumByName<ParticleBlend, kParticleBlendNames> {};

class ParticleSystem : public SceneComponent {
 public:
  // ---- settings (scene) ------------------------------------------------
  bool playOnAwake = true;    // emitting from creation on
  float rateOverTime = 10;    // particles emitted per second [1/s, 0..10000]
  float lifetime = 1;         // [s, 0.01..60]
  float lifetimeJitter = 0;   // each particle lives lifetime x (1 - jitter..1) [0..1]
  float startSpeed = 5;       // [m/s, 0..500]
  float speedJitter = 0;      // each particle starts at speed x (1 - jitter..1) [0..1]
  float spread = 10;          // half angle of the emission cone around forward [deg, 0..180]
  float gravityModifier = 0;  // times the physics gravity [-10..10]; negative rises
  float drag = 0;             // speed lost per second, as a fraction [1/s, 0..50]
  int maxParticles = 1000;    // live at most; emission waits for room [1..100000]
  float startSize = 0.25f;    // billboard edge at birth [m, 0..100]
  float endSize = 0.25f;      // and at death [m, 0..100]
  Color4 startColor = Color4::white();
  Color4 endColor{1, 1, 1, 0};
  ParticleBlend blend = ParticleBlend::Alpha;  // how a renderer lays it over the scene
  bool collision = false;
  uint32_t collidesWith = kAllLayers;  // layers particles hit
  float bounce = 0;          // speed kept off a surface [0..1]
  float lifetimeLoss = 1;    // part of the lifetime a hit takes [0..1]; 1 dies

  // ---- operations ------------------------------------------------------
  // Emission on and off; the particles in flight live on either way.
  void Play() { emitting_ = true; }
  void Stop() { emitting_ = false; }
  void Clear() { particles_.clear(); }
  bool isEmitting() const { return emitting_; }
  // Emits n particles now (beyond the rate), within maxParticles.
  void emit(int n);
  // Advances every particle by dt and emits what the rate owes; raises the
  // step's collision events at the end. update() calls it with the frame time.
  void simulate(float dt);

  const std::vector<Particle>& particles() const { return particles_; }
  int particleCount() const { return int(particles_.size()); }
  // Hits raised since creation, for tests and the debug overlay.
  uint64_t collisionCount() const { return collisions_; }
  Color4 colorAt(const Particle& p) const;
  float sizeAt(const Particle& p) const;

  void awake() override;
  void update() override;

 private:
  struct Hit {
    Ref<SceneObject> struck;
    Ref<Collider> collider;
    Vec3 point, normal, velocity;
  };
  void spawnOne(Vec3 origin, Vec3 forward, Vec3 right, Vec3 up);
  void raiseHits();

  std::vector<Particle> particles_;
  std::vector<Hit> hits_;  // of the current step, raised after it
  float emitDebt_ = 0;     // particles owed by the rate, fractional
  bool emitting_ = true;
  uint64_t collisions_ = 0;
};

// Raises one particle-collision event to every live receiver on `o`.
void dispatchParticleCollision(SceneObject& o, const ParticleCollisionEvent& e);

}  // namespace eng
