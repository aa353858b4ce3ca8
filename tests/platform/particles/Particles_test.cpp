// Emitters: rate, lifetime, spread and gravity, and particles stopped by
// colliders with one event per hit on both sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace eng::test {
namespace {

// Serves on either side of a hit: on the emitter `other` is the struck object, on the collider it
// is the emitter. Names are stored as strings so that they stay readable after the object is
// destroyed.
class HitRecorder : public SceneComponent, public ParticleCollisionReceiver {
 public:
  std::vector<std::string> others;
  std::vector<Vec3> points;
  bool destroyOtherOnHit = false;
  int* tally = nullptr;  // outlives the recorder
  void onParticleCollision(const ParticleCollisionEvent& e) override {
    // Counts through a pointer because a recorder on a destroyed object can't be asked for its
    // vectors afterwards.
    if (tally) ++*tally;
    others.push_back(e.other->name());
    points.push_back(e.point);
    // With several hits in one frame this asks for the same object to be destroyed several times.
    // The object stays usable until the end of the frame, so later events can still name it.
    if (destroyOtherOnHit) runtime().destroy(e.other);
  }
};

class ParticlesTest : public ::testing::Test, public SceneFixture {
 public:
  // Without spread, particles fly straight along the object's forward axis at 10 m/s, so the tests
  // can work out distances as 10 times the flight time. The default rotation faces +z.
  ParticleSystem* emitter(Vec3 pos, Quat rot = Quat::identity()) {
    auto* o = create("Emitter");
    o->setPositionAndRotation(pos, rot);
    auto* ps = o->addComponent<ParticleSystem>();
    ps->spread = 0;
    ps->startSpeed = 10;
    return ps;
  }
  BoxCollider* box(const std::string& name, Vec3 pos, Vec3 size) {
    auto* o = create(name);
    o->setPosition(pos);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    // Hands the new pose and size to physics at once, without waiting for a step.
    physics(rt()).syncTransforms();
    return c;
  }
};

TEST_F(ParticlesTest, RateAndLifetimeSetHowManyLiveAndStopLetsTheFlyingOnesDie) {
  auto* ps = emitter({0, 0, 0});
  ps->rateOverTime = 20;
  ps->lifetime = 0.5f;
  simulate(2.0);
  // 20 per second living half a second: ten in the air, give or take the frame.
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  // Only particles younger than 0.2 s at the stop are still alive after 0.3 s, about four of the
  // ten. Another 0.3 s exceeds the 0.5 s lifetime for all of them.
  simulate(0.3);
  EXPECT_GT(ps->particleCount(), 0);
  EXPECT_LT(ps->particleCount(), 10);
  simulate(0.3);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  simulate(0.25);
  // A quarter second at 20 per second gives five, and none is old enough to have died.
  EXPECT_NEAR(ps->particleCount(), 5, 1);
}

TEST_F(ParticlesTest, MaxParticlesCapsEmissionAndAStoppedEmitterOnlyEmitsWhenTold) {
  auto* ps = emitter({0, 0, 0});
  // At this rate 30 particles exist after about 0.03 s, and none dies within the second simulated,
  // so the count shows the cap alone.
  ps->rateOverTime = 1000;
  ps->lifetime = 5;
  ps->maxParticles = 30;
  simulate(1.0);
  EXPECT_EQ(ps->particleCount(), 30);

  auto* quiet = create("Quiet")->addComponent<ParticleSystem>();
  // Stopped before the first frame, so nothing has been emitted by the time emit() asks for
  // exactly three.
  quiet->Stop();
  simulate(0.5);
  EXPECT_EQ(quiet->particleCount(), 0);
  quiet->emit(3);
  EXPECT_EQ(quiet->particleCount(), 3);
}

TEST_F(ParticlesTest, ParticlesLeaveAlongForwardWithinTheSpreadAndFallWithGravity) {
  // Turned to face +x; a 20 degree cone; gravity pulls the flight down.
  auto* ps = emitter({0, 1, 0}, Quat::euler(0, 90, 0));
  ps->spread = 20;
  ps->rateOverTime = 0;
  ps->lifetime = 10;
  ps->emit(200);
  // Read before any simulation, so these are the launch directions. The spread is the angle from
  // the axis to the cone's edge, and the extra 0.01 degree allows for rounding.
  for (const Particle& p : ps->particles()) {
    Vec3 d = p.velocity.normalized();
    EXPECT_LE(Vec3::angle(Vec3::right(), d), 20.01f);
  }
  // Removes the 200 particles of the cone check, so that index 0 below is the newly emitted one.
  ps->Clear();
  ps->spread = 0;
  ps->gravityModifier = 1;
  ps->emit(1);
  // A single half-second step makes the integration order visible: velocity becomes -4.905, then y
  // becomes 1 - 4.905 * 0.5 = -1.45. Half g t squared would give about -0.23 instead.
  ps->simulate(0.5f);
  const Particle& p = ps->particles().at(0);
  EXPECT_NEAR(p.position.x, 5.0f, 1e-3f);
  EXPECT_NEAR(p.position.y, 1 - 9.81f * 0.25f, 1e-3f);  // one step: velocity first, then position
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
}

TEST_F(ParticlesTest, EachHitIsOneEventOnBothSidesAndNothingPassesTheWall) {
  // The near face is at z = 3 - 0.1 = 2.9, which a particle reaches after 0.29 s. That is far
  // below its 2 s lifetime, so particles end at the wall and not by age.
  box("Wall", {0, 0, 3}, {4, 4, 0.2f});
  auto* ps = emitter({0, 0, 0});
  ps->collision = true;
  ps->rateOverTime = 30;
  ps->lifetime = 2;
  auto* onEmitter = ps->object().addComponent<HitRecorder>();
  auto* onWall = rt().find("Wall")->addComponent<HitRecorder>();
  for (int i = 0; i < 61; ++i) {
    step();
    for (const Particle& p : ps->particles()) EXPECT_LT(p.position.z, 2.9f);
  }
  ps->Stop();
  simulate(1.0);
  // Each particle ends at its first hit, so the number of collisions is also the number emitted.
  // Both recorders must match it exactly.
  int emitted = int(ps->collisionCount());
  EXPECT_GE(emitted, 28);
  EXPECT_EQ(ps->particleCount(), 0);  // every one died on the wall
  ASSERT_EQ(int(onEmitter->others.size()), emitted);
  ASSERT_EQ(int(onWall->others.size()), emitted);
  EXPECT_EQ(onEmitter->others.front(), "Wall");
  EXPECT_EQ(onWall->others.front(), "Emitter");
  EXPECT_NEAR(onWall->points.front().z, 2.9f, 1e-3f);
}

TEST_F(ParticlesTest, MaskedLayersAndTriggersAreFlownThrough) {
  auto* wall = box("Wall", {0, 0, 2}, {4, 4, 0.2f});
  wall->object().setLayer(5);
  auto* field = box("Field", {0, 0, 4}, {4, 4, 0.2f});
  field->isTrigger = true;
  // box() synced before the layer and the trigger flag were changed, so physics is synced again
  // before the particle flies.
  physics(rt()).syncTransforms();
  auto* ps = emitter({0, 0, 0});
  ps->collision = true;
  ps->collidesWith = kAllLayers & ~(1u << 5);
  ps->rateOverTime = 0;
  ps->lifetime = 1;
  ps->emit(1);
  // 0.8 s at 10 m/s carries the particle to about z = 8, past both boxes, with its 1 s lifetime
  // not yet over.
  simulate(0.8);
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_GT(ps->particles()[0].position.z, 5.0f);
  EXPECT_EQ(ps->collisionCount(), 0u);
}

TEST_F(ParticlesTest, BouncingKeepsTheParticleAndALostLifetimeShortensIt) {
  box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  auto* ps = emitter({0, 1, 0}, Quat::euler(90, 0, 0));  // straight down
  ps->collision = true;
  ps->rateOverTime = 0;
  ps->lifetime = 4;
  ps->bounce = 1;
  // The loss is a share of the full lifetime added to the age: 0.25 * 4 s = 1 s per bounce. After
  // 0.15 s of flight and one bounce the age is about 1.15 s.
  ps->lifetimeLoss = 0.25f;
  ps->emit(1);
  simulate(0.15);  // 10 m/s from 1 m up: down at 0.1 s, back up since
  ASSERT_EQ(ps->particleCount(), 1);
  const Particle& p = ps->particles()[0];
  EXPECT_GT(p.velocity.y, 9.0f);
  EXPECT_GT(p.position.y, 0.0f);
  EXPECT_EQ(ps->collisionCount(), 1u);
  EXPECT_NEAR(p.age, 1.0f + 0.15f, 0.05f);
}

TEST_F(ParticlesTest, AHandlerMayDestroyTheStruckObject) {
  box("Crate", {0, 0, 2}, {1, 1, 1});
  auto* ps = emitter({0, 0, 0});
  ps->collision = true;
  ps->rateOverTime = 0;
  // With no spread all five share one path to the crate's face at z = 1.5, and with a rate of 0 no
  // others join them, so the expected count is exactly five.
  ps->emit(5);  // all five strike in the same frame
  ps->object().addComponent<HitRecorder>()->destroyOtherOnHit = true;
  int crateHeard = 0;
  rt().find("Crate")->addComponent<HitRecorder>()->tally = &crateHeard;
  simulate(0.5);
  // The first hit's handler destroys the crate at the end of that frame; it
  // still hears every hit of that frame.
  EXPECT_EQ(ps->collisionCount(), 5u);
  EXPECT_EQ(crateHeard, 5);
  EXPECT_EQ(rt().find("Crate"), nullptr);
}

TEST_F(ParticlesTest, TheSameSeedGivesTheSameParticles) {
  // Each run has its own fixture and random state, and only plain floats leave it. Spread and both
  // jitters are on because without random draws two seeds would give equal results.
  auto run = [](uint64_t seed) {
    SceneFixture f(seed);
    auto* o = f.create("E");
    auto* ps = o->addComponent<ParticleSystem>();
    ps->spread = 30;
    ps->speedJitter = 0.5f;
    ps->lifetimeJitter = 0.5f;
    ps->rateOverTime = 50;
    f.simulate(1.0);
    std::vector<float> xs;
    // Folds position and age into one number per particle. The factor 3 keeps x and y from being
    // interchangeable, and the comparison is exact, without tolerance.
    for (const Particle& p : ps->particles()) xs.push_back(p.position.x + p.position.y * 3 + p.age);
    return xs;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

}  // namespace
}  // namespace eng::test
