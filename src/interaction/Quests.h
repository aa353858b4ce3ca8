#pragma once
// Quest prompts: a quest text with its sound and voice line (QuestInteract),
// a numbered list of voiced tracks with subtitles that mutes the player
// while a track plays (QuestListInteract), a use or walk-in that plays one
// track (OnListInteract), and locked feedback while the player stands in a
// volume (OnContactLocked). Nothing here is saved: the world holds progress.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class AudioSource;
class Collider;
}  // namespace eng

namespace game {

class FPSPlayer;
class PlayerMotor;

// Whole seconds of a clip length, halves to the even neighbour.
int roundClipSeconds(double seconds);

class QuestInteract : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> textObject;
  eng::Ref<eng::SceneObject> TextParentObject;            // filled when enabled
  eng::Ref<eng::SceneObject> AudioParentObject;           // filled when enabled
  eng::Ref<eng::SceneObject> VoiceOverAudioParentObject;  // filled when enabled
  eng::Ref<eng::SceneObject> ImageObject;
  eng::Ref<eng::AudioSource> optionalSoundAudioSource;
  eng::Ref<eng::AudioSource> VoiceOverAudioSource;
  int waitTime = 3;  // text and image shown [s]; replaced on use by the clip length

  void onEnable() override;
  void PickUpItem();
  void DisableChildren();
  void DisableAudios();
  void DisableAudiosVoiceOver();

 private:
  eng::Routine Hide(int seconds);
  eng::RoutineHandle hide_;
};

class QuestListInteract : public eng::SceneComponent {
 public:
  std::vector<eng::ClipRef> SpeechTracks;          // voice tracks by index
  std::vector<eng::Ref<eng::SceneObject>> TextObjects;  // subtitle of each track
  eng::Ref<eng::AudioSource> AudioFX;              // plays the tracks
  eng::Ref<FPSPlayer> FPSPlayerComponent;          // found on the first frame

  void start() override;
  void PlayTrack(int index);
  void Stop();
  bool playing() const { return hide_.running(); }

 private:
  eng::Routine Hide(double seconds, bool remembered);
  void mutePlayer(bool mute);
  eng::Ref<PlayerMotor> PlayerMotorComponent;
  eng::RoutineHandle hide_;
};

class OnListInteract : public eng::SceneComponent {
 public:
  eng::Ref<QuestListInteract> QuestListInteractComponent;
  int TrackToPlay = 0;
  bool DisableThisObject = false;  // deactivate own object after playing

  void PickUpItem();
  void onTriggerEnter(eng::Collider& other) override;
};

class OnContactLocked : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> LockedImage;
  eng::Ref<eng::SceneObject> LockedText;
  eng::Ref<eng::SceneObject> LockedTextParentObject;  // filled when enabled
  eng::Ref<eng::AudioSource> ItemSoundAudioSource;

  void onEnable() override;
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;
  void DisableChildren();
};

}  // namespace game
