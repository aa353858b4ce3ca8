// Damage to NPCs and their deaths: retaliation, backstabs, head shots, the
// ragdoll of the shipped soldier prefabs, the dead body of the brawler, and
// the remover that takes bodies away.
#include <algorithm>

#include "AIWorld.h"
#include "ai/LocationDamage.h"
#include "ai/NPCAttack.h"
#include "ai/RemoveBody.h"
#include "audio/AudioHooks.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Content.h"
#include "player/Projectiles.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// Hurts NPCs through CharacterDamage, directly or by way of a limb's LocationDamage, and follows
// what comes of it: a grudge, a backstab, a ragdoll or separate dead body, and the body's removal.
// Rules that need no model use the bare NPCs from npc, while most deaths use soldier prefabs from
// the game's content. SetUp therefore hands content and sound recorder to the runtime before a
// prefab is made. Many effects are checked right after the blow, others only after a step, because
// some changes, such as limbs turning dynamic, show a frame later.
class NPCDamage : public AIWorld {
 protected:
  void SetUp() override {
    std::vector<ContentError> errs;
    auto c = Content::open(contentDir(), errs);
    ASSERT_TRUE(c) << (errs.empty() ? "" : errs[0].text());
    content_ = c;
    rt().setContent(content_);
    // The same recorder is kept in sounds, so that a case can count what was played.
    sounds = std::make_shared<SoundRecorder>();
    rt().setService<AudioHooks>(sounds);
    plainLevel();
    player({0, 0, -20});
    manager();
  }
  AI* prefab(const char* name, Vec3 at, float yaw = 0) {
    std::vector<ContentError> errs;
    PrefabRef p = content().prefab(name, errs);
    EXPECT_TRUE(p) << (errs.empty() ? "" : errs[0].text());
    SceneObject* o = rt().instantiate(p, at, Quat::euler(0, yaw, 0));
    return o->getComponent<AI>();
  }
  static CharacterDamage* damageOf(AI* ai) { return ai->object().getComponent<CharacterDamage>(); }
  // Limbs are the character's bones once its model binds them, so they may
  // sit anywhere below the NPC.
  static SceneObject* limb(AI* ai, const char* name) { return below(&ai->object(), name); }
  // The character's skinned body (not a weapon it holds).
  static SkinnedModel* skinOf(SceneObject* o) {
    // Includes inactive objects. A model without bones is passed over, which is how a held weapon
    // is told from the body.
    for (SkinnedModel* m : o->getComponentsInChildren<SkinnedModel>(true))
      if (m->asset() && !m->asset()->bones.empty()) return m;
    return nullptr;
  }
  // Searches depth first and tests a child's name before going below it, so with equal names an
  // earlier branch wins over a later sibling. The starting object itself is not tested; null means
  // no match.
  static SceneObject* below(SceneObject* o, std::string_view name) {
    for (SceneObject* c : o->children()) {
      if (c->name() == name) return c;
      if (SceneObject* found = below(c, name)) return found;
    }
    return nullptr;
  }
  std::shared_ptr<SoundRecorder> sounds;
};

}  // namespace

