// Spawners and their waves, the group commands, damage lists, enemy lists
// and the NPC contact trigger, on a plain level with a player.
#include "AIWorld.h"
#include "ai/AISceneControls.h"
#include "ai/CharacterDamage.h"
#include "ai/LocationDamage.h"
#include "ai/NPCSpawner.h"
#include "ai/NPCWaveManager.h"
#include "interaction/AiOPenDoorFX.h"
#include "interaction/Doors.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Desc.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// A soldier template: agent, damage, animation parameters, the AI, and one
// body part on the body-part layer.
constexpr const char* kNpcJson = R"({
  "name": "Spawnling",
  "components": [
    {"type": "NavAgent", "fields": {"speed": 3.5, "radius": 0.4, "height": 1.8}},
    {"type": "CharacterDamage", "fields": {"hitPoints": 100}},
    {"type": "AnimParams", "fields": {}},
    {"type": "AI", "fields": {"PatrolSounds": false, "StandSounds": false}}
  ],
  "children": [
    {"name": "Body", "layer": 13, "tag": "Flesh", "components": [
      {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}},
      {"type": "LocationDamage", "fields": {}}
    ]}
  ]
})";

// A valid prefab with a collider but no agent, damage or AI, for the case where a spawner gets a
// template that parses yet cannot serve as an NPC.
constexpr const char* kPropJson = R"({"name": "Prop", "components": [{"type": "BoxCollider", "fields": {}}]})";

// Each test starts on the plain level with the player 20 m from the origin along -z and a soldier
// template ready. The tests advance time themselves with step() and simulate(), so the expected
// counts follow from the seconds added up so far.
class SceneControls : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, -20});
    manager();
    npcTemplate = parse(kNpcJson, "spawnling.json");
  }
  // A failed parse is recorded as a test failure carrying the first error's text, but the null
  // reference is still returned and the caller goes on.
  PrefabRef parse(const char* json, const char* file) {
    std::vector<ContentError> errs;
    PrefabRef p = content().parsePrefab(json, file, errs);
    EXPECT_TRUE(p) << (errs.empty() ? "" : errs[0].text());
    return p;
  }
  // The object is switched off before the component is added and switched on last, so the spawner
  // never runs with half its fields set. The setup callback comes after NPCTemplate is assigned
  // and can therefore replace it, even with null.
  NPCSpawner* spawner(Vec3 at, const std::function<void(NPCSpawner&)>& setup = {}) {
    SceneObject* o = create("Spawn Point");
    o->setActive(false);
    o->setPosition(at);
    auto* s = o->addComponent<NPCSpawner>();
    s->NPCTemplate = npcTemplate;
    if (setup) setup(*s);
    o->setActive(true);
    return s;
  }
  // One call is enough: 1000 points against the 100 that these NPCs have. The AI must be non-null
  // and have its CharacterDamage on the same object, as neither is checked.
  static void kill(AI* ai) {
    ai->object().getComponent<CharacterDamage>()->ApplyDamage(1000, Vec3::zero(), Vec3::zero(), {}, false, false);
  }
  // Counts by name whatever has not been destroyed, so a body that is still lying there counts as
  // well as a living NPC. That makes it a check on the total ever spawned, independent of the
  // spawner's own counter.
  int spawnlings() {
    int n = 0;
    for (SceneObject* o : rt().allObjects())
      if (o->name() == "Spawnling" && !o->destroyed()) ++n;
    return n;
  }
  // Read by spawner() at the time of the call, so a test that wants another template for its
  // spawners must assign it first.
  PrefabRef npcTemplate;
};

