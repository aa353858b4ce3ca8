#pragma once
// The OpenAL Soft device and context of the desktop player.
//
//  - Playback: the default output. On a machine with no sound card (no ALSA
//    device, no PulseAudio or PipeWire server) OpenAL Soft cannot open one,
//    so before opening we point it at its own null output through its
//    environment setting ALSOFT_DRIVERS=null, unless the user set drivers
//    already. The game then runs with sound that nobody hears, the same way.
//  - Loopback (tests): OpenAL Soft's loopback device, which mixes only when
//    asked to render samples, so its clock is exact and deterministic.
//
// The device clock (ALC_SOFT_device_clock) drives the game's audio clock:
// it advances with what the device has played and stops while the game's
// audio is paused. OpenAL headers stay in the .cpp.
#include <cstdint>
#include <string>
#include <vector>

namespace eng::al {

class AlDevice {
 public:
  enum class Mode { Playback, Loopback };

  AlDevice() = default;
  ~AlDevice();
  AlDevice(const AlDevice&) = delete;
  AlDevice& operator=(const AlDevice&) = delete;

  // False (logged as a warning) when no device opens; the game then plays
  // without sound.
  bool open(Mode mode = Mode::Playback, int loopbackFrequency = 44100);
  void close();
  bool isOpen() const { return context_ != nullptr; }
  Mode mode() const { return mode_; }
  // The device's name ("No Output" for the null driver).
  const std::string& name() const { return name_; }
  // True when open() chose the null output itself.
  bool usingNullOutput() const { return chosenNull_; }

  // Seconds the device has played since it opened.
  double clockSeconds() const;
  // Loopback only: mixes `frames` sample frames (stereo 16-bit) and returns
  // them; the clock moves by frames / frequency.
  std::vector<int16_t> render(int frames);
  int frequency() const { return frequency_; }

  // Whether this machine offers any audio output at all.
  static bool soundOutputPresent();

 private:
  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  Mode mode_ = Mode::Playback;
  std::string name_;
  int frequency_ = 44100;
  bool chosenNull_ = false;
  void* clockFn_ = nullptr;   // alcGetInteger64vSOFT, when the device has a clock
  void* renderFn_ = nullptr;  // alcRenderSamplesSOFT (loopback)
  uint64_t renderedFrames_ = 0;
  double openedAt_ = 0;  // steady clock, when the device has no clock of its own
};

}  // namespace eng::al
