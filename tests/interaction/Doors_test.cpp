// Doors, containers and the small scene triggers.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "interaction/Containers.h"
#include "interaction/Doors.h"
#include "interaction/SceneTriggers.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Text.h"
#include "player/InputControl.h"
#include "player/Pickups.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

using namespace eng;
using namespace game;

namespace {

// A door with different clips for opening and for being locked, and a text that starts hidden so
// that a locked use can be seen to show it. The objects are made in member initialisers, which
// works because the base fixture is built first.
struct DoorWorld : eng::test::SceneFixture {
  SceneObject* leaf = create("Door");
  SceneObject* lockedText = create("Locked text");
  DoorScriptFX* door = nullptr;
  AudioSource* audio = nullptr;

  DoorWorld() {
    leaf->setTag("Usable");
    audio = leaf->addComponent<AudioSource>();
    audio->playOnAwake = false;
    door = leaf->addComponent<DoorScriptFX>();
    door->myAudioSource = Ref<AudioSource>(audio);
    door->doorSound = clips::define("door_open_test", 1.0);
    door->lockedDoorSound = clips::define("door_locked_test", 0.5);
    door->lockedText = lockedText->ref();
    lockedText->setActive(false);
  }
  // What the use action does: only a "Usable" door is reached.
  void use() {
    // The tag is the gate. While the door has taken "Usable" away, this sends nothing, whereas
    // calling PickUpItem directly gets past the tag.
    if (leaf->compareTag("Usable")) leaf->sendMessageUpwards("PickUpItem");
  }
};

}  // namespace

// The uses come at 0 and 1 second. The text is still up at 1.95 and gone at 2.05, so the second
// try plays its sound but does not extend the time. Counted from the second use, the text would
// last until 3.
TEST(DoorScriptFX, LockedUsesPlayTheirSoundAndTheTextHidesTwoSecondsAfterTheFirst) {
  DoorWorld w;
  w.door->isLocked = true;
  w.door->PickUpItem();
  w.simulate(1);
  w.door->PickUpItem();
  EXPECT_EQ(w.audio->oneShotCount(), 2);
  EXPECT_FALSE(w.door->open);
  w.simulate(0.95);
  EXPECT_TRUE(w.lockedText->activeSelf());
  w.simulate(0.1);
  EXPECT_FALSE(w.lockedText->activeSelf());
}

// The cooldown shows in the tag: opening takes "Usable" away and it comes back later. The use at 1
// second is refused and the one at 3.1 seconds closes the door.
TEST(DoorScriptFX, CooldownRefusesUseThenTheNextUseCloses) {
  DoorWorld w;
  w.use();
  EXPECT_TRUE(w.door->open);
  EXPECT_EQ(w.leaf->tag(), "Untagged");
  w.simulate(1);
  w.use();  // reaches nothing
  EXPECT_TRUE(w.door->open);
  w.simulate(2.1);
  EXPECT_EQ(w.leaf->tag(), "Usable");
  // The leaf eased towards 90 degrees and never snapped there.
  EXPECT_NEAR(w.leaf->localEulerAngles().y, 90, 1);
  w.use();
  EXPECT_FALSE(w.door->open);
}

// Being tried while locked must not count as the one opening. Both waits are 3.1 seconds, long
// enough for an ordinary door to get its tag back, so the tag afterwards tells whether the door is
// used up.
TEST(DoorScriptFX, AnOpenOnceDoorTriedWhileLockedStillOpensOnceUnlocked) {
  DoorWorld w;
  w.door->openOnce = true;
  w.door->isLocked = true;
  w.use();
  w.simulate(3.1);
  EXPECT_EQ(w.leaf->tag(), "Usable");  // the locked try did not use it up
  w.door->UnlockDoor();
  w.use();
  EXPECT_TRUE(w.door->open);
  // The same wait gave the tag back after the locked try, so a missing tag here comes from
  // openOnce and not from the cooldown.
  w.simulate(3.1);
  EXPECT_EQ(w.leaf->tag(), "Untagged");  // and now it is used up
}

