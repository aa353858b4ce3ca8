// Hazards and particle effects hurting the player and NPC body parts, fires
// on body parts, and switching an effect's damage off.
#include "AIWorld.h"
#include "ai/CharacterDamage.h"
#include "ai/EnvironmentDamage.h"
#include "ai/LocationDamage.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "player/FPSPlayer.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// Puts damaging effects into a plain level with the player at the origin and one NPC 6 m to the
// side, then checks the hit points, fires and positions they leave behind. Each case attaches the
// component under test to an object it creates and lets time pass with simulate or step. SetUp
// links the NPC's body part to its AI, so harm done to the part shows in the hit points that npcHp
// reads from the NPC itself. The sideways gap keeps a stream aimed at one of the two off the
// other.
class Hazards : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, 0});
    fps = player_->addComponent<FPSPlayer>();
    manager();
    victim = npc("Victim", {6, 0, 0});
    part = victim->object().find("Body")->addComponent<LocationDamage>();
    part->AIComponent = victim;
    simulate(0.3);
  }
  // A stream of particles from `from` towards `to`, 20 a second.
  ParticleSystem* stream(Vec3 from, Vec3 to, const char* name = "Stream") {
    SceneObject* o = create(name);
    o->setPositionAndRotation(from, Quat::lookRotation(to - from));
    auto* ps = o->addComponent<ParticleSystem>();
    // Zero spread keeps the stream on its line. The cases start it 4 m from the target's axis, so
    // at 12 m/s a particle needs about 4 / 12 = 0.33 s, well inside its 2 s lifetime.
    ps->spread = 0;
    ps->startSpeed = 12;
    ps->rateOverTime = 20;
    ps->lifetime = 2;
    ps->collision = true;
    return ps;
  }
  float npcHp() { return victim->object().getComponent<CharacterDamage>()->hitPoints; }
  PrefabRef fireTemplate() {
    std::vector<ContentError> errs;
    PrefabRef p = content().parsePrefab(R"({"name": "Fire", "components": [{"type": "ParticleSystem", "fields": {}}]})",
                                        "fire.json", errs);
    EXPECT_TRUE(p);
    return p;
  }
  // Looks at direct children only, and skips those already destroyed but still listed under the
  // part.
  int fires(SceneObject* on) {
    int n = 0;
    for (SceneObject* c : on->children())
      if (c->name() == "Fire" && !c->destroyed()) ++n;
    return n;
  }
  FPSPlayer* fps = nullptr;
  AI* victim = nullptr;
  LocationDamage* part = nullptr;
};

TEST_F(Hazards, AStreamHurtsThePlayerOncePerDelayAndNpcPartsOnEveryHit) {
  ParticleSystem* atPlayer = stream({0, 0.9f, -4}, {0, 0.9f, 0}, "At Player");
  auto* pc = atPlayer->object().addComponent<ParticleCollision>();
  pc->damage = 5;
  pc->NpcDamage = 50;  // the player takes `damage`, never NpcDamage
  ParticleSystem* atNpc = stream({6, 0.9f, -4}, {6, 0.9f, 0}, "At Npc");
  auto* spare = atNpc->object().addComponent<ParticleCollision>();  // NpcDamage 0: spares NPCs
  simulate(1.0);
  EXPECT_GT(atNpc->collisionCount(), 10u);
  EXPECT_FLOAT_EQ(npcHp(), 100);
  // Small on purpose: about 60 hits follow in the next 3 s and cost about 30 of the 100 points, so
  // the NPC lives and every hit can still be counted in its hit points.
  spare->NpcDamage = 0.5f;
  const uint64_t before = atNpc->collisionCount();
  // The first particle reaches the player at 0.33 s: hurt then, at 2.08 s
  // and at 3.83 s, whatever struck him in between.
  simulate(2.6);
  // 1.0 + 2.6 = 3.6 s have passed, so two hits count and the third is not yet due. The next 0.4 s
  // carry the clock to 4.0 s, past it.
  EXPECT_FLOAT_EQ(fps->hitPoints, 100 - 2 * 5);
  simulate(0.4);
  EXPECT_FLOAT_EQ(fps->hitPoints, 100 - 3 * 5);
  EXPECT_GT(atPlayer->collisionCount(), 60u);
  EXPECT_NEAR(npcHp(), 100 - 0.5f * float(atNpc->collisionCount() - before), 0.01f);
}

