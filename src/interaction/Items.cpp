/*
 * Runs what happens when the player uses or collects an item: HUD objects, sounds, tags, locks and
 * counters change in one pass, and a designer's event closes it. ItemInteract splits into a locked
 * path, which only gives feedback, and a use path, which changes the world. ItemPickup takes
 * itself out of the scene and may unlock an ItemInteract or raise a CounterManager. The counter
 * does not fire at the moment of the increase: its update compares the count with the target each
 * frame. The group helpers keep one message or voice per parent.
 */
#include "interaction/Items.h"

#include "interaction/Quests.h"
#include "player/UseFocus.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

ENG_COMPONENT(ItemInteract) {
  t.field("TargetToUnlock", &ItemInteract::TargetToUnlock, "tagged \"Usable\" on use")
      .field("TriggerLocked", &ItemInteract::TriggerLocked, "locked-area trigger removed on use")
      .field("ItemImage", &ItemInteract::ItemImage, "HUD object shown on use")
      .field("UsedItemImage", &ItemInteract::UsedItemImage, "HUD object hidden on use")
      .field("AnimationToEnable", &ItemInteract::AnimationToEnable)
      .field("InteractOnce", &ItemInteract::InteractOnce, "the first unlocked use ends usability")
      .field("ItemInteractToUnlock", &ItemInteract::ItemInteractToUnlock)
      .field("textObject", &ItemInteract::textObject, "message shown 3 s on use")
      .field("ItemSoundAudioSource", &ItemInteract::ItemSoundAudioSource)
      .field("IsLocked", &ItemInteract::IsLocked)
      .field("LockedSoundAudioSource", &ItemInteract::LockedSoundAudioSource)
      .field("LockedText", &ItemInteract::LockedText)
      .field("LockedTextParentObject", &ItemInteract::LockedTextParentObject, "filled when enabled")
      .field("LockedImage", &ItemInteract::LockedImage)
      .field("LockedTextTime", &ItemInteract::LockedTextTime, "locked feedback shown [s, >= 0]")
      .range(0, eng::kMaxDuration)
      .field("TextParentObject", &ItemInteract::TextParentObject, "filled when enabled")
      .field("AudioParentObject", &ItemInteract::AudioParentObject, "filled when enabled")
      .field("QuestListInteractComponent", &ItemInteract::QuestListInteractComponent)
      .field("LockedVoiceToPlay", &ItemInteract::LockedVoiceToPlay, "track on a locked use; -1 none")
      .field("UsedVoiceToPlay", &ItemInteract::UsedVoiceToPlay, "track on use; -1 none")
      .field("VoiceOverUsedItemAudioSource", &ItemInteract::VoiceOverUsedItemAudioSource)
      .field("VoiceOverLockedAudioSource", &ItemInteract::VoiceOverLockedAudioSource)
      .field("OnInteract", &ItemInteract::OnInteract)
      .op("PickUpItem", &ItemInteract::PickUpItem)
      .op("UnlockItem", &ItemInteract::UnlockItem)
      .op("DisableChildren", &ItemInteract::DisableChildren)
      .op("DisableTextObject", &ItemInteract::DisableTextObject)
      .op("DisableAudios", &ItemInteract::DisableAudios);
}

ENG_COMPONENT(ItemPickup) {
  t.field("TargetToUnlock", &ItemPickup::TargetToUnlock)
      .field("TriggerLocked", &ItemPickup::TriggerLocked)
      .field("ItemImage", &ItemPickup::ItemImage, "HUD image shown on pickup")
      .field("ItemSprite", &ItemPickup::ItemSprite, "sprite shown in ItemImage; empty: unchanged")
      .field("ItemInteractToUnlock", &ItemPickup::ItemInteractToUnlock)
      .field("CounterManagerToIncrease", &ItemPickup::CounterManagerToIncrease)
      .field("OutlineToEnable", &ItemPickup::OutlineToEnable, "highlight component switched on")
      .field("ItemSoundAudioSource", &ItemPickup::ItemSoundAudioSource)
      .field("OnPickup", &ItemPickup::OnPickup)
      .op("PickUpItem", &ItemPickup::PickUpItem);
}

