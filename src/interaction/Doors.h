#pragma once
// A hinged door leaf that eases between a closed and an open pose on use,
// can be locked, and stays out of reach of the use action while it swings.
#include "platform/audio/AudioClip.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class AudioSource;
}  // namespace eng

namespace game {

class DoorScriptFX : public eng::SceneComponent {
 public:
  bool open = false;                 // target pose
  float openingTime = 3;             // use refused after each use [s, >= 0]
  bool openOnce = false;             // after the first unlocked use never usable again
  eng::Ref<eng::SceneObject> UsedItemImage;  // HUD, hidden on the first unlocked use
  float doorOpenAngleY = 90;         // [deg]
  float doorCloseAngleY = 0;         // [deg]
  float DoorSpeed = 2;               // swing rate [1/s, > 0]
  eng::ClipRef doorSound;            // each unlocked use
  eng::ClipRef lockedDoorSound;      // each locked use
  eng::Ref<eng::AudioSource> myAudioSource;
  bool isLocked = false;
  eng::Ref<eng::SceneObject> lockedText;  // HUD, shown 2 s on a locked use
  float doorOpenAngleX = 0, doorCloseAngleX = 0;  // [deg]
  float doorOpenAngleZ = 0, doorCloseAngleZ = 0;  // [deg]

  void PickUpItem() { ChangeDoorState(); }
  void ChangeDoorState();
  void UnlockDoor() { isLocked = false; }
  void update() override;

  bool usedItem() const { return UsedItem; }

 private:
  eng::Routine LockedText();
  // `consumesUse`: an openOnce door stays "Untagged" afterwards. A locked
  // attempt never consumes it, or the door could never open after unlocking.
  eng::Routine Cooldown(bool consumesUse);
  void startCooldown(bool consumesUse);
  bool UsedItem = false;
};

}  // namespace game
