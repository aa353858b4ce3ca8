// Items, the counter and the indicators.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "interaction/Indicators.h"
#include "interaction/Items.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace eng;
using namespace game;

namespace {

// A lock wired to one text in each of two groups. The unwired siblings show that only the chosen
// text appears. The target starts untagged and the trigger active, so an unlocked use visibly
// changes both.
struct ItemWorld : eng::test::SceneFixture {
  SceneObject* hud = create("HUD");
  SceneObject* lockedGroup = create("Locked texts", hud);
  SceneObject* lockedText = create("Locked", lockedGroup);
  SceneObject* otherLocked = create("Other locked", lockedGroup);
  SceneObject* textGroup = create("Messages", hud);
  SceneObject* message = create("Message", textGroup);
  SceneObject* otherMessage = create("Other message", textGroup);
  SceneObject* lockedImage = create("Locked image", hud);
  SceneObject* target = create("Target");
  SceneObject* trigger = create("Locked area");
  SceneObject* lockObj = create("Lock");
  ItemInteract* lock = nullptr;
  int interacted = 0;

  ItemWorld() {
    lockObj->setTag("Usable");
    lock = lockObj->addComponent<ItemInteract>();
    lock->LockedText = lockedText->ref();
    lock->textObject = message->ref();
    lock->LockedImage = lockedImage->ref();
    lock->TargetToUnlock = target->ref();
    lock->TriggerLocked = trigger->ref();
    lock->OnInteract.addListener([this] { ++interacted; });
    lock->onEnable();  // fills the groups from the references set above
    lockedText->setActive(false);
    lockedImage->setActive(false);
    message->setActive(false);
  }
};

}  // namespace

// The tries come at 0 and 1.5 seconds. The text is up at 1.95 and gone at 2.05, so the second try
// does not prolong it; its own two seconds would run until 3.5.
TEST(ItemInteract, LockedUseShowsFeedbackForItsTimeAndChangesNothingElse) {
  ItemWorld w;
  w.lock->IsLocked = true;
  w.lock->PickUpItem();
  EXPECT_TRUE(w.lockedText->activeSelf());
  EXPECT_FALSE(w.otherLocked->activeSelf());
  EXPECT_TRUE(w.lockedImage->activeSelf());
  EXPECT_EQ(w.lockObj->tag(), "Usable");
  EXPECT_EQ(w.target->tag(), "Untagged");
  EXPECT_TRUE(w.trigger->activeSelf());
  EXPECT_EQ(w.interacted, 0);
  // A second try 1.5 s later: the first routine still hides at 2 s.
  w.simulate(1.5);
  w.lock->PickUpItem();
  w.simulate(0.45);
  EXPECT_TRUE(w.lockedText->activeSelf());
  w.simulate(0.1);
  EXPECT_FALSE(w.lockedText->activeSelf());
  EXPECT_FALSE(w.lockedImage->activeSelf());
}

// One use changes the lock's own tag, the target, the trigger area, the message and the next lock,
// and fires the event. The message is still up at 2.9 seconds and hidden at 3.1.
TEST(ItemInteract, UnlockedUseRunsEveryStepAndHidesTheMessageAfterThreeSeconds) {
  ItemWorld w;
  auto* next = w.create("Next lock")->addComponent<ItemInteract>();
  next->IsLocked = true;
  w.lock->ItemInteractToUnlock = Ref<ItemInteract>(next);
  // The message carries an object, while the direct calls pass nothing. Both forms must reach
  // PickUpItem.
  w.lockObj->sendMessageUpwards("PickUpItem", Value::fromObject(w.target));
  EXPECT_EQ(w.lockObj->tag(), "Untagged");  // InteractOnce
  EXPECT_EQ(w.target->tag(), "Usable");
  EXPECT_FALSE(w.trigger->activeSelf());
  EXPECT_TRUE(w.message->activeSelf());
  EXPECT_FALSE(w.otherMessage->activeSelf());
  EXPECT_FALSE(next->IsLocked);
  EXPECT_EQ(w.interacted, 1);
  w.simulate(2.9);
  EXPECT_TRUE(w.message->activeSelf());
  w.simulate(0.2);
  EXPECT_FALSE(w.message->activeSelf());
  // A direct call still runs everything again.
  w.lock->PickUpItem();
  EXPECT_EQ(w.interacted, 2);
}

