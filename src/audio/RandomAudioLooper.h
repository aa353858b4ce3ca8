#pragma once
// Ambience for one scene: plays random clips from a list on one source, with
// a pause between them.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class RandomAudioLooper : public eng::SceneComponent {
 public:
  eng::Ref<eng::AudioSource> audioSource;
  std::vector<eng::ClipRef> audioClips;  // picked uniformly
  float delayBetweenClips = 2;           // after each clip ends [s, >= 0]

  void start() override;
  eng::Routine PlayRandomClips();
};

}  // namespace game
