#pragma once
// Usable items: a lockable interactive object (ItemInteract), a collectible
// (ItemPickup) and the counter collectibles add up in (CounterManager).
// Both answer the use message "PickUpItem"; every step whose reference is
// not set is skipped, so a designer wires only what a given item needs.
#include <string>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
class AudioSource;
class AnimParams;
class Text;
}  // namespace eng

namespace game {

class QuestListInteract;

// Group helpers shared by the interaction components: a group is all
// children of a parent; a missing parent is an empty group.
namespace group {
// Activates `keep` and deactivates every other child of `parent`.
void showOnly(eng::SceneObject* parent, eng::SceneObject* keep);
// Stops every audio source among the children of `parent` except `keep`.
void stopOthers(eng::SceneObject* parent, const eng::AudioSource* keep);
// The parent of `o` (none for none).
eng::Ref<eng::SceneObject> parentOf(eng::SceneObject* o);
}  // namespace group

class ItemInteract : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  eng::Ref<eng::SceneObject> TargetToUnlock;  // tagged "Usable" on use
  eng::Ref<eng::SceneObject> TriggerLocked;   // locked-area trigger, deactivated on use
  eng::Ref<eng::SceneObject> ItemImage;       // HUD, activated on use
  eng::Ref<eng::SceneObject> UsedItemImage;   // HUD, deactivated on use
  eng::Ref<eng::AnimParams> AnimationToEnable;
  bool InteractOnce = true;                   // the first unlocked use makes it "Untagged"
  eng::Ref<ItemInteract> ItemInteractToUnlock;
  eng::Ref<eng::SceneObject> textObject;      // message shown 3 s on use
  eng::Ref<eng::AudioSource> ItemSoundAudioSource;
  bool IsLocked = false;
  eng::Ref<eng::AudioSource> LockedSoundAudioSource;
  eng::Ref<eng::SceneObject> LockedText;
  eng::Ref<eng::SceneObject> LockedTextParentObject;  // filled when enabled
  eng::Ref<eng::SceneObject> LockedImage;
  int LockedTextTime = 2;                     // [s, >= 0]
  eng::Ref<eng::SceneObject> TextParentObject;   // filled when enabled
  eng::Ref<eng::SceneObject> AudioParentObject;  // filled when enabled
  eng::Ref<QuestListInteract> QuestListInteractComponent;
  int LockedVoiceToPlay = -1;                 // track on a locked use; -1 none
  int UsedVoiceToPlay = -1;                   // track on use; -1 none
  eng::Ref<eng::AudioSource> VoiceOverUsedItemAudioSource;
  eng::Ref<eng::AudioSource> VoiceOverLockedAudioSource;
  eng::SceneEvent OnInteract;                 // fired last on an unlocked use

  void onEnable() override;
  void PickUpItem();
  void UnlockItem() { IsLocked = false; }
  void DisableChildren();
  void DisableTextObject();
  void DisableAudios();

 private:
  eng::Routine HideLocked();
  eng::Routine HideText();
};

class CounterManager;

class ItemPickup : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> TargetToUnlock;
  eng::Ref<eng::SceneObject> TriggerLocked;
  eng::Ref<eng::SceneObject> ItemImage;       // HUD image, activated on pickup
  std::string ItemSprite;                     // sprite asset shown in ItemImage; empty: kept
  eng::Ref<ItemInteract> ItemInteractToUnlock;
  eng::Ref<CounterManager> CounterManagerToIncrease;
  eng::Ref<eng::SceneComponent> OutlineToEnable;  // the highlight component switched on
  eng::Ref<eng::AudioSource> ItemSoundAudioSource;
  eng::SceneEvent OnPickup;

  void PickUpItem();
};

class CounterManager : public eng::SceneComponent {
 public:
  int Counter = 1;
  int TargetCounter = 1;
  eng::SceneEvent TargetEvent;        // every frame with Counter >= TargetCounter
  eng::Ref<eng::Text> TextObject;     // shows the count
  bool CounterToZero = false;         // reset after firing

  void IncreaseCounter();
  void DecreaseCounter();
  void update() override;

 private:
  void changeBy(int d);
};

}  // namespace game
