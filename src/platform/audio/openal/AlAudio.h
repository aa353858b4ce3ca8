#pragma once
// The OpenAL player of the audio model. The model (AudioSource, AudioSystem)
// stays the truth: it decides what plays, where each playhead is and when a
// clip ends; this backend makes it heard. Each source gets one OpenAL voice
// for its clip and one per sounding one-shot; the listener is the main
// camera. It also drives the game's audio clock from the device's clock,
// stopped while the game's audio is paused.
//
// Sound files: a clip with a "file" in its manifest plays that file (inside
// the content folder only); every other clip plays its generated
// placeholder from the sound folder (see PlaceholderSound.h). A clip with
// neither is logged once and stays silent.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/openal/AlDevice.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng {
class AudioClip;
}

namespace eng::al {

struct AlAudioSettings {
  std::string contentRoot;  // for clips with a file of their own
  std::string soundDir;     // the generated placeholder set
  int maxVoices = 96;       // OpenAL sources in use at once
};

// Where the generated placeholder set is: $GAME_SOUND_DIR, beside the binary
// (bin/../sounds), or the build tree it was built in.
std::string findPlaceholderSoundDir();

class AlAudio : public AudioBackend {
 public:
  AlAudio(Runtime& runtime, std::unique_ptr<AlDevice> device, AlAudioSettings settings);
  ~AlAudio() override;

  // Once per frame before the runtime steps: moves the audio clock.
  void tick();
  AlDevice& device() { return *device_; }

  void sync(const std::vector<AudioSource*>& sources, bool globallyPaused) override;
  void sourceGone(const AudioSource& source) override;

  int voicesInUse() const { return int(inUse_); }
  // Clips that have a loaded buffer.
  int buffersLoaded() const;

 private:
  struct Buffer {
    unsigned id = 0;
    double seconds = 0;
  };
  struct Voice {
    unsigned source = 0;
    const Buffer* buffer = nullptr;
  };
  struct Channel {
    Voice main;
    const AudioClip* mainClip = nullptr;
    bool mainActive = false;
    uint64_t version = ~uint64_t(0);
    std::map<uint64_t, Voice> oneShots;
  };
  const Buffer* buffer(const AudioClip& clip);
  bool acquire(Voice& v, const Buffer* b);
  void release(Voice& v);
  void place(const AudioSource& s, unsigned source, float volumeScale);
  void setPaused(unsigned source, bool paused);

  Runtime& runtime_;
  std::unique_ptr<AlDevice> device_;
  AlAudioSettings settings_;
  std::unordered_map<const AudioSource*, Channel> channels_;
  std::map<std::string, Buffer, std::less<>> buffers_;  // by clip name; id 0: no sound
  std::vector<unsigned> freeSources_;
  size_t inUse_ = 0;
  bool warnedVoices_ = false;
  double audioTime_ = 0, lastDeviceClock_ = 0;
  // Listener pose this frame.
  Vec3 listenerPos_;
  Quat listenerRot_;
};

}  // namespace eng::al
