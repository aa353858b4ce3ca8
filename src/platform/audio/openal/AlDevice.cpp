/*
 * Opens and closes an OpenAL device with its context, and reports how much time that device has
 * played. In playback mode it uses the system's output, or the null driver when no output is
 * found; in loopback mode nothing is heard and the caller pulls samples with render, which is also
 * what moves the clock. A successful open comes before anything else: until then clockSeconds
 * gives 0 and render gives nothing.
 */
#include "platform/audio/openal/AlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.h"

namespace eng::al {

namespace {
// Only differences between two readings are used. The steady clock does not jump when the system
// time is changed.
double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Looks for signs of an output, namely ALSA pcm nodes or a sound server's setting or socket,
// without opening one. The error_code overloads turn an unreadable path into a plain no.
bool AlDevice::soundOutputPresent() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // ALSA devices.
  if (fs::exists("/dev/snd", ec))
    for (auto& e : fs::directory_iterator("/dev/snd", ec))
      if (e.path().filename().string().rfind("pcm", 0) == 0) return true;
  // A sound server (PulseAudio or PipeWire's Pulse socket).
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    if (fs::exists(fs::path(run) / "pulse" / "native", ec)) return true;
    if (fs::exists(fs::path(run) / "pipewire-0", ec)) return true;
  }
  return false;
}

AlDevice::~AlDevice() { close(); }

// Closes any earlier device first, so it may be called again. On failure it returns false with
// device_ and context_ null, because both are set only once the context is current.
bool AlDevice::open(Mode mode, int loopbackFrequency) {
  close();
  mode_ = mode;
  ALCdevice* dev = nullptr;
  if (mode == Mode::Loopback) {
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !openLoopback) {
      log::warning("Audio: OpenAL has no loopback device");
      return false;
    }
    dev = openLoopback(nullptr);
    frequency_ = loopbackFrequency > 0 ? loopbackFrequency : 44100;
  } else {
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // A driver named in ALSOFT_DRIVERS is respected; the search for an output runs only when it is
    // unset or empty.
    if ((!drivers || !*drivers) && !soundOutputPresent()) {
      // OpenAL Soft's own configuration switch; setting it is not an error
      // path but the normal way to run on a machine without sound.
      setenv("ALSOFT_DRIVERS", "null", 0);
      chosenNull_ = true;
    }
    dev = alcOpenDevice(nullptr);
  }
  if (!dev) {
    log::warning("Audio: no OpenAL device opened (ALSOFT_DRIVERS={}): playing without sound",
                 std::getenv("ALSOFT_DRIVERS") ? std::getenv("ALSOFT_DRIVERS") : "");
    return false;
  }
  // Pairs of name and value ended by a 0. Playback passes no list and takes the device's defaults.
  ALCint attrs[7] = {0};
  if (mode == Mode::Loopback) {
    ALCint a[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                  ALC_FREQUENCY, frequency_, 0};
    for (int i = 0; i < 7; ++i) attrs[i] = a[i];
  }
  ALCcontext* ctx = alcCreateContext(dev, mode == Mode::Loopback ? attrs : nullptr);
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    log::warning("Audio: the OpenAL context did not start: playing without sound");
    // The context has to go before the device it was created on.
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(dev);
    return false;
  }
  device_ = dev;
  context_ = ctx;
  const ALCchar* n = alcGetString(dev, ALC_DEVICE_SPECIFIER);
  name_ = n ? n : "?";
  if (mode == Mode::Playback) {
    ALCint f = 0;
    alcGetIntegerv(dev, ALC_FREQUENCY, 1, &f);
    // The device chooses its own rate in playback, so it is read back after opening.
    if (f > 0) frequency_ = f;
  }
  clockFn_ = alcIsExtensionPresent(dev, "ALC_SOFT_device_clock") ? alcGetProcAddress(dev, "alcGetInteger64vSOFT")
                                                                 : nullptr;
  renderFn_ = mode == Mode::Loopback ? alcGetProcAddress(dev, "alcRenderSamplesSOFT") : nullptr;
  openedAt_ = steadySeconds();
  renderedFrames_ = 0;
  // Our own attenuation (see AlAudio.cpp): OpenAL only pans.
  alDistanceModel(AL_NONE);
  return true;
}

// May be called repeatedly, as each handle is cleared once released. The context is made
// non-current before it is destroyed, and the device is closed last.
void AlDevice::close() {
  if (context_) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    context_ = nullptr;
  }
  if (device_) {
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    device_ = nullptr;
  }
  clockFn_ = renderFn_ = nullptr;
}

// Loopback time counts rendered frames, so it moves only with render: 22050 frames at 44100 Hz are
// 0.5 s. Playback uses the device's own clock where the extension exists, else the time since
// opening.
double AlDevice::clockSeconds() const {
  if (!device_) return 0;
  if (mode_ == Mode::Loopback) return double(renderedFrames_) / frequency_;
  if (clockFn_) {
    auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(clockFn_);
    ALCint64SOFT ns = 0;
    get(static_cast<ALCdevice*>(device_), ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    // The extension reports nanoseconds.
    return double(ns) * 1e-9;
  }
  return steadySeconds() - openedAt_;
}

// Returns interleaved stereo, two samples to a frame, so 480 frames give 960 values. The result is
// empty in playback mode, without a device or for a count of 0 or less, and the clock then stays
// put.
std::vector<int16_t> AlDevice::render(int frames) {
  std::vector<int16_t> out;
  if (!device_ || mode_ != Mode::Loopback || frames <= 0) return out;
  auto renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderFn_);
  if (!renderSamples) return out;
  out.resize(size_t(frames) * 2);
  renderSamples(static_cast<ALCdevice*>(device_), out.data(), frames);
  renderedFrames_ += uint64_t(frames);
  return out;
}

}  // namespace eng::al