namespace {

// A player who carries weapon 1 but not weapon 2, and one prefab for each answer the ammo filter
// can give: carried, not carried, no ammo at all, and a number outside the list.
struct SpawnWorld : eng::test::SceneFixture {
  game::test::PlayerRig rig = game::test::buildRig(rt());
  SceneObject* point = create("Spawn point");
  PrefabRef rifleAmmo, pistolAmmo, medkit, unknownAmmo, fallback;

  SpawnWorld() {
    rig.addWeapon("Pistol", true);   // 1
    rig.addWeapon("Rifle", false);   // 2
    point->setPosition({0, 1, 3});
    // The root is inactive and the AmmoPickup sits on a child. A filter that looked only at the
    // root or at active objects would take this for something other than ammo and keep it.
    rifleAmmo = prefab("rifle_ammo", R"({"name": "Rifle ammo", "active": false, "children": [
        {"name": "Box", "components": [{"type": "AmmoPickup", "fields": {"weaponNumber": 2}}]}]})");
    // The body and collider are there for the push test, which reads the velocity of the spawned
    // item.
    pistolAmmo = prefab("pistol_ammo", R"({"name": "Pistol ammo", "components": [
        {"type": "AmmoPickup", "fields": {"weaponNumber": 1}}, {"type": "RigidBody"}, {"type": "BoxCollider"}]})");
    medkit = prefab("medkit", R"({"name": "Medkit", "components": [{"type": "HealthPickup"}]})");
    unknownAmmo = prefab("odd_ammo", R"({"name": "Odd ammo", "components": [
        {"type": "AmmoPickup", "fields": {"weaponNumber": 9}}]})");
    fallback = prefab("fallback", R"({"name": "Fallback", "components": []})");
    step();
  }
  PrefabRef prefab(const std::string& name, const char* json) {
    std::vector<ContentError> errs;
    // The message is guarded because a failed call might leave the list empty, and errs[0] would
    // then be out of range.
    EXPECT_TRUE(content().addPrefab(name, json, errs)) << (errs.empty() ? "" : errs[0].text());
    return content().prefab(name, errs);
  }
};

}  // namespace

// In the first case rifle ammo (weapon 2, not carried) goes, while pistol ammo (weapon 1) and the
// medkit stay. Something is left, so the fallback is not added even though one is given. It comes
// in only when the list would end up empty.
TEST(AmmoFilter, KeepsWhatThePlayerCanUse) {
  SpawnWorld w;
  struct Case {
    const char* what;
    std::vector<PrefabRef> in;
    bool withFallback;
    std::vector<PrefabRef> out;
  };
  const Case cases[] = {
      {"ammo for a carried weapon and no ammo stay", {w.rifleAmmo, w.pistolAmmo, w.medkit}, true,
       {w.pistolAmmo, w.medkit}},
      {"nothing usable: the fallback", {w.rifleAmmo}, true, {w.fallback}},
      {"nothing usable, no fallback: nothing", {w.rifleAmmo}, false, {}},
      {"a weapon number outside the list counts as not carried", {w.unknownAmmo, w.medkit}, false, {w.medkit}},
  };
  for (const Case& c : cases) {
    // The filter edits the list in place, so each case works on a copy and the table keeps its
    // input.
    std::vector<PrefabRef> list = c.in;
    // A null fallback means there is none, and the list may then end empty.
    filterAmmo(list, c.withFallback ? w.fallback : nullptr, findCarriedWeapons(w.rt()), "test");
    EXPECT_EQ(list, c.out) << c.what;
  }
  // Only the last case contains the odd ammo, so the warning comes from there. The item is
  // dropped, not treated as an error.
  EXPECT_TRUE(game::test::logHas(w.log(), "candidate 'Odd ammo' feeds weapon 9 outside weaponOrder", LogLevel::Warning));
}