ENG_COMPONENT(CounterManager) {
  t.field("Counter", &CounterManager::Counter)
      .field("TargetCounter", &CounterManager::TargetCounter)
      .field("TargetEvent", &CounterManager::TargetEvent, "fired every frame the goal is reached")
      .field("TextObject", &CounterManager::TextObject)
      .field("CounterToZero", &CounterManager::CounterToZero, "reset to 0 after firing")
      .op("IncreaseCounter", &CounterManager::IncreaseCounter)
      .op("DecreaseCounter", &CounterManager::DecreaseCounter);
}

namespace group {

// `keep` is matched by identity among the children. If it is null or sits under another parent,
// the whole group ends up inactive.
void showOnly(eng::SceneObject* parent, eng::SceneObject* keep) {
  if (!parent) return;
  // A copy: activation hooks may reparent children.
  std::vector<eng::SceneObject*> kids = parent->children();
  for (auto* c : kids) c->setActive(c == keep);
}

// Looks at one source per child. A null `keep` matches none, so every source found is stopped.
void stopOthers(eng::SceneObject* parent, const eng::AudioSource* keep) {
  if (!parent) return;
  std::vector<eng::SceneObject*> kids = parent->children();
  for (auto* c : kids)
    if (auto* a = c->getComponent<eng::AudioSource>(); a && a != keep) a->Stop();
}

eng::Ref<eng::SceneObject> parentOf(eng::SceneObject* o) {
  return eng::Ref<eng::SceneObject>(o ? o->parent() : nullptr);
}

}  // namespace group

namespace {
// A missing source, or one that is disabled or on an inactive object, is passed over silently.
void playFromStart(eng::AudioSource* a) {
  if (a && a->isActiveAndEnabled()) a->Play();
}
void setActive(eng::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}
}  // namespace

// ---- ItemInteract --------------------------------------------------------

void ItemInteract::onEnable() {
  // An unset reference leaves its parent field as configured; a set one overwrites it on each
  // enable, so a changed hierarchy is picked up then.
  if (auto* t = LockedText.get()) LockedTextParentObject = group::parentOf(t);
  if (auto* t = textObject.get()) TextParentObject = group::parentOf(t);
  if (auto* v = VoiceOverUsedItemAudioSource.get()) AudioParentObject = group::parentOf(&v->object());
}

// Locked and unlocked use share only the quest list lookup. The locked path returns before any
// tag, lock or event is touched, so an item can be tried repeatedly and still be used in full once
// IsLocked is cleared.
void ItemInteract::PickUpItem() {
  QuestListInteract* list = QuestListInteractComponent.get();
  if (IsLocked) {
    if (LockedText && LockedTextParentObject) {
      LockedText->setActive(true);
      // Hides the sibling messages, so a text left over from another item in the same group gives
      // way to this one.
      DisableChildren();
    }
    playFromStart(LockedSoundAudioSource.get());
    playFromStart(VoiceOverLockedAudioSource.get());
    if (list && LockedVoiceToPlay != -1) list->PlayTrack(LockedVoiceToPlay);
    setActive(LockedImage.get(), true);
    if (object().activeInHierarchy()) startRoutine("HideLocked", HideLocked());
    return;
  }
  // Own tag first, target second: if TargetToUnlock is this very object, it ends up "Usable" in
  // spite of InteractOnce.
  if (InteractOnce) object().setTag("Untagged");
  if (auto* t = TargetToUnlock.get()) t->setTag("Usable");
  setActive(ItemImage.get(), true);
  setActive(UsedItemImage.get(), false);
  if (auto* a = AnimationToEnable.get()) a->setEnabled(true);
  setActive(TriggerLocked.get(), false);
  playFromStart(ItemSoundAudioSource.get());
  if (textObject && TextParentObject) {
    textObject->setActive(true);
    if (object().activeInHierarchy()) startRoutine("HideText", HideText());
    // The text is the child being kept, so this removes only the other messages of the group.
    DisableTextObject();
  }
  if (auto* v = VoiceOverUsedItemAudioSource.get()) {
    playFromStart(v);
    // Silences the other voice lines under the same parent; the line just started is the one kept.
    DisableAudios();
  }
  // Clears only the other item's lock. Its own use steps do not run until it is used itself.
  if (auto* other = ItemInteractToUnlock.get()) other->IsLocked = false;
  if (list && UsedVoiceToPlay != -1) list->PlayTrack(UsedVoiceToPlay);
  // Listeners run after the steps above, so they find the tags, HUD and locks already changed.
  OnInteract.invoke();
}

