#pragma once
// One-shot sounds the game plays at a spot (the player's and the NPCs'
// cries, impacts, deaths). A request goes to the runtime's AudioHooks
// service when one is installed (SoundRecorder keeps the requests, so tests
// read what would have been heard); otherwise it plays as a one-shot
// AudioSource at the spot, removed when the clip is over.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Vec3.h"

namespace eng {
class Runtime;
class AudioSource;
}

namespace game {

struct SoundPlay {
  std::string clip;          // clip asset name; empty plays nothing
  eng::Vec3 position;        // world position (ignored when spatialBlend is 0)
  float volume = 1;          // [0..1]
  float spatialBlend = 0;    // 0 two-dimensional .. 1 fully positional
  float pitch = 1;
  float minDistance = 1;     // [m]
  float maxDistance = 500;   // [m]
  std::string source;        // which player or NPC source plays it ("pain", "voice", ...)
  // Played on this source (as a one-shot) instead of a new one at the spot;
  // the player's own sounds go through its sources so they can be muted
  // and pitched as one.
  eng::AudioSource* via = nullptr;
};

class AudioHooks {
 public:
  virtual ~AudioHooks() = default;
  virtual void play(const SoundPlay& sound) = 0;
};

class SoundRecorder : public AudioHooks {
 public:
  void play(const SoundPlay& sound) override { played.push_back(sound); }
  int count(std::string_view clip) const {
    int n = 0;
    for (auto& s : played)
      if (s.clip == clip) ++n;
    return n;
  }
  std::vector<SoundPlay> played;
};

// Routes to the runtime's AudioHooks, else to `via`, else a one-shot
// source; an empty clip plays nothing.
void playSound(eng::Runtime& runtime, const SoundPlay& sound);

}  // namespace game