// The text has no parent, so onEnable finds no group and the reference stays empty. The three
// Disable calls and a locked use must all cope with that and leave the text as it was.
TEST(ItemInteract, GroupOperationsWithoutAParentDoNothing) {
  eng::test::SceneFixture f;
  SceneObject* loose = f.create("Loose text");
  auto* i = f.create("Item")->addComponent<ItemInteract>();
  i->LockedText = loose->ref();
  i->textObject = loose->ref();
  i->onEnable();
  EXPECT_FALSE(i->LockedTextParentObject);
  i->DisableChildren();
  i->DisableTextObject();
  i->DisableAudios();
  i->IsLocked = true;
  i->PickUpItem();  // the locked text needs its group: skipped
  EXPECT_TRUE(loose->activeSelf());
}

// The key is already inactive when its event fires, and the icon, lock, counter, outline and
// target are still all updated. Steps that relied on the key being active would be lost here.
TEST(ItemPickup, LeavesTheWorldFirstAndStillDoesEveryStep) {
  ItemWorld w;
  w.lock->IsLocked = true;
  SceneObject* key = w.create("Key");
  auto* pickup = key->addComponent<ItemPickup>();
  auto* counterObj = w.create("Counter");
  auto* counter = counterObj->addComponent<CounterManager>();
  counter->Counter = 0;
  // One increase gives 1 of 5, well short of the goal, so the counter's own event plays no part
  // here.
  counter->TargetCounter = 5;
  auto* outline = w.create("Outline")->addComponent<Renderer>();
  outline->setEnabled(false);
  SceneObject* icon = w.create("Key icon", w.hud);
  auto* image = icon->addComponent<Image>();
  // The icon starts inactive, so the pickup has to show it as well as set its sprite.
  icon->setActive(false);
  pickup->ItemImage = icon->ref();
  pickup->ItemSprite = "key";
  pickup->ItemInteractToUnlock = Ref<ItemInteract>(w.lock);
  pickup->CounterManagerToIncrease = Ref<CounterManager>(counter);
  pickup->OutlineToEnable = Ref<SceneComponent>(outline);
  pickup->TargetToUnlock = w.target->ref();
  // Starting from true means the check fails if the event never fires, not only if it fires too
  // early.
  bool keyActiveWhenFired = true;
  pickup->OnPickup.addListener([&] { keyActiveWhenFired = key->activeSelf(); });
  pickup->PickUpItem();
  EXPECT_FALSE(keyActiveWhenFired);
  EXPECT_TRUE(icon->activeSelf());
  EXPECT_EQ(image->sprite, "key");
  EXPECT_FALSE(w.lock->IsLocked);
  EXPECT_EQ(counter->Counter, 1);
  EXPECT_TRUE(outline->enabled());
  EXPECT_EQ(w.target->tag(), "Usable");
  // The lock now takes the unlocked path.
  w.lock->PickUpItem();
  EXPECT_EQ(w.interacted, 1);
}

TEST(ItemPickup, ASpriteWithoutAnImageToShowItInIsSkipped) {
  eng::test::SceneFixture f;
  SceneObject* plain = f.create("Plain HUD object");
  // The first pass has no image object at all, and the second has one without an Image component.
  // In both the sprite is left out and the event still fires.
  for (bool withImageObject : {false, true}) {
    auto* p = f.create("Item")->addComponent<ItemPickup>();
    p->ItemSprite = "key";
    if (withImageObject) p->ItemImage = plain->ref();
    int fired = 0;
    p->OnPickup.addListener([&] { ++fired; });
    p->PickUpItem();
    EXPECT_EQ(fired, 1) << "with image object " << withImageObject;
  }
}