TEST_F(SceneControls, ASpawnerWithDefaultsKeepsThreeAliveAndRefillsASlotThirtySecondsAfterItsLastSpawn) {
  NPCSpawner* s = spawner({0, 0, 10});
  EXPECT_EQ(s->maxActiveNpcs, 3);
  step();
  ASSERT_EQ(s->Npcs.size(), 1u);  // the first spawn is on the first frame
  AI* first = s->Npcs[0].get();
  EXPECT_TRUE(first->spawned);
  EXPECT_EQ(first->NPCSpawnerComponent.get(), s);
  EXPECT_FALSE(first->standWatch);
  // Just short of the 30 s delay, so the second slot must still be free; two more seconds bring
  // the clock to 31 and the second NPC.
  simulate(29);
  EXPECT_EQ(s->Npcs.size(), 1u);
  simulate(2);
  EXPECT_EQ(s->Npcs.size(), 2u);
  simulate(30);
  EXPECT_EQ(s->Npcs.size(), 3u);  // t = 61: spawns at 0, 30 and 60
  // The clock is now at about 69 s and the last spawn was at 60. The 19 s after the kill end at
  // 88, still too early; 3 more pass 90, when the slot is refilled. Counting 30 s from the death
  // instead would give 99 and fail here.
  simulate(8);
  kill(s->Npcs[1].get());
  EXPECT_EQ(s->Npcs.size(), 2u);  // the death frees its slot at once ...
  simulate(19);
  EXPECT_EQ(s->Npcs.size(), 2u);  // ... but the next waits for 30 s after the last spawn
  simulate(3);
  EXPECT_EQ(s->Npcs.size(), 3u);
  // The counter runs over spawns, not living NPCs: three to fill the slots and one refill, with no
  // deduction for the death.
  EXPECT_EQ(s->spawnedNpcAmt, 4);
  // Each NPC was set up by one spawn routine only: the spawner's.
  for (auto& r : s->Npcs) EXPECT_EQ(r->spawnStarts(), 1);
  EXPECT_EQ(said("can't find Navmesh"), 0);
}

TEST_F(SceneControls, WithoutUnlimitedSpawningTheSpawnerStopsAfterItsTotalWhateverHappensToTheNpcs) {
  NPCSpawner* s = spawner({0, 0, 10}, [](NPCSpawner& sp) {
    sp.unlimitedSpawning = false;
    sp.spawnDelay = 0.5f;
  });
  // Twenty rounds of 0.6 s make 12 s, far more than five spawns at 0.5 s apart need. The later
  // rounds are there to show that killing NPCs does not earn the spawner new ones.
  for (int i = 0; i < 20; ++i) {
    simulate(0.6);
    // Iterates over a copy because a kill takes the NPC out of s->Npcs at once, which would
    // invalidate iterators into the live list.
    for (auto& r : std::vector<Ref<AI>>(s->Npcs))
      if (AI* ai = r.get()) kill(ai);
  }
  EXPECT_EQ(s->spawnedNpcAmt, 5);
  EXPECT_EQ(spawnlings(), 5);
}

TEST_F(SceneControls, UnregisteringRemovesTheFirstMatchingEntryOnly) {
  // Paused, so that the spawner adds no entries of its own and the list holds just what is put in
  // by hand.
  NPCSpawner* s = spawner({0, 0, 10}, [](NPCSpawner& sp) { sp.pauseSpawning = true; });
  AI* a = npc("A", {3, 0, 0});
  AI* b = npc("B", {6, 0, 0});
  // With a listed twice, removing one entry must leave {a, b}. Finding a still at index 0 shows
  // that its duplicate survived.
  s->Npcs = {a, a, b};
  s->UnregisterSpawnedNPC(a);
  ASSERT_EQ(s->Npcs.size(), 2u);
  EXPECT_EQ(s->Npcs[0].get(), a);
  // An NPC that was never listed leaves the list as it is.
  s->UnregisterSpawnedNPC(npc("C", {9, 0, 0}));
  EXPECT_EQ(s->Npcs.size(), 2u);
}

TEST_F(SceneControls, AnNpcRemovedWithoutDyingFreesItsSlot) {
  NPCSpawner* s = spawner({0, 0, 10}, [](NPCSpawner& sp) {
    // With a single slot, a second spawn can happen only if the first NPC's slot has been given
    // back.
    sp.maxActiveNpcs = 1;
    sp.spawnDelay = 1;
  });
  step();
  ASSERT_EQ(s->Npcs.size(), 1u);
  // Destroying the object directly bypasses ApplyDamage, so no death is reported and the spawner
  // has to notice the loss itself.
  rt().destroy(&s->Npcs[0]->object());
  simulate(1.2);
  ASSERT_EQ(s->Npcs.size(), 1u);
  // The size alone could be a stale entry for the destroyed NPC; a live reference and a count of
  // two prove it is the replacement.
  EXPECT_TRUE(s->Npcs[0]);
  EXPECT_EQ(s->spawnedNpcAmt, 2);
  EXPECT_EQ(said("went away without dying"), 1);
}