// Using the container and walking into it are two ways to the same opening, and whichever comes
// first uses it up. The listener count and the number of pickups both have to stay at one.
TEST(OpenToSpawn, SpawnsOnceWithAPushAndTheFilteredListStays) {
  SpawnWorld w;
  SceneObject* box = w.create("Ammo box");
  box->setTag("Usable");
  auto* c = box->addComponent<OpenToSpawn>();
  // Only the pistol ammo passes the filter, so the spawned item is known, and it is the one prefab
  // here with a RigidBody.
  c->ammoTemplates = {w.rifleAmmo, w.pistolAmmo};
  c->spawnPoint = w.point->ref();
  int opened = 0;
  c->OnOpen.addListener([&] { ++opened; });
  c->PickUpItem();
  c->OpenBarrel();  // a walk-in afterwards: nothing more
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(box->tag(), "Untagged");
  // The filter writes to the component's own list, so the dropped template is gone for good and
  // not just for this opening.
  EXPECT_EQ(c->ammoTemplates, std::vector<PrefabRef>{w.pistolAmmo});
  auto spawned = w.rt().findObjectsOfType<AmmoPickup>();
  ASSERT_EQ(spawned.size(), 1u);
  auto* rb = spawned[0]->object().getComponent<RigidBody>();
  ASSERT_NE(rb, nullptr);
  // No step runs between the opening and this check, so the upward speed can only come from the
  // push.
  EXPECT_GT(rb->velocity().y, 0.1f);
}

// All three entries arrive before the delay of 1 second is over. Nothing is there at 0.9 and
// exactly one item at 1.1. If each entry started its own spawn, there would be three.
TEST(OpenToSpawn, ADelayedContainerSpawnsOnceHoweverOftenItIsEntered) {
  SpawnWorld w;
  auto* c = w.create("Locker")->addComponent<OpenToSpawn>();
  c->ammoTemplates = {w.medkit};
  c->spawnPoint = w.point->ref();
  c->DelayToSpawn = true;
  c->TimeDelay = 1;
  for (int i = 0; i < 3; ++i) c->OpenBarrel();
  w.simulate(0.9);
  EXPECT_TRUE(w.rt().findObjectsOfType<HealthPickup>().empty());
  w.simulate(0.2);
  EXPECT_EQ(w.rt().findObjectsOfType<HealthPickup>().size(), 1u);
}

TEST(OpenToSpawn, NoSpawnPointOrANullTemplateSkipsWithAWarning) {
  SpawnWorld w;
  auto* c = w.create("Crate")->addComponent<OpenToSpawn>();
  c->ammoTemplates = {w.medkit};
  // The template is fine here and only the spawn point is missing, so the warning has a single
  // cause.
  c->OpenBarrel();
  EXPECT_TRUE(game::test::logHas(w.log(), "no spawnPoint", LogLevel::Warning));
  auto* d = w.create("Crate 2")->addComponent<OpenToSpawn>();
  d->ammoTemplates = {nullptr};
  // This time the spawn point is set, which leaves the null template as the only thing wrong.
  d->spawnPoint = w.point->ref();
  d->PickUpItem();  // the filter drops the null; nothing to spawn
  EXPECT_TRUE(d->ammoTemplates.empty());
}

// One break is followed through its whole order: event, spawn, broken version, sound and melee
// swing happen within the call, and the crate is gone one step later.
TEST(BreakToSpawn, FiresFirstSpawnsSwapsInTheBrokenVersionSwingsAndDestroys) {
  SpawnWorld w;
  SceneObject* shelf = w.create("Shelf");
  // The crate needs a parent because the sound plays there. The crate itself is destroyed, and the
  // shelf outlives it. The shelf starts without an AudioSource, so the one found below was added
  // by the break.
  SceneObject* crate = w.create("Crate", shelf);
  crate->setPosition({2, 0, 2});
  SceneObject* broken = w.create("Broken crate");
  broken->setActive(false);
  auto* b = crate->addComponent<BreakToSpawn>();
  b->ammoTemplates = {w.pistolAmmo};
  b->spawnPoint = w.point->ref();
  b->BreakableVersion = broken->ref();
  b->Brokensound = clips::define("crate_break_test", 0.4);
  std::vector<std::string> order;
  // The listener looks for a pickup at the moment the event fires, so the text records which came
  // first. Comparing the whole list also proves that the event fired just once.
  b->OnBroken.addListener([&] {
    order.push_back(w.rt().findObjectsOfType<AmmoPickup>().empty() ? "event before spawn" : "event after spawn");
  });
  w.step();  // finds the input
  const bool meleeBefore = w.rig.input->meleePress;
  b->PickUpItem();
  EXPECT_EQ(order, std::vector<std::string>{"event before spawn"});
  EXPECT_EQ(w.rt().findObjectsOfType<AmmoPickup>().size(), 1u);
  EXPECT_TRUE(broken->activeSelf());
  // Only a change against the value read before the break is checked, so the test does not depend
  // on how the press flag starts.
  EXPECT_NE(w.rig.input->meleePress, meleeBefore);
  ASSERT_NE(shelf->getComponent<AudioSource>(), nullptr);
  EXPECT_EQ(shelf->getComponent<AudioSource>()->oneShotCount(), 1);
  // The crate is looked up only after a step, when the destruction has taken effect.
  w.step();
  EXPECT_EQ(w.rt().find("Crate"), nullptr);
}