TEST_F(NPCDamage, OnlyAnNpcAlreadyHurtRetaliatesAndForTenSeconds) {
  AI* victim = npc("Victim", {0, 0, 0}, [](AI& a) { a.factionNum = 2; });
  AI* ally = npc("Ally", {3, 0, 0}, [](AI& a) { a.factionNum = 2; });
  AI* enemy = npc("Enemy", {-3, 0, 0}, [](AI& a) { a.factionNum = 3; });
  simulate(0.3);
  CharacterDamage* cd = damageOf(victim);
  struct Case {
    const char* name;
    AI* attacker;
    bool retaliates;
  } cases[] = {{"same faction", ally, false}, {"other faction", enemy, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Both values are reset, so the first hit of each case finds full health. It goes 100 to 90
    // without a grudge, then 90 to 80, where the attacker's faction decides.
    cd->hitPoints = cd->initialHitPoints = 100;
    victim->state.damaged = false;
    victim->state.target.reset();
    Ref<SceneObject> by = &k.attacker->object();
    cd->ApplyDamage(10, {}, by->position(), by, false, false);
    EXPECT_FALSE(victim->state.damaged) << "the first hit at full health never provokes";
    cd->ApplyDamage(10, {}, by->position(), by, false, false);
    EXPECT_EQ(victim->state.damaged, k.retaliates);
    EXPECT_EQ(victim->state.target.get(), k.retaliates ? by.get() : nullptr);
    EXPECT_FLOAT_EQ(cd->hitPoints, 80);
  }
  // The player's hit provokes too, once hurt; the grudge lasts 10 s.
  victim->state.damaged = false;
  // The attacker passed in is the weapon, yet the target must become the player himself. It also
  // has to replace the enemy left as target by the last case. One hit is enough, as the victim is
  // already down to 80.
  Ref<SceneObject> gun = &weapon_->object();
  cd->ApplyDamage(5, {}, {0, 1.6f, -20}, gun, true, false);
  EXPECT_EQ(victim->state.target.get(), player_);
  EXPECT_TRUE(victim->state.playerAttacked);
  // 9.8 s and then 10.2 s after the hit, a margin of 0.2 s on either side of the limit.
  simulate(9.8);
  EXPECT_TRUE(victim->state.damaged);
  simulate(0.4);
  EXPECT_FALSE(victim->state.damaged);
}

TEST_F(NPCDamage, OnlyThePlayersOwnBladeBackstabs) {
  AI* ai = npc("Sentry", {0, 0, 0});
  simulate(0.3);
  CharacterDamage* cd = damageOf(ai);
  weapon_->meleeSwingDelay = 0.3f;  // the player holds a knife
  struct Case {
    const char* name;
    bool isPlayer, behind;
    float damage, left;
  } cases[] = {
      {"the player's knife from behind", true, true, 10, -220},
      {"an ally's bullet from behind", false, true, 10, 90},
      {"the player's knife from the front", true, false, 10, 90},
      {"a lethal blow is never a backstab", true, true, 100, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cd->hitPoints = 100;
    // Set by hand, because the blow's position is the same in each row and so cannot tell front
    // from back. In the first row a blow of 10 takes 320 points, 100 to -220; the blow of 100
    // leaves exactly 0, so nothing was added to it.
    ai->state.playerIsBehind = k.behind;
    cd->ApplyDamage(k.damage, {}, {0, 1, -1}, {}, k.isPlayer, false);
    EXPECT_FLOAT_EQ(cd->hitPoints, k.left);
    cd->setEnabled(false);  // a dead NPC is made anew for the next case
    // A killed NPC has its AI disabled, and the first row kills, so the rows after it need the AI
    // switched on again.
    ai->setEnabled(true);
    cd->hitPoints = 100;
    cd->setEnabled(true);
  }
}

TEST_F(NPCDamage, AHeadShotKillSoundsOnlyFromUnderFifteenMetres) {
  // The limit is strict: 14.9 m sounds and 15.0 m does not.
  for (float range : {14.9f, 15.0f}) {
    SCOPED_TRACE(range);
    AI* ai = prefab("npc/guard", {0, 0, 0});
    simulate(0.3);
    SceneObject* head = limb(ai, "Head");
    ASSERT_TRUE(head);
    const int before = sounds->count("NPC Head Shot");
    // The range is laid out from the head itself. The player stays in place for both rounds, so
    // only this position changes the distance.
    const Vec3 from = head->position() + Vec3(0, 0, -range);
    head->getComponent<LocationDamage>()->ApplyDamage(500, {0, 0, 1}, from, &weapon_->object(), true, false);
    EXPECT_LE(damageOf(ai)->hitPoints, 0);
    EXPECT_EQ(sounds->count("NPC Head Shot") - before, range < 15 ? 1 : 0);
    // The next guard spawns at the same spot, so this one has to be gone first.
    rt().destroy(&ai->object());
    step();
  }
}

TEST_F(NPCDamage, ASoldierDiesAsARagdollThatFallsOnItsJoints) {
  AI* ai = prefab("npc/guard", {0, 0, 0});
  simulate(0.5);
  CharacterDamage* cd = damageOf(ai);
  ASSERT_GE(cd->bodies.size(), 10u) << "a body per limb";
  for (auto& b : cd->bodies) EXPECT_TRUE(b->isKinematic) << b->object().name() << ": kinematic while alive";
  ASSERT_EQ(registry_->Npcs.size(), 1u);
  const Vec3 headBefore = limb(ai, "Head")->position();
  // Each limb's turn against its parent limb, standing.
  auto relative = [](Joint* j) { return j->connectedBody->object().rotation().inverse() * j->object().rotation(); };
  std::vector<std::pair<Joint*, Quat>> rest;
  // Recorded before the shot, since the limits checked at the end are measured from this standing
  // pose.
  for (Joint* j : ai->object().getComponentsInChildren<Joint>()) rest.emplace_back(j, relative(j));
  // The limbs form a tree with the hips as its root, so there is one joint fewer than there are
  // bodies.
  ASSERT_EQ(rest.size(), cd->bodies.size() - 1) << "every limb but the hips hangs on a joint";
  // A shot from behind into the right forearm.
  SceneObject* arm = limb(ai, "LowerArm_R");
  arm->getComponent<LocationDamage>()->ApplyDamage(500, {0, 0, 1}, {0, 1.2f, -5}, &weapon_->object(), true, false);
  // These four changes must be there as soon as ApplyDamage returns, with no frame in between.
  EXPECT_TRUE(cd->ragdollActive);
  EXPECT_FALSE(ai->enabled());
  EXPECT_FALSE(ai->object().getComponent<NavAgent>()->enabled());
  EXPECT_TRUE(registry_->Npcs.empty()) << "unregistered";
  step();
  for (auto& b : cd->bodies) EXPECT_FALSE(b->isKinematic) << b->object().name() << ": dynamic the next frame";
  // The rifle drops as a pickup 0.45 m ahead of where it was held.
  ASSERT_TRUE(cd->gunInst);
  EXPECT_FALSE(cd->gunObj->activeSelf());
  // The guard was spawned without a turn, so ahead of it is +z and one axis is enough for the
  // check.
  EXPECT_NEAR(cd->gunInst->position().z - cd->gunObj->position().z, 0.45f, 1e-3f);
  // The push lands on the struck limb.
  simulate(0.05);
  RigidBody* struck = arm->getComponent<RigidBody>();
  float fastestOther = 0;
  for (auto& b : cd->bodies)
    if (b.get() != struck && b->object().name() != "UpperArm_R") fastestOther = std::max(fastestOther, b->velocity().z);
  EXPECT_GT(struck->velocity().z, fastestOther);
  simulate(2);
  EXPECT_LT(limb(ai, "Head")->position().y, headBefore.y - 0.8f) << "it fell";
  for (auto& [j, q0] : rest) {
    SCOPED_TRACE(j->object().name());
    EXPECT_TRUE(j->active()) << "the joint holds";
    EXPECT_LT(Vec3::distance(j->object().position(), j->connectedBody->object().position()), 0.7f)
        << "it stays by its parent limb";
    // The largest bend the joint allows. A hinge from -10 to 120 degrees would give 120; swings of
    // 30 and 20 with a twist of 15 would give 30 + 15 = 45, since swing and twist can add up. The
    // check grants 5 degrees more.
    const float limit = j->hinge ? std::max(std::fabs(j->lowLimit), std::fabs(j->highLimit))
                                 : std::max(j->swingLimit1, j->swingLimit2) + j->twistLimit;
    EXPECT_LE(Quat::angle(q0, relative(j)), limit + 5) << "within its limits";
  }
}

TEST_F(NPCDamage, ABrawlerLeavesADeadBodyInItsPoseAndTheArrowsInItFall) {
  AI* ai = prefab("npc/brawler", {2, 0, 3}, 90);
  simulate(0.5);
  CharacterDamage* cd = damageOf(ai);
  EXPECT_LT(cd->bodies.size(), 2u) << "no ragdoll of its own";
  SkinnedModel* skin = skinOf(&ai->object());
  ASSERT_TRUE(skin);
  // Changing the look first shows that the body copies the NPC's current model and not its own
  // default.
  skin->setModel("soldier_olive");  // not the dead body's own look
  simulate(0.2);
  // Set after the last simulate, with no step before the blow, so that the animation cannot
  // overwrite it. A body in the plain animation pose would then fail the comparison.
  limb(ai, "Chest")->setLocalEulerAngles({20, 0, 0});  // a pose away from the animation's
  struct BonePose {
    std::string name;
    Vec3 at;
    Quat rot;
  };
  std::vector<BonePose> pose;
  for (const Ref<SceneObject>& b : skin->bones()) pose.push_back({b->name(), b->position(), b->rotation()});
  // Also guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_EQ(pose.size(), 19u);
  SceneObject* chest = limb(ai, "Chest");
  SceneObject* arrow = create("Arrow", chest);
  arrow->addComponent<BoxCollider>()->isTrigger = true;
  auto* arrowBody = arrow->addComponent<RigidBody>();
  // Kinematic, with a trigger collider and parented to the chest: the state of an arrow stuck in a
  // body.
  arrowBody->isKinematic = true;
  auto* a = arrow->addComponent<ArrowObject>();
  a->body = arrowBody;
  a->boxCollider = arrow->getComponent<BoxCollider>();
  // The reference turns empty once the object is destroyed, so it can be tested after the NPC has
  // gone.
  Ref<SceneObject> npcObj = &ai->object();
  cd->ApplyDamage(500, {}, {-3, 1, 3}, {}, false, false);
  ASSERT_TRUE(cd->dead);
  SceneObject* body = cd->dead.get();
  SkinnedModel* bodySkin = skinOf(body);
  ASSERT_TRUE(bodySkin);
  EXPECT_EQ(bodySkin->model, "soldier_olive") << "it wears the NPC's look";
  // Compared before any step, while the body has had no time to fall.
  for (const BonePose& p : pose) {
    SCOPED_TRACE(p.name);
    SceneObject* b = bodySkin->bone(p.name);
    ASSERT_TRUE(b);
    EXPECT_LT(Vec3::distance(b->position(), p.at), 1e-4f);
    // A rotation and its negated quaternion are the same turn, hence the absolute value. 0.9999
    // allows about 1.6 degrees.
    EXPECT_GT(std::fabs(Quat::dot(b->rotation(), p.rot)), 0.9999f);
  }
  // The arrow must leave the chest before the NPC is destroyed, or it would go with its parent.
  EXPECT_EQ(arrow->parent(), nullptr) << "the arrow was freed";
  EXPECT_TRUE(a->falling);
  EXPECT_FALSE(arrowBody->isKinematic);
  EXPECT_EQ(arrow->tag(), "Usable");
  step();
  EXPECT_FALSE(npcObj) << "the NPC itself is gone";
  EXPECT_TRUE(body->getComponent<RemoveBody>()->enabled());
}

TEST_F(NPCDamage, ADeathWithoutADeadBodySilencesTheNpc) {
  AI* ai = npc("Lone", {0, 0, 0});
  auto* emitter = ai->object().addComponent<NPCAttack>();
  simulate(0.3);
  // This NPC has neither ragdoll nor dead body to put in its place, so the object itself remains
  // and its parts have to be switched off one by one.
  damageOf(ai)->ApplyDamage(500, {}, {}, {}, false, false);
  EXPECT_FALSE(ai->enabled()) << "no longer a target nor revived by commands";
  EXPECT_FALSE(emitter->enabled());
  EXPECT_TRUE(ai->object().activeSelf()) << "it stays where it fell";
}

TEST_F(NPCDamage, TheRemoverTakesTheBodyAfterItsStayAndNeverALivingNpc) {
  AI* dying = prefab("npc/guard", {0, 0, 0});
  AI* living = prefab("npc/guard", {4, 0, 0});
  auto* cdDying = damageOf(dying);
  // The checks fall 1.9 s and 2.2 s after the death, on either side of this stay.
  cdDying->bodyStayTime = 2;
  living->object().getComponent<CharacterDamage>()->removeBody = false;
  simulate(0.3);
  // Left enabled on a living NPC, the remover would take it away.
  RemoveBody* leftOn = living->object().getComponent<RemoveBody>();
  EXPECT_FALSE(leftOn->enabled());
  Ref<SceneObject> body = &dying->object();
  cdDying->ApplyDamage(500, {}, {}, {}, false, false);
  simulate(1.9);
  EXPECT_TRUE(body);
  simulate(0.3);
  EXPECT_FALSE(body) << "removed after its stay";
  simulate(16);
  EXPECT_TRUE(living->object().activeInHierarchy());
}

TEST_F(NPCDamage, MissingPiecesOfADeathAreSaidAndSkipped) {
  struct Case {
    const char* name;
    const char* prefab;
    std::function<void(CharacterDamage&)> spoil;
    const char* said;
    bool npcGoes;
  } cases[] = {
      {"a held gun without a pickup", "npc/guard", [](CharacterDamage& cd) { cd.gunItem = nullptr; },
       "gunObj is set but no gunItem", false},
      {"notParent without a parent", "npc/brawler", [](CharacterDamage& cd) { cd.notParent = true; },
       "notParent is set but the NPC has no parent", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    AI* ai = prefab(k.prefab, {0, 0, 0});
    simulate(0.3);
    Ref<SceneObject> npcObj = &ai->object();
    // Done after start-up and just before the blow, so what is tested is how the death itself
    // handles the gap.
    k.spoil(*damageOf(ai));
    damageOf(ai)->ApplyDamage(500, {}, {}, {}, false, false);
    step(2);
    EXPECT_EQ(said(k.said), 1) << log().dump();
    // The guard stays as its own ragdoll. The brawler is replaced by a dead body, so its own
    // object goes even though the notParent request could not be met.
    EXPECT_EQ(!npcObj, k.npcGoes);
    if (npcObj) rt().destroy(npcObj.get());
    step();
  }
}