TEST_F(SceneControls, ATemplateWithoutTheNpcPartsIsLoggedAndStillCountsAsASpawn) {
  NPCSpawner* s = spawner({0, 0, 10}, [&](NPCSpawner& sp) {
    sp.NPCTemplate = parse(kPropJson, "prop.json");
    sp.spawnDelay = 1;
  });
  // Many frames, but less than the 1 s delay: a failed spawn has to use up its turn like a good
  // one, or the error would be logged on each frame.
  simulate(0.5);
  EXPECT_EQ(s->spawnedNpcAmt, 1);  // not once per frame
  EXPECT_TRUE(s->Npcs.empty());
  EXPECT_EQ(said("has no AI"), 1);
  // Unlike a template lacking an AI, a null template is no spawn at all and leaves the counter at
  // zero.
  NPCSpawner* none = spawner({5, 0, 10}, [](NPCSpawner& sp) { sp.NPCTemplate = nullptr; });
  simulate(0.5);
  EXPECT_EQ(none->spawnedNpcAmt, 0);
}

TEST_F(SceneControls, TheWaveManagerRunsItsWavesOnTheSpawnersAndCountsTheKills) {
  // No frame may pass between making these spawners and switching the manager on: a spawner left
  // to itself spawns on its first frame, and the warm-up check expects none.
  NPCSpawner* a = spawner({-3, 0, 10});
  NPCSpawner* b = spawner({3, 0, 10});
  SceneObject* o = create("Waves");
  o->setActive(false);
  auto* w = o->addComponent<NPCWaveManager>();
  w->spawners = {a, b};
  w->warmupTime = 2;
  // Each wave lists, per spawner, how many to spawn, how many may live at once, the delay and the
  // template. The first wave gives a two and b one, so its total is 3; the second has one entry
  // and so uses a alone.
  w->waves = {{{2, 1}, {1, 1}, {0.5f, 0.5f}, {npcTemplate, npcTemplate}}, {{1}, {1}, {0.5f}, {npcTemplate}}};
  int cleared = 0, started = 0;
  w->onWavesCleared.addListener([&] { ++cleared; });
  w->onWaveStart.addListener([&] { ++started; });
  o->setActive(true);
  simulate(1);
  EXPECT_EQ(spawnlings(), 0);  // warming up
  EXPECT_TRUE(w->warmingUp);
  simulate(1.2);
  EXPECT_EQ(w->waveNumber, 1);
  EXPECT_EQ(w->waveTotal, 3);
  EXPECT_EQ(a->Npcs.size() + b->Npcs.size(), 2u);  // one live at a time on each
  kill(a->Npcs[0].get());
  kill(b->Npcs[0].get());
  EXPECT_EQ(w->npcsLeft(), 1);
  // Longer than the 0.5 s delay, so a brings its second NPC, while b has used up its quota of one.
  simulate(0.7);
  ASSERT_EQ(a->Npcs.size(), 1u);
  EXPECT_TRUE(b->Npcs.empty());
  kill(a->Npcs[0].get());
  // Checked without a step in between: the kill that ends a wave starts the next warm-up within
  // the same call. The 3 s that follow cover its 2 s.
  EXPECT_TRUE(w->warmingUp);
  simulate(3);
  EXPECT_EQ(w->waveNumber, 2);
  ASSERT_EQ(a->Npcs.size(), 1u);
  kill(a->Npcs[0].get());
  EXPECT_TRUE(w->cleared);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(started, 2);
  simulate(2);
  // Two and one from the first wave plus one from the second make four.
  EXPECT_EQ(spawnlings(), 4);  // bodies included; nothing more came
}