// Without a parent there is nothing to play the sound on, and without the rig there is no input to
// swing. Each gap gives a warning and its step is skipped, but the spawn and the destruction go
// ahead.
TEST(BreakToSpawn, ParentlessAndWithoutInputItStillSpawnsAndDestroys) {
  eng::test::SceneFixture f;
  std::vector<ContentError> errs;
  ASSERT_TRUE(f.content().addPrefab("plank", R"({"name": "Plank"})", errs));
  SceneObject* crate = f.create("Crate");
  auto* b = crate->addComponent<BreakToSpawn>();
  b->ammoTemplates = {f.content().prefab("plank", errs)};
  // The crate is its own spawn point, so the plank must be placed before the crate goes and must
  // not vanish with it.
  b->spawnPoint = crate->ref();
  b->Brokensound = clips::define("crate_break_test", 0.4);
  f.step();
  b->PickUpItem();
  EXPECT_TRUE(game::test::logHas(f.log(), "no parent to play Brokensound on", LogLevel::Warning));
  EXPECT_TRUE(game::test::logHas(f.log(), "no InputControl", LogLevel::Warning));
  f.step();
  EXPECT_NE(f.rt().find("Plank"), nullptr);
  EXPECT_EQ(f.rt().find("Crate"), nullptr);
}

// The number removed is random, so each case gives a range. With 5 objects and a bound of 3 it is
// 1 to 3; with 2 objects the list size caps it at 2. A bound of 0 or -2 still removes one, and an
// empty list removes none.
TEST(DestroyRandomObjects, RemovesOneToTheBoundWithASeededSource) {
  struct Case {
    int objects, max, lowest, highest;
  };
  const Case cases[] = {{5, 3, 1, 3}, {2, 3, 1, 2}, {4, 0, 1, 1}, {4, -2, 1, 1}, {0, 3, 0, 0}};
  for (const Case& c : cases) {
    // Eight fixed seeds try several draws per case and still give the same result on each run.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      eng::test::SceneFixture f(seed);
      auto* d = f.create("Switch")->addComponent<DestroyRandomObjects>();
      std::vector<Ref<SceneObject>> junk;
      for (int i = 0; i < c.objects; ++i) junk.push_back(f.create("Junk")->ref());
      d->objectsToDestroy = junk;
      d->maxToDestroy = c.max;
      d->PickUpItem();
      f.step();
      int gone = 0;
      // A reference tests false once its object is destroyed, so counting the false ones gives the
      // number removed. The step before this loop lets the destruction finish.
      for (auto& j : junk) gone += j ? 0 : 1;
      EXPECT_GE(gone, c.lowest) << c.objects << " max " << c.max << " seed " << seed;
      EXPECT_LE(gone, c.highest) << c.objects << " max " << c.max << " seed " << seed;
    }
  }
}

// The first step hides the ghost, a contact shows it, and 3.1 seconds later both the ghost and the
// trigger object are inactive, so it cannot scare again.
TEST(JumpScare, AnyContactScaresOnceThenItIsGone) {
  eng::test::SceneFixture f;
  SceneObject* ghost = f.create("Ghost");
  SceneObject* scareObj = f.create("Scare");
  auto* j = scareObj->addComponent<JumpScare>();
  j->ScaryObject = ghost->ref();
  f.step();
  EXPECT_FALSE(ghost->activeSelf());
  auto* thrown = f.create("Bottle")->addComponent<BoxCollider>();
  // The bottle has no player tag, which is the point: any collider sets it off. The handler is
  // called directly, so no physics contact is needed.
  j->onTriggerEnter(*thrown);
  EXPECT_TRUE(ghost->activeSelf());
  f.simulate(3.1);
  EXPECT_FALSE(ghost->activeSelf());
  EXPECT_FALSE(scareObj->activeSelf());
}

