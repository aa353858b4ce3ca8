#pragma once
// Voiced lines and their subtitles. A subtitle is a HUD object holding the
// line's text, shown by activating it; subtitles that belong together are
// siblings under one parent, and showing one hides the others.
//
//   SpeechAudioList     one NPC's lines: PlayTrack(i) plays line i on the
//                       voice source, shows subtitle i until the clip ends
//                       and keeps the NPC's taunts silent meanwhile
//   SubtitlesSystem     on a subtitle object: each activation shows it for
//                       a fixed time, hides its siblings, shows an image
//                       and plays a sound (stopping the sound's siblings)
//   ChangeAudioclip     each activation puts a clip on a source and plays
//                       it, and shows a text for a fixed time
//   ControlJawLipSync   sets how far the speaker's jaw opens with the voice
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AudioSource;
class LipSync;
}  // namespace eng

namespace game {

class AI;

class SpeechAudioList : public eng::SceneComponent {
 public:
  std::vector<eng::ClipRef> SpeechTracks;              // the lines, by index
  std::vector<eng::Ref<eng::SceneObject>> TextObjects;  // subtitle of each line, same index
  eng::Ref<AI> AiComponent;                            // its taunts are silent while a line plays
  eng::Ref<eng::AudioSource> AudioFX;                  // the voice

  void PlayTrack(int index);
  void ChangeAudioFX(eng::AudioSource* newAudioFX);

  bool speaking() const { return hide_.running(); }

 private:
  eng::Routine HideSubtitle(double seconds);
  eng::RoutineHandle hide_;
};

class SubtitlesSystem : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> textObject;         // its own object, set when enabled
  eng::Ref<eng::SceneObject> TextParentObject;   // the subtitle group, set when enabled
  eng::Ref<eng::SceneObject> AudioParentObject;  // the sound group, set when enabled
  eng::Ref<eng::SceneObject> ImageObject;        // shown with the subtitle
  eng::Ref<eng::AudioSource> optionalSoundAudioSource;
  int waitTime = 3;  // display time [s]

  void PickUpItem();
  void DisableChildren();
  void DisableAudios();

  void onEnable() override;

 private:
  eng::Routine Hide();
};

class ChangeAudioclip : public eng::SceneComponent {
 public:
  eng::ClipRef NewAudio;
  eng::Ref<eng::AudioSource> AudioOutput;
  eng::Ref<eng::SceneObject> textObject;
  eng::Ref<eng::SceneObject> TextParentObject;  // parent of textObject, set when enabled
  int waitTime = 3;  // display time [s]

  void PickUpItem();
  void DisableChildren();

  void onEnable() override;

 private:
  eng::Routine Hide();
};

class ControlJawLipSync : public eng::SceneComponent {
 public:
  eng::Ref<eng::LipSync> LipSyncComponent;

  void NewJaw(float NewJawMovment);
};

}  // namespace game
