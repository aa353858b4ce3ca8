#pragma once
// The persistent music player with a list of tracks, and the per-scene
// controller that tells it which track the scene wants.
//
// One SoundtrackListInstance lives across scene loads: the first one created
// registers, moves to the scene root and survives; copies placed in later
// scenes destroy themselves on creation, so every scene may carry one. Each
// scene's ControlSoundtrackListInstance names a track; the track restarts
// only when it differs from the one loaded, so walking on with the same
// track does not interrupt it. Going back to the menu destroys the player
// (DestroyThisObject) so the menu's own one takes over.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class SoundtrackListInstance : public eng::SceneComponent {
 public:
  std::vector<eng::ClipRef> Soundtracks;  // the tracks, by index
  eng::Ref<eng::AudioSource> AudioFX;     // the player

  // The live instance (first live one wins).
  static eng::ClassInstance<SoundtrackListInstance>& Saver() {
    return eng::classInstance<SoundtrackListInstance>();
  }

  void awake() override;
  void onDestroy() override;

  // Loads Soundtracks[index] into AudioFX and plays it from the start; a
  // bad index or a missing player is logged and skipped.
  void PlayTrack(int index);
  void StopTrack();
  void DestroyThisObject();

  bool validTrack(int index) const { return index >= 0 && index < int(Soundtracks.size()); }
};

class ControlSoundtrackListInstance : public eng::SceneComponent {
 public:
  int IndexToPlay = 0;            // index into the player's Soundtracks
  bool StopSoundtrack = false;    // stop the music instead
  float AudioSourcePitch = 1;     // applied when the track changes [0..3]
  float AudioSourceVolume = 1;    // applied when the track changes [0..1]

  void onEnable() override;
  void start() override;
  // Applies the scene's request again.
  void Reenable();

 private:
  void apply();
};

}  // namespace game