// ---- group commands --------------------------------------------------------------

TEST_F(SceneControls, GroupCommandsApplyToEveryListedNpc) {
  AI* a = npc("A", {3, 0, 0});
  // Starts with the flag set, opposite to a, so that StopAIAttack below meets a mixed group.
  AI* b = npc("B", {-3, 0, 0}, [](AI& ai) { ai.ignoreFriendlyFire = true; });
  auto* c = create("Calls")->addComponent<AICallsChange>();
  c->AIList = {a, b, Ref<AI>()};  // an empty entry is passed over

  // Pairs a message name with the AI flag it should toggle.
  struct Case {
    const char* op;
    std::function<bool(AI&)> flag;
  };
  const Case cases[] = {
      {"FollowPlayer", [](AI& ai) { return ai.followPlayer; }},
      {"HuntPlayer", [](AI& ai) { return ai.huntPlayer; }},
      {"WalkPatrol", [](AI& ai) { return ai.walkOnPatrol; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.op);
    bool before = k.flag(*a);
    // Sent by name, so the lookup of the operation is tested along with its effect. Both NPCs are
    // compared with the value read from a, which relies on their starting with equal flags.
    c->object().sendMessage(k.op);
    EXPECT_NE(k.flag(*a), before);
    EXPECT_NE(k.flag(*b), before);
    c->object().sendMessage(k.op);
    EXPECT_EQ(k.flag(*a), before);
  }
  // Mixed flags flip one by one; every NPC drops its target.
  c->StopAIAttack();
  // The faction goes with each NPC's new flag: a, now ignoring friendly fire, ends in faction 1,
  // and b, no longer ignoring it, in faction 3.
  EXPECT_TRUE(a->ignoreFriendlyFire);
  EXPECT_EQ(a->factionNum, 1);
  EXPECT_FALSE(b->ignoreFriendlyFire);
  EXPECT_EQ(b->factionNum, 3);
  EXPECT_FALSE(a->state.target);
}

TEST_F(SceneControls, StopResumeWithManualSpeedsResumesAtTheGivenRunAndWalk) {
  AI* a = npc("A", {3, 0, 0});
  AI* b = npc("B", {-3, 0, 0});
  simulate(0.3);
  auto* c = create("Calls")->addComponent<AICallsChange>();
  c->AIList = {a, b};
  // No speeds are set here, so the 3.5 and 2.0 expected after resuming are the component's own
  // defaults.
  c->RestoreSpeedManual = true;
  c->StopResumeAI();
  EXPECT_TRUE(c->stopped);
  EXPECT_EQ(a->runSpeed, 0);
  EXPECT_EQ(b->walkSpeed, 0);
  c->StopResumeAI();
  EXPECT_FALSE(c->stopped);
  for (AI* ai : {a, b}) {
    EXPECT_FLOAT_EQ(ai->runSpeed, 3.5f);
    EXPECT_FLOAT_EQ(ai->walkSpeed, 2.0f);
    // The agent keeps a speed of its own, which must come back together with the AI's.
    EXPECT_FLOAT_EQ(ai->object().getComponent<NavAgent>()->speed, 3.5f);
  }
}

TEST_F(SceneControls, ApplyDamageHurtsEveryListedNpcFromNobody) {
  AI* a = npc("A", {3, 0, 0});
  AI* b = npc("B", {-3, 0, 0});
  simulate(0.3);
  auto* d = create("Blast")->addComponent<AIApplyDamage>();
  d->HitPoints = 30;
  d->CharacterDamageList = {a->object().getComponent<CharacterDamage>(), b->object().getComponent<CharacterDamage>()};
  d->ChangeHitpoints();
  EXPECT_FLOAT_EQ(a->object().getComponent<CharacterDamage>()->hitPoints, 70);
  EXPECT_FLOAT_EQ(b->object().getComponent<CharacterDamage>()->hitPoints, 70);
  simulate(1);
  EXPECT_FALSE(a->state.target);  // nobody to retaliate against
}

// ---- enemy lists -------------------------------------------------------------------

TEST_F(SceneControls, AnEnemyListFiresOnceOnALaterFrameWhenAllDieTogether) {
  std::vector<AI*> enemies = {npc("A", {3, 0, 0}), npc("B", {-3, 0, 0}), npc("C", {0, 0, 3})};
  auto* list = create("List")->addComponent<AiEnemyList>();
  for (AI* e : enemies) list->CharacterDamageComponents.emplace_back(e->object().getComponent<CharacterDamage>());
  int fired = 0;
  list->OnDie.addListener([&] { ++fired; });
  simulate(0.3);
  for (AI* e : enemies) kill(e);
  step();
  EXPECT_EQ(fired, 0);  // the list empties this frame ...
  simulate(0.5);
  EXPECT_EQ(fired, 1);  // ... and fires on a later one, once
  EXPECT_TRUE(list->DieInvoked);

  // A list that never had an entry counts as finished. There is nothing to clear out first, so a
  // single step is enough here.
  auto* empty = create("Empty")->addComponent<AiEnemyList>();
  int emptyFired = 0;
  empty->OnDie.addListener([&] { ++emptyFired; });
  step();
  EXPECT_EQ(emptyFired, 1);
}

TEST_F(SceneControls, ASpawnListWithMoreSpawnPointsThanDamageEntriesGrowsAndWarns) {
  std::vector<NPCSpawner*> points;
  for (int i = 0; i < 3; ++i) {
    NPCSpawner* s = spawner({float(i) * 3, 0, 10}, [](NPCSpawner& sp) { sp.pauseSpawning = true; });
    // The middle spawn point gets no CharacterDamage, so it has nothing to put in its entry of the
    // list.
    if (i != 1) s->object().addComponent<CharacterDamage>();
    points.push_back(s);
  }
  SceneObject* o = create("Spawn List");
  o->setActive(false);
  auto* list = o->addComponent<AiEnemySpawnList>();
  for (NPCSpawner* s : points) list->NPCSpawnerComponent.emplace_back(s);
  // One empty entry for three spawn points. The list must grow to three, fill the first and third,
  // then drop the empty middle one, which leaves two in their original order.
  list->CharacterDamageComponents.resize(1);
  o->setActive(true);
  step();
  ASSERT_EQ(list->CharacterDamageComponents.size(), 2u);  // the empty entry went on the first update
  EXPECT_EQ(list->CharacterDamageComponents[0].get(), points[0]->object().getComponent<CharacterDamage>());
  EXPECT_EQ(list->CharacterDamageComponents[1].get(), points[2]->object().getComponent<CharacterDamage>());
  // One warning for the whole growth, although two entries were added.
  EXPECT_EQ(said("the list grows"), 1);
}

TEST_F(SceneControls, ASpawnListTakesInTheSpawnedNpcsAndFiresOnceTheLastOfItsTotalDies) {
  NPCSpawner* s = spawner({0, 0, 10}, [](NPCSpawner& sp) {
    sp.unlimitedSpawning = false;
    sp.NpcsToSpawn = 2;
    sp.maxActiveNpcs = 1;
    sp.spawnDelay = 0.5f;
  });
  auto* list = create("Spawn List")->addComponent<AiEnemySpawnList>();
  list->NPCSpawnerComponent = {s};
  int fired = 0;
  list->OnDie.addListener([&] { ++fired; });
  step(2);
  ASSERT_EQ(list->CharacterDamageComponents.size(), 1u);
  kill(s->Npcs[0].get());
  // Shorter than the 0.5 s delay, so the list stands empty while the spawner still owes one of its
  // two. Emptiness alone must not fire the event.
  simulate(0.3);
  EXPECT_EQ(fired, 0);  // one more to come
  simulate(0.4);
  ASSERT_EQ(s->Npcs.size(), 1u);
  kill(s->Npcs[0].get());
  simulate(0.3);
  EXPECT_EQ(fired, 1);
  // Time for a repeated firing to show, now that the total is used up.
  simulate(1);
  EXPECT_EQ(fired, 1);
}

// ---- contact trigger -------------------------------------------------------------

TEST_F(SceneControls, TheContactTriggerAnswersTheNpcsOwnColliderNotItsBodyParts) {
  AI* a = npc("A", {3, 0, 0});
  auto* own = a->object().addComponent<SphereCollider>();
  auto* part = a->object().find("Body")->getComponent<CapsuleCollider>();
  AI* other = npc("Other", {-3, 0, 0});
  auto* otherOwn = other->object().addComponent<SphereCollider>();
  // The handlers are called directly below, so the volume needs no collider and no physics step
  // takes part.
  auto* trig = create("Volume")->addComponent<AIOnContact>();
  trig->AIComponent = a;
  int enter = 0, exit = 0;
  trig->OnContact1Enter.addListener([&] { ++enter; });
  trig->OnContact2Exit.addListener([&] { ++exit; });
  // Neither the listed NPC's body part nor another NPC's root collider may count as contact.
  trig->onTriggerEnter(*part);
  trig->onTriggerEnter(*otherOwn);
  EXPECT_EQ(enter, 0);
  trig->onTriggerEnter(*own);
  // A body part leaving while the NPC's own collider is still inside must not be taken for the
  // NPC's exit.
  trig->onTriggerExit(*part);
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(exit, 0);
  trig->onTriggerExit(*own);
  EXPECT_EQ(exit, 1);
}


// ---- trigger volumes ---------------------------------------------------------------

// The shipped brawler, placed or spawned, opens a door by walking into the
// door's sensor as a designer places it: a trigger box with no body. Its
// body parts are only seen by such a volume when they are on a body.
TEST_F(SceneControls, TheShippedBrawlerPlacedOrSpawnedOpensADoorThroughItsSensor) {
  std::vector<ContentError> errs;
  auto shipped = Content::open(contentDir(), errs);
  ASSERT_TRUE(shipped) << (errs.empty() ? "" : errs[0].text());
  rt().setContent(shipped);
  PrefabRef brawler = shipped->prefab("npc/brawler", errs);
  ASSERT_TRUE(brawler) << (errs.empty() ? "" : errs[0].text());
  npcTemplate = brawler;
  struct Case {
    const char* name;
    bool spawned;
  };
  // Objects of the first case stay in the level for the second, so the two are set 16 m apart
  // along x.
  for (const Case& c : {Case{"placed", false}, Case{"spawned", true}}) {
    SCOPED_TRACE(c.name);
    const float x = c.spawned ? 8.0f : -8.0f;
    SceneObject* leaf = create("Door");
    auto* audio = leaf->addComponent<AudioSource>();
    audio->playOnAwake = false;
    auto* door = leaf->addComponent<DoorScriptFX>();
    door->myAudioSource = Ref<AudioSource>(audio);
    door->openingTime = 0;
    SceneObject* sensor = create("Door Sensor");
    // With a size of 3 by 2 by 2 the box reaches from z = 4 to 6. The NPC starts at z = 0, well
    // outside, and is later warped to the middle.
    sensor->setPosition({x, 1, 5});
    auto* box = sensor->addComponent<BoxCollider>();
    box->size = {3, 2, 2};
    box->isTrigger = true;
    sensor->addComponent<AiOPenDoorFX>()->DoorScriptFXComponent = door;
    AI* ai = nullptr;
    if (c.spawned) {
      NPCSpawner* s = spawner({x, 0, 0}, [](NPCSpawner& sp) { sp.NpcsToSpawn = 1; });
      step();
      ASSERT_EQ(s->Npcs.size(), 1u);
      ai = s->Npcs[0].get();
    } else {
      ai = rt().instantiate(brawler, {x, 0, 0}, Quat::identity())->getComponent<AI>();
    }
    simulate(1);  // past the spawn routine, which restarts the agent
    EXPECT_FALSE(door->open);
    // Asserted, because a failed warp would leave the NPC outside the sensor and the closed door
    // would then say nothing about the sensor.
    ASSERT_TRUE(ai->object().getComponent<NavAgent>()->warp({x, 0, 5}));
    step(2);
    EXPECT_TRUE(door->open);
  }
}

}  // namespace
