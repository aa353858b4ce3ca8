#pragma once
// The audio of one runtime: its sources, the global audio pause and the
// playback clock. Each frame (input phase) it moves every playing source's
// playhead by the audio time that passed, scaled by the source's pitch;
// the audio clock stops with the global pause (Time::audioPaused), so does
// playback, except for sources that ignore the pause.
//
// A backend (the desktop's OpenAL player) is told after each advance so it
// can make the model heard; headless there is none and nothing else changes.
// The first audio system of a runtime reads the clip manifests under the
// runtime's content folder (content/audio/).
#include <memory>
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Runtime.h"

namespace eng {

class AudioSource;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // After the playheads moved, every frame; `sources` are alive.
  virtual void sync(const std::vector<AudioSource*>& sources, bool globallyPaused) = 0;
  // A source is going away: release its voices.
  virtual void sourceGone(const AudioSource& source) = 0;
};

class AudioSystem : public RuntimeModule {
 public:
  explicit AudioSystem(Runtime& rt);
  ~AudioSystem() override;
  static AudioSystem& of(Runtime& rt) { return rt.module<AudioSystem>(); }

  // The global audio pause: every source holds (the audio clock stops too).
  void setPaused(bool paused);
  bool paused() const;

  void setBackend(std::unique_ptr<AudioBackend> backend) { backend_ = std::move(backend); }
  AudioBackend* backend() const { return backend_.get(); }

  // The player's mix: every source plays at master × (music or effects)
  // volume × its own, so a volume setting reaches sources made later too.
  // Values are clamped to [0..1].
  void setMasterVolume(float v);
  void setMusicVolume(float v);
  void setEffectsVolume(float v);
  float masterVolume() const { return master_; }
  float musicVolume() const { return music_; }
  float effectsVolume() const { return effects_; }
  // What the mix makes of `s` (before its own volume and distance).
  float mixVolume(const AudioSource& s) const;

  // Sources that exist (enabled or not), in creation order.
  std::vector<AudioSource*> sources() const;

  // RuntimeModule
  void input() override;

  // AudioSource use.
  void add(AudioSource* s);
  void remove(AudioSource* s);

 private:
  void loadManifests();
  Runtime& runtime_;
  std::vector<Ref<AudioSource>> sources_;
  std::unique_ptr<AudioBackend> backend_;
  double lastAudioTime_ = 0;
  float master_ = 1, music_ = 1, effects_ = 1;
  bool manifestsLoaded_ = false;
};

}  // namespace eng
