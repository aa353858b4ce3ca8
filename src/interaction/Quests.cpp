/*
 * Presents quest lines and locked hints as text, picture and sound, and takes them away again.
 * QuestInteract and QuestListInteract both start a timed Hide and keep its handle in hide_, so
 * that a new use can cancel the previous countdown. QuestListInteract also mutes the player's
 * sounds for the length of a track, using the player found in start. OnListInteract forwards a use
 * or a walk-in to such a list. OnContactLocked has no timer: entering the volume shows the hint
 * and leaving it hides it.
 */
#include "interaction/Quests.h"

#include <cmath>

#include "interaction/Items.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/PlayerMotor.h"

namespace game {

ENG_COMPONENT(QuestInteract) {
  t.field("textObject", &QuestInteract::textObject)
      .field("TextParentObject", &QuestInteract::TextParentObject, "filled when enabled")
      .field("AudioParentObject", &QuestInteract::AudioParentObject, "filled when enabled")
      .field("VoiceOverAudioParentObject", &QuestInteract::VoiceOverAudioParentObject, "filled when enabled")
      .field("ImageObject", &QuestInteract::ImageObject)
      .field("optionalSoundAudioSource", &QuestInteract::optionalSoundAudioSource)
      .field("VoiceOverAudioSource", &QuestInteract::VoiceOverAudioSource)
      .field("waitTime", &QuestInteract::waitTime, "text shown [s]; the clip length replaces it on use")
      .range(0, eng::kMaxDuration)
      .op("PickUpItem", &QuestInteract::PickUpItem)
      .op("DisableChildren", &QuestInteract::DisableChildren)
      .op("DisableAudios", &QuestInteract::DisableAudios)
      .op("DisableAudiosVoiceOver", &QuestInteract::DisableAudiosVoiceOver);
}

ENG_COMPONENT(QuestListInteract) {
  t.field("SpeechTracks", &QuestListInteract::SpeechTracks, "voice tracks by index")
      .field("TextObjects", &QuestListInteract::TextObjects, "subtitle of each track, same index")
      .field("AudioFX", &QuestListInteract::AudioFX, "plays the tracks")
      .field("FPSPlayerComponent", &QuestListInteract::FPSPlayerComponent, "found on the first frame")
      .op("PlayTrack", &QuestListInteract::PlayTrack)
      .op("Stop", &QuestListInteract::Stop);
}

ENG_COMPONENT(OnListInteract) {
  t.field("QuestListInteractComponent", &OnListInteract::QuestListInteractComponent)
      .field("TrackToPlay", &OnListInteract::TrackToPlay)
      .field("DisableThisObject", &OnListInteract::DisableThisObject, "deactivate own object after playing")
      .op("PickUpItem", &OnListInteract::PickUpItem);
}

ENG_COMPONENT(OnContactLocked) {
  t.field("LockedImage", &OnContactLocked::LockedImage)
      .field("LockedText", &OnContactLocked::LockedText)
      .field("LockedTextParentObject", &OnContactLocked::LockedTextParentObject, "filled when enabled")
      .field("ItemSoundAudioSource", &OnContactLocked::ItemSoundAudioSource)
      .op("DisableChildren", &OnContactLocked::DisableChildren);
}

// For example 3.4 gives 3, 2.5 gives 2 and 3.5 gives 4. A clip of half a second or less gives 0,
// so its text gets no waiting time.
int roundClipSeconds(double seconds) {
  // nearbyint rounds halves to even in the default rounding mode.
  return int(std::nearbyint(seconds));
}

namespace {
// Off and on again, so an object that is already visible goes through activation once more.
void restart(eng::SceneObject* o) {
  if (!o) return;
  o->setActive(false);
  o->setActive(true);
}
void playFromStart(eng::AudioSource* a) {
  if (a && a->isActiveAndEnabled()) a->Play();
}
// The tag is read from the collider's own object, so a collider on an untagged child of the player
// does not count.
bool isPlayer(eng::Collider& c) { return c.object().compareTag("Player"); }
}  // namespace

// ---- QuestInteract -------------------------------------------------------

void QuestInteract::onEnable() {
  if (auto* t = textObject.get()) TextParentObject = group::parentOf(t);
  if (auto* s = optionalSoundAudioSource.get()) AudioParentObject = group::parentOf(&s->object());
  // Here a voice source without a parent keeps the configured group, whereas the two lines above
  // would replace theirs with none.
  if (auto* v = VoiceOverAudioSource.get(); v && v->object().parent())
    VoiceOverAudioParentObject = group::parentOf(&v->object());
}

void QuestInteract::PickUpItem() {
  if (textObject && TextParentObject) {
    // Restarted before the siblings are hidden; showOnly then finds the text active and leaves it
    // so.
    restart(textObject.get());
    DisableChildren();
  }
  restart(ImageObject.get());
  if (auto* s = optionalSoundAudioSource.get()) {
    playFromStart(s);
    // The sound sets the display time only when there is no voice line. The result is stored in
    // waitTime and stays for later uses: a 2.6 s clip turns the default 3 into 3, a 7.5 s clip
    // into 8.
    if (!VoiceOverAudioSource && s->clip) waitTime = roundClipSeconds(s->clip->length());
    DisableAudios();
  }
  if (auto* v = VoiceOverAudioSource.get()) {
    playFromStart(v);
    if (v->clip) waitTime = roundClipSeconds(v->clip->length());
    // Stops every other source in the voice group. The optional sound must therefore have a
    // different parent if both are to be heard together.
    DisableAudiosVoiceOver();
  }
  // Without this the countdown of an earlier use would hide the new text too soon: used again
  // after 2 s of 5, it would vanish 3 s later.
  if (hide_.running()) stopRoutine(hide_);
  // The seconds are passed by value, so a later change of waitTime does not affect a countdown
  // already running.
  if (object().activeInHierarchy()) hide_ = startRoutine("Hide", Hide(waitTime));
}

void QuestInteract::DisableChildren() { group::showOnly(TextParentObject.get(), textObject.get()); }
void QuestInteract::DisableAudios() {
  group::stopOthers(AudioParentObject.get(), optionalSoundAudioSource.get());
}
void QuestInteract::DisableAudiosVoiceOver() {
  group::stopOthers(VoiceOverAudioParentObject.get(), VoiceOverAudioSource.get());
}

eng::Routine QuestInteract::Hide(int seconds) {
  co_await eng::waitSeconds(float(seconds));
  if (auto* t = textObject.get()) t->setActive(false);
  if (auto* i = ImageObject.get()) i->setActive(false);
}

// ---- QuestListInteract ---------------------------------------------------

void QuestListInteract::start() {
  // Each failed lookup is logged and ends the search. With no player reference, tracks still play
  // and mutePlayer does nothing.
  eng::Camera* cam = eng::Camera::main(runtime());
  if (!cam) {
    eng::log::error("Main Camera not found!");
    return;
  }
  auto* rig = cam->object().getComponent<CameraControl>();
  if (!rig || !rig->playerObj) {
    eng::log::error("CameraControl or playerObj missing!");
    return;
  }
  FPSPlayer* player = rig->playerObj->getComponent<FPSPlayer>();
  FPSPlayerComponent = eng::Ref<FPSPlayer>(player);
  PlayerMotorComponent = eng::Ref<PlayerMotor>(player ? player->PlayerMotorComponent.get() : nullptr);
}

void QuestListInteract::PlayTrack(int index) {
  eng::AudioSource* fx = AudioFX.get();
  // A bad index returns before anything changes, so a running track goes on. With three tracks, 0
  // to 2 pass and -1 or 3 do not.
  if (!fx || index < 0 || index >= int(SpeechTracks.size())) return;
  fx->clip = SpeechTracks[size_t(index)];
  playFromStart(fx);
  eng::log::info("Quest line {} of '{}' plays '{}'", index, object().name(), fx->clip ? fx->clip->name() : "");
  // Walks all subtitles, so the previous one goes off as the new one comes on. If the list is
  // shorter than SpeechTracks, the extra tracks simply play without a subtitle.
  for (size_t i = 0; i < TextObjects.size(); ++i)
    if (auto* t = TextObjects[i].get()) t->setActive(int(i) == index);
  // The previous track's Hide would otherwise clear the new subtitle and unmute the player in the
  // middle of this track.
  if (hide_.running()) stopRoutine(hide_);
  double length = fx->clip ? fx->clip->length() : 0.0;
  if (object().activeInHierarchy()) hide_ = startRoutine("Hide", Hide(length, true));
  mutePlayer(true);
}

void QuestListInteract::Stop() {
  if (auto* fx = AudioFX.get()) fx->Stop();
  if (object().activeInHierarchy()) startRoutine("Hide", Hide(0, false));
}

void QuestListInteract::mutePlayer(bool mute) {
  FPSPlayer* player = FPSPlayerComponent.get();
  if (!player) return;
  // Sets every source found under the player, so AudioFX must not sit there or the track would
  // mute itself. Earlier mute states are not remembered: unmuting clears the flag on all of them.
  for (auto* a : player->object().getComponentsInChildren<eng::AudioSource>()) a->mute = mute;
  if (auto* motor = PlayerMotorComponent.get()) motor->JumpSoundActive = !mute;
}

eng::Routine QuestListInteract::Hide(double seconds, bool remembered) {
  co_await eng::waitSeconds(float(seconds));
  for (auto& t : TextObjects)
    if (auto* o = t.get()) o->setActive(false);
  mutePlayer(false);
  // Only the routine stored in hide_ clears the handle. The one started by Stop is not stored, so
  // it must leave the handle alone.
  if (remembered) hide_ = {};
}

// ---- OnListInteract ------------------------------------------------------

void OnListInteract::PickUpItem() {
  if (auto* list = QuestListInteractComponent.get()) list->PlayTrack(TrackToPlay);
  // The track and its Hide belong to the list component, so this object's work is done once
  // PlayTrack returns.
  if (DisableThisObject) object().setActive(false);
}

void OnListInteract::onTriggerEnter(eng::Collider& other) {
  if (isPlayer(other)) PickUpItem();
}

// ---- OnContactLocked -----------------------------------------------------

void OnContactLocked::onEnable() {
  if (auto* t = LockedText.get()) LockedTextParentObject = group::parentOf(t);
}

void OnContactLocked::onTriggerEnter(eng::Collider& other) {
  if (!isPlayer(other)) return;
  if (auto* i = LockedImage.get()) i->setActive(true);
  if (auto* t = LockedText.get()) {
    t->setActive(true);
    DisableChildren();
  }
  playFromStart(ItemSoundAudioSource.get());
}

// Undoes only the image and the text. The sound is not stopped, and sibling texts hidden on entry
// stay hidden.
void OnContactLocked::onTriggerExit(eng::Collider& other) {
  if (!isPlayer(other)) return;
  if (auto* i = LockedImage.get()) i->setActive(false);
  if (auto* t = LockedText.get()) t->setActive(false);
}

void OnContactLocked::DisableChildren() { group::showOnly(LockedTextParentObject.get(), LockedText.get()); }

}  // namespace game
