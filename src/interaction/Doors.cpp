/*
 * Swings a door between two poses and limits how often it can be used. ChangeDoorState() only
 * flips the open flag; update() turns the door towards the matching pose each frame, so a change
 * in mid-swing simply reverses it. The object's tag carries the cooldown: "Untagged" while it
 * runs, "Usable" afterwards.
 */
#include "interaction/Doors.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/math/Quat.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"

namespace game {

ENG_COMPONENT(DoorScriptFX) {
  t.field("open", &DoorScriptFX::open, "target pose: open or closed")
      .field("openingTime", &DoorScriptFX::openingTime, "use refused after each use [s, >= 0]")
      .range(0, eng::kMaxDuration)
      .field("openOnce", &DoorScriptFX::openOnce, "never usable again after the first unlocked use")
      .field("UsedItemImage", &DoorScriptFX::UsedItemImage, "HUD object hidden on the first unlocked use")
      .field("doorOpenAngleY", &DoorScriptFX::doorOpenAngleY, "[deg]")
      .field("doorCloseAngleY", &DoorScriptFX::doorCloseAngleY, "[deg]")
      .field("DoorSpeed", &DoorScriptFX::DoorSpeed, "swing rate [1/s, > 0]").range(0, 1e6)
      .field("doorSound", &DoorScriptFX::doorSound)
      .field("lockedDoorSound", &DoorScriptFX::lockedDoorSound)
      .field("myAudioSource", &DoorScriptFX::myAudioSource, "plays both sounds")
      .field("isLocked", &DoorScriptFX::isLocked)
      .field("lockedText", &DoorScriptFX::lockedText, "HUD text shown 2 s on a locked use")
      .field("doorOpenAngleX", &DoorScriptFX::doorOpenAngleX, "[deg]")
      .field("doorCloseAngleX", &DoorScriptFX::doorCloseAngleX, "[deg]")
      .field("doorOpenAngleZ", &DoorScriptFX::doorOpenAngleZ, "[deg]")
      .field("doorCloseAngleZ", &DoorScriptFX::doorCloseAngleZ, "[deg]")
      .op("PickUpItem", &DoorScriptFX::PickUpItem)
      .op("ChangeDoorState", &DoorScriptFX::ChangeDoorState)
      .op("UnlockDoor", &DoorScriptFX::UnlockDoor);
}

namespace {
void playOnce(eng::AudioSource* a, const eng::ClipRef& clip) {
  if (a && clip && a->isActiveAndEnabled()) a->PlayOneShot(clip);
}
}  // namespace

// Does not look at the tag, so a direct caller such as AiOPenDoorFX gets through during a
// cooldown. A locked door keeps its pose and returns early, leaving UsedItemImage and the openOnce
// use unspent. An inactive door still changes state but starts no routine.
void DoorScriptFX::ChangeDoorState() {
  const bool live = object().activeInHierarchy();
  if (isLocked) {
    playOnce(myAudioSource.get(), lockedDoorSound);
    eng::log::info("Door '{}' is locked", object().name());
    if (live) startRoutine("LockedText", LockedText());
    return;
  }
  open = !open;
  eng::log::info("Door '{}' {}", object().name(), open ? "opens" : "closes");
  playOnce(myAudioSource.get(), doorSound);
  if (live) startCooldown(true);
  // An unlocked use hides the locked message at once instead of waiting out its 2 s.
  if (auto* t = lockedText.get()) t->setActive(false);
  if (auto* img = UsedItemImage.get(); img && !UsedItem) {
    img->setActive(false);
    UsedItem = true;
  }
}

eng::Routine DoorScriptFX::LockedText() {
  if (auto* t = lockedText.get()) {
    t->setActive(true);
    // Passes false, since a refused use must not spend the single use of an openOnce door. Without
    // a lockedText no cooldown starts and the door stays usable.
    startCooldown(false);
  }
  co_await eng::waitSeconds(2.0f);
  if (auto* t = lockedText.get()) t->setActive(false);
}

void DoorScriptFX::startCooldown(bool consumesUse) {
  // An older cooldown ending mid-way would hand the door back early (or
  // undo an openOnce door's last use).
  stopRoutine("Cooldown");
  startRoutine("Cooldown", Cooldown(consumesUse));
}

eng::Routine DoorScriptFX::Cooldown(bool consumesUse) {
  object().setTag("Untagged");
  co_await eng::waitSeconds(openingTime);
  // After an unlocked use of an openOnce door the tag stays "Untagged", which is what retires it.
  if (!(openOnce && consumesUse)) object().setTag("Usable");
}

void DoorScriptFX::update() {
  const eng::Quat target = open ? eng::Quat::euler(doorOpenAngleX, doorOpenAngleY, doorOpenAngleZ)
                                : eng::Quat::euler(doorCloseAngleX, doorCloseAngleY, doorCloseAngleZ);
  // The share of the remaining angle covered this frame, so the swing slows as it nears the pose.
  // At DoorSpeed 2 and a 0.02 s frame it is 0.04: with 90 degrees left the door turns 3.6. The
  // clamp makes a very long frame land on the pose rather than pass it.
  const float k = std::clamp(DoorSpeed * time().deltaTime(), 0.0f, 1.0f);
  object().setLocalRotation(eng::Quat::slerp(object().localRotation(), target, k));
}

}  // namespace game