// The goal is tested each frame, not on each increase, so a counter left at or above it fires
// again and again until something resets it.
TEST(CounterManager, FiresEveryFrameAtTheGoalAndResetsWhenAsked) {
  struct Case {
    int counter, target;
    bool toZero;
    int increases;
    int framesFired;   // over five frames
    int counterAfter;  // after the five frames
    std::string text;
  };
  // In the second row three increases bring 0 to 3. The first frame fires and resets to 0, and the
  // other four frames are below the goal: one event, counter 0. In the first row nothing resets 1
  // of 1, so all five frames fire.
  const Case cases[] = {
      {1, 1, false, 0, 5, 1, ""},   // defaults: fires from the first frame on
      {0, 3, true, 3, 1, 0, "3"},   // fires once, resets; the text keeps 3
      {0, 3, false, 2, 0, 2, "2"},  // short of the goal
      {5, 3, false, 0, 5, 5, ""},   // above the goal counts too
  };
  for (const Case& c : cases) {
    eng::test::SceneFixture f;
    auto* m = f.create("Counter")->addComponent<CounterManager>();
    auto* text = f.create("Count")->addComponent<Text>();
    m->TextObject = Ref<Text>(text);
    m->Counter = c.counter;
    m->TargetCounter = c.target;
    m->CounterToZero = c.toZero;
    int fired = 0;
    m->TargetEvent.addListener([&] { ++fired; });
    // The increases run before the first frame. Rows without any leave the text empty, so it is
    // written by IncreaseCounter and not by the frame update.
    for (int i = 0; i < c.increases; ++i) m->IncreaseCounter();
    f.step(5);
    EXPECT_EQ(fired, c.framesFired) << c.counter << "/" << c.target;
    EXPECT_EQ(m->Counter, c.counterAfter) << c.counter << "/" << c.target;
    EXPECT_EQ(text->text, c.text) << c.counter << "/" << c.target;
  }
}

// The limit is inclusive: the sprite shows at exactly 5 from the player's position and is hidden
// at 5.01.
TEST(Indicator, ShownUpToItsDistanceAndKeepsItsRotationWithoutADirection) {
  eng::test::SceneFixture f;
  game::test::PlayerRig rig = game::test::buildRig(f.rt());
  SceneObject* marker = f.create("Marker");
  auto* sprite = marker->addComponent<Renderer>();
  auto* ind = marker->addComponent<Indicator>();
  f.step();
  const Vec3 feet = rig.player->position();
  marker->setPosition(feet + Vec3{0, 0, 5});
  f.step();
  EXPECT_TRUE(sprite->enabled()) << ind->distance();
  marker->setPosition(feet + Vec3{0, 0, 5.01f});
  f.step();
  EXPECT_FALSE(sprite->enabled()) << ind->distance();
  // Straight below the camera: no direction to face, the rotation stays.
  marker->setRotation(Quat::euler(0, 33, 0));
  marker->setPosition(rig.camera->position() - Vec3{0, 3, 0});
  const Quat before = marker->rotation();
  f.step();
  EXPECT_LT(Quat::angle(before, marker->rotation()), 0.01f);
}

// Both kinds of indicator run here with no player rig in the scene and have to get through three
// frames without one.
TEST(Indicator, WithoutAPlayerItDoesNothing) {
  eng::test::SceneFixture f;
  SceneObject* marker = f.create("Marker");
  auto* sprite = marker->addComponent<Renderer>();
  marker->addComponent<Indicator>();
  marker->addComponent<BillboardIndicator>();
  f.step(3);
  EXPECT_FALSE(sprite->enabled());  // the billboard hid it on creation; nothing changed since
}

// Creation hides the sprite, and the next frame shows it if the player is near enough. At a
// distance of 4 the marker is inside the default radius, and at 5.01 it is outside.
TEST(BillboardIndicator, ShowsNearThePlayerWithTheRadiusItWasCreatedWith) {
  eng::test::SceneFixture f;
  game::test::PlayerRig rig = game::test::buildRig(f.rt());
  f.step();
  SceneObject* marker = f.create("Marker");
  marker->setPosition(rig.player->position() + Vec3{0, 0, 4});
  auto* sprite = marker->addComponent<Renderer>();
  auto* b = marker->addComponent<BillboardIndicator>();
  EXPECT_FALSE(sprite->enabled());  // hidden from creation
  f.step();
  EXPECT_TRUE(b->visible());
  EXPECT_TRUE(sprite->enabled());
  // The marker is 4 away, so a radius of 1 would hide it if it were read again. To have an effect,
  // the value must be in place before the component is created.
  b->minDistance = 1;  // read once, on creation: no effect
  f.step();
  EXPECT_TRUE(b->visible());
  marker->setPosition(rig.player->position() + Vec3{0, 0, 5.01f});
  f.step();
  EXPECT_FALSE(sprite->enabled());
}