// These three can also be called directly. With the kept reference unset but the parent filled,
// the entire group is switched off or stopped.
void ItemInteract::DisableChildren() { group::showOnly(LockedTextParentObject.get(), LockedText.get()); }
void ItemInteract::DisableTextObject() { group::showOnly(TextParentObject.get(), textObject.get()); }
void ItemInteract::DisableAudios() {
  group::stopOthers(AudioParentObject.get(), VoiceOverUsedItemAudioSource.get());
}

eng::Routine ItemInteract::HideLocked() {
  // The time is whole seconds: the default 2 waits 2.0 s. The references are resolved after the
  // wait, so one that is empty by then is skipped.
  co_await eng::waitSeconds(float(LockedTextTime));
  setActive(LockedText.get(), false);
  setActive(LockedImage.get(), false);
}

eng::Routine ItemInteract::HideText() {
  co_await eng::waitSeconds(3.0f);
  setActive(textObject.get(), false);
}

// ---- ItemPickup ----------------------------------------------------------

void ItemPickup::PickUpItem() {
  // Leaves the world first, so the use ray cannot reach it twice; the
  // remaining steps do not need the object active.
  object().setActive(false);
  // Only the target's tag changes here; a lock on an ItemInteract is separate and is cleared
  // below.
  if (auto* t = TargetToUnlock.get()) t->setTag("Usable");
  eng::SceneObject* hudImage = ItemImage.get();
  setActive(hudImage, true);
  // The sprite needs both a name and an Image component on the HUD object. Otherwise the object is
  // still shown, with the picture it already has.
  if (!ItemSprite.empty() && hudImage) {
    if (auto* image = hudImage->getComponent<eng::Image>()) image->sprite = ItemSprite;
  }
  setActive(TriggerLocked.get(), false);
  playFromStart(ItemSoundAudioSource.get());
  if (auto* lock = ItemInteractToUnlock.get()) lock->IsLocked = false;
  // Adds one now; the counter's event follows from its own update, not from this call.
  if (auto* c = CounterManagerToIncrease.get()) c->IncreaseCounter();
  if (auto* o = OutlineToEnable.get()) o->setEnabled(true);
  eng::log::info("Picked up '{}'", object().name());
  // Reports the collected object with the current time. The object is already inactive at this
  // point, but its reference is still valid to pass.
  if (auto* focus = UseFocus::of(runtime())) focus->notePickedUp(object(), time().now());
  OnPickup.invoke();
}

// ---- CounterManager ------------------------------------------------------

void CounterManager::changeBy(int d) {
  // Both directions come through here, so log and text show the value after the change. There is
  // no lower or upper limit: a decrease from 0 gives -1.
  Counter += d;
  eng::log::info(std::to_string(Counter));
  if (auto* t = TextObject.get()) t->text = std::to_string(Counter);
}

void CounterManager::IncreaseCounter() { changeBy(1); }
void CounterManager::DecreaseCounter() { changeBy(-1); }

// Tests a level, not a crossing. With the defaults, 1 >= 1 holds on the first update without any
// pickup. With TargetCounter 3 and CounterToZero set, going from 2 to 3 fires once and the next
// update sees 0; a target of 0 or less would still hold after the reset.
void CounterManager::update() {
  if (Counter >= TargetCounter) {
    TargetEvent.invoke();
    // Reset after the event, so listeners can read the count that reached the target; a change
    // they make to it is overwritten.
    if (CounterToZero) Counter = 0;
  }
}

}  // namespace game