TEST_F(Hazards, AFallingHazardHurtsWhatItLandsOnAndIsLoggedWhereItHasNothingToShow) {
  SceneObject* crate = create("Crate");
  // A free fall of 3 m takes about 0.8 s, so the 1.5 s below leave the crate time to land on the
  // player.
  crate->setPosition({0, 3, 0});
  crate->addComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
  crate->addComponent<RigidBody>();
  auto* hazard = crate->addComponent<OnContactDamage>();
  hazard->damage = 10;
  hazard->NpcDamage = 20;
  simulate(1.5);
  EXPECT_FLOAT_EQ(fps->hitPoints, 90);
  // A contact reported with no points has no place for impact effects.
  Collision c;
  c.collider = part->object().getComponent<CapsuleCollider>();
  c.object = &part->object();
  // Called directly, without physics, so that the contact list stays empty. Two calls cost 100 - 2
  // * 20 = 60, yet the log line must appear once.
  hazard->onCollisionEnter(c);
  hazard->onCollisionEnter(c);
  EXPECT_FLOAT_EQ(npcHp(), 60);  // both contacts count for NPCs
  EXPECT_EQ(said("no contact points"), 1);
}

TEST_F(Hazards, FlamesSetBodyPartsOnFireAtMostThreeTimesWithTheCappedKind) {
  struct Case {
    const char* name;
    bool capped;
  } cases[] = {{"capped", true}, {"unlimited", false}};
  PrefabRef fire = fireTemplate();
  SceneObject* body = &part->object();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ParticleSystem* ps = stream({6, 0.9f, -4}, {6, 0.9f, 0}, k.name);
    if (k.capped) {
      auto* f = ps->object().addComponent<FlameThrowerCollisionMax>();
      f->fireEffectTemplate = fire;
    } else {
      ps->object().addComponent<FlameThrowerCollision>()->fireEffectTemplate = fire;
    }
    // Fires from the first case stay on the body, so only the difference belongs to this one.
    const int before = fires(body);
    simulate(1.0);
    // Emission ends first, then 0.5 s pass, longer than the 0.33 s flight. Without the wait,
    // particles still in the air could make the two counts differ.
    ps->Stop();
    simulate(0.5);
    const int added = fires(body) - before;
    EXPECT_EQ(added, k.capped ? 3 : int(ps->collisionCount()));
    rt().destroy(&ps->object());
  }
  // The fire sits one unit up the part's own axis, parented to it.
  for (SceneObject* c : body->children()) {
    if (c->name() == "Fire") { EXPECT_NEAR(c->localPosition().y, 1.0f, 1e-4f); }
  }
}

TEST_F(Hazards, DestroyParticleCollisionSwitchesAnEffectsDamageOffForGood) {
  SceneObject* effect = create("Effect");
  effect->addComponent<ParticleCollision>();
  SceneObject* child = create("Child", effect);
  child->addComponent<ParticleCollision>();
  // An inactive child shows that the sweep reaches it too; the queries pass true so that they
  // would find a component left on it.
  child->setActive(false);
  effect->addComponent<DestroyParticleCollision>();
  step(2);
  EXPECT_EQ(effect->getComponentsInChildren<ParticleCollision>(true).size(), 0u);
  effect->addComponent<ParticleCollision>();  // a late one goes at the next sweep
  simulate(1.1);
  EXPECT_EQ(effect->getComponentsInChildren<ParticleCollision>(true).size(), 0u);
}

TEST_F(Hazards, AParticleAttackTravelsAfterItsDelayFacingItsTarget) {
  SceneObject* o = create("Attack");
  // Kept inactive while the fields are filled in, so that the attack starts with its delay, target
  // and NPC already set.
  o->setActive(false);
  o->setPosition({0, 1, 5});
  SceneObject* head = create("Head", o);
  auto* a = o->addComponent<OnParticleAttack>();
  a->MoveParticle = true;
  a->delay1 = 0.5f;
  a->speed = 2;
  a->Object = head;
  a->target = player_;
  a->Aicomponent = victim;
  o->setActive(true);
  simulate(0.4);
  EXPECT_NEAR(o->position().z, 5, 1e-4f);
  simulate(1.0);
  // Of the 1.4 s gone by, 0.5 s were delay, which leaves 0.9 s at 2 m/s: from z = 5 to about 6.8.
  // The 0.1 m tolerance allows 0.05 s of frame timing.
  EXPECT_NEAR(o->position().z, 5 + 2 * 0.9f, 0.1f);
  EXPECT_EQ(a->FPSPlayerComponent.get(), player_);  // through its NPC's registry
  Vec3 toPlayer = (player_->position() - head->position()).normalized();
  // The attack moves along +z, away from the player, while its head turns back to him. A dot
  // product above 0.999 means within about 2.6 degrees.
  EXPECT_GT(Vec3::dot(head->forward(), toPlayer), 0.999f);

  auto* orphan = create("Orphan")->addComponent<OnParticleAttack>();
  step();
  EXPECT_EQ(said("no owning NPC"), 1);
  EXPECT_EQ(orphan->FPSPlayerComponent.get(), player_);  // found through the player's view instead
}

}  // namespace