namespace {

// All notes made here share one panel and one text, as the tests need to see what happens when one
// note replaces another.
struct NoteWorld : eng::test::SceneFixture {
  SceneObject* panel = create("Note Panel");
  // The text is a child of the panel, so panel must stay declared before it: members are
  // initialised in order of declaration.
  Text* text = create("Note Text", panel)->addComponent<Text>();
  LoreNote* note(const std::string& name, const std::string& body) {
    auto* n = create(name)->addComponent<LoreNote>();
    n->noteText = body;
    n->loreUIPanel = panel->ref();
    n->loreUIText = Ref<Text>(text);
    return n;
  }
  NoteWorld() { panel->setActive(false); }
};

}  // namespace

TEST(LoreNote, ASecondUsePutsTheNoteAway) {
  NoteWorld w;
  LoreNote* n = w.note("Diary", "Day one.");
  n->PickUpItem();
  EXPECT_TRUE(w.panel->activeSelf());
  EXPECT_EQ(w.text->text, "Day one.");
  n->PickUpItem();
  EXPECT_FALSE(w.panel->activeSelf());
  EXPECT_TRUE(w.log().contains("Note 'Diary' closed"));
  n->PickUpItem();
  EXPECT_TRUE(w.panel->activeSelf()) << "and a third brings it back";
}

// Closing depends on which note is up, not just on time. The diary opens at 0 and the letter at 6
// seconds; at 12.2 the diary's time has passed, but the letter has been up for only 6.2 and stays.
TEST(LoreNote, ThePanelClosesByItselfButNotOverAnotherNote) {
  NoteWorld w;
  LoreNote* a = w.note("Diary", "Day one.");
  LoreNote* b = w.note("Letter", "Dear all.");
  a->ShowNote();
  w.simulate(6);
  b->ShowNote();  // the same panel, now with the letter
  w.simulate(6.2);
  EXPECT_TRUE(w.panel->activeSelf()) << "the diary's time is up, but the panel shows the letter";
  EXPECT_EQ(w.text->text, "Dear all.");
  a->PickUpItem();  // the diary is not up: a use shows it, not closes the letter
  EXPECT_EQ(w.text->text, "Day one.");
  // The diary was shown again just before this, so its time starts afresh and 12.1 seconds are
  // enough to close it.
  w.simulate(12.1);
  EXPECT_FALSE(w.panel->activeSelf());

  // Zero turns the timer off. The 30 seconds below are far past the time that closed the panel
  // above.
  a->closeAfter = 0;  // stays until used again
  a->ShowNote();
  w.simulate(30);
  EXPECT_TRUE(w.panel->activeSelf());
}

TEST(NPCTrigger, HidesFromTheFirstFrameAndShowsAllWhenThePlayerArrives) {
  eng::test::SceneFixture f;
  SceneObject* a = f.create("NPC A");
  SceneObject* b = f.create("NPC B");
  auto* t = f.create("Ambush")->addComponent<NPCTrigger>();
  // The empty reference stands between the two NPCs on purpose: it has to be skipped without
  // stopping the loop, or the second NPC would never be shown.
  t->npcsToTrigger = {a->ref(), Ref<SceneObject>(), b->ref()};
  f.step();
  EXPECT_FALSE(a->activeSelf());
  SceneObject* player = f.create("Player");
  player->setTag("Player");
  t->onTriggerEnter(*player->addComponent<BoxCollider>());
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
}

// The contact is passed on as an ordinary use, so it reaches another component on the same object,
// here one that fires an event.
TEST(PickupOnContact, WalkingInIsAUse) {
  eng::test::SceneFixture f;
  SceneObject* pad = f.create("Pad");
  auto* e = pad->addComponent<SceneEventOnPickUp>();
  pad->addComponent<PickupOnContact>();
  int used = 0;
  e->onPickUp.addListener([&] { ++used; });
  SceneObject* player = f.create("Player");
  player->setTag("Player");
  pad->getComponent<PickupOnContact>()->onTriggerEnter(*player->addComponent<BoxCollider>());
  EXPECT_EQ(used, 1);
}
