// The OpenAL backend: buffers per clip, voices per source and one-shot,
// listener-relative placement and the audio clock.
#include "platform/audio/openal/AlAudio.h"
#include "platform/audio/openal/SpokenLines.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/openal/Attenuation.h"
#include "platform/audio/openal/PlaceholderSound.h"
#include "platform/audio/openal/WavFile.h"
#include "platform/core/Log.h"
#include "platform/scene/Camera.h"
#include "platform/scene/SceneObject.h"

namespace fs = std::filesystem;

namespace eng::al {

// The environment variable wins and is returned without a check that the folder exists; the other
// choices follow only when it is unset or empty.
std::string findPlaceholderSoundDir() {
  std::error_code ec;
  if (const char* env = std::getenv("GAME_SOUND_DIR"); env && *env) return env;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (!ec) {
    // Two levels up from the binary: /opt/game/bin/game looks for /opt/game/sounds.
    fs::path beside = exe.parent_path().parent_path() / "sounds";
    if (fs::is_directory(beside, ec)) return beside.string();
  }
#ifdef GAME_PLACEHOLDER_SOUND_DIR
  return GAME_PLACEHOLDER_SOUND_DIR;
#else
  return "sounds";
#endif
}

namespace {
// A content-relative file that stays inside the content folder.
bool insideRoot(const std::string& root, const std::string& rel, fs::path& out) {
  fs::path r(rel);
  // An absolute path must be refused here, because joining it to the base below would replace the
  // base altogether.
  if (rel.empty() || r.is_absolute()) return false;
  for (auto& part : r)
    if (part == "..") return false;
  std::error_code ec;
  // The weak form resolves links but accepts a path whose last parts do not exist, so a recording
  // that is still missing gets as far as the caller's exists check.
  fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return false;
  out = fs::weakly_canonical(base / r, ec);
  if (ec) return false;
  auto b = base.string(), o = out.string();
  return o.size() > b.size() && o.compare(0, b.size(), b) == 0;
}
}  // namespace

AlAudio::AlAudio(Runtime& runtime, std::unique_ptr<AlDevice> device, AlAudioSettings settings)
    : runtime_(runtime), device_(std::move(device)), settings_(std::move(settings)) {
  // Starting from the runtime's present time keeps the clock from jumping when this object takes
  // it over. Without an open device the clock is not taken over at all.
  audioTime_ = runtime_.time().audioTime();
  lastDeviceClock_ = device_ ? device_->clockSeconds() : 0;
  if (device_ && device_->isOpen()) runtime_.time().setAudioClock([this] { return audioTime_; });
}

AlAudio::~AlAudio() {
  // The installed clock captures this object, so it must be withdrawn before the object goes,
  // whether or not the device opened.
  runtime_.time().setAudioClock({});
  if (!device_ || !device_->isOpen()) return;
  // The order matters: release detaches the buffers and moves every source to freeSources_, the
  // sources are deleted from there, and only then can the buffers go, since OpenAL refuses to
  // delete a buffer still attached to a source.
  for (auto& [s, ch] : channels_) {
    release(ch.main);
    for (auto& [id, v] : ch.oneShots) release(v);
  }
  for (unsigned id : freeSources_) alDeleteSources(1, &id);
  for (auto& [n, b] : buffers_)
    if (b.id) alDeleteBuffers(1, &b.id);
}

void AlAudio::tick() {
  if (!device_ || !device_->isOpen()) return;
  double now = device_->clockSeconds();
  double dt = now - lastDeviceClock_;
  // Updated during a pause too, so the paused stretch is not added to audioTime_ on resuming.
  lastDeviceClock_ = now;
  // A device clock that jumps (a suspended laptop) must not fast-forward
  // every playhead: cap one frame's worth.
  if (dt < 0) dt = 0;
  // A gap of 3 s adds only 0.25 s; the rest is dropped, not caught up later.
  if (dt > 0.25) dt = 0.25;
  if (!runtime_.time().audioPaused()) audioTime_ += dt;
}

int AlAudio::buffersLoaded() const {
  int n = 0;
  for (auto& [k, b] : buffers_) n += b.id != 0;
  return n;
}

// Returns the clip's buffer, loading it on first use, or null when it has no sound. The file is
// looked for in order: the clip's own file, the spoken line for the voice language, the generated
// placeholder. The pointer stays valid while buffers_ lives, because map entries do not move and
// none are erased, so voices may hold on to it.
const AlAudio::Buffer* AlAudio::buffer(const AudioClip& clip) {
  // A voiced line has a recording per language: the one of the voice
  // language in force, else its plain placeholder.
  std::string key = clip.text().empty() ? clip.name() : clip.name() + "@" + clips::voiceLanguage();
  auto it = buffers_.find(key);
  if (it != buffers_.end()) return it->second.id ? &it->second : nullptr;
  // The entry is made before loading, so every failure below leaves id 0 behind. Later calls then
  // return null at once, without reading the disk or logging again.
  Buffer& b = buffers_[key];
  fs::path path;
  if (!clip.file().empty()) {
    if (!insideRoot(settings_.contentRoot, clip.file(), path)) {
      log::warning("Audio: clip \"{}\": file \"{}\" is not inside the content folder; it stays silent", clip.name(),
                   clip.file());
      return nullptr;
    }
    std::error_code ec;
    if (!fs::exists(path, ec)) path.clear();  // no recording yet: its placeholder
  }
  if (path.empty() && !clip.text().empty()) {
    path = fs::path(settings_.soundDir) / spokenLineFileName(clip.name(), clips::voiceLanguage());
    std::error_code ec;
    if (!fs::exists(path, ec)) path.clear();
  }
  if (path.empty()) path = fs::path(settings_.soundDir) / placeholderFileName(clip.name());
  Pcm pcm;
  std::string error;
  if (!readWav(path.string(), pcm, error)) {
    log::warning("Audio: clip \"{}\" stays silent: {}", clip.name(), error);
    return nullptr;
  }
  alGenBuffers(1, &b.id);
  alBufferData(b.id, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
               ALsizei(pcm.samples.size() * sizeof(int16_t)), pcm.frequency);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b.id);
    b.id = 0;
    log::warning("Audio: clip \"{}\": OpenAL refused its samples; it stays silent", clip.name());
    return nullptr;
  }
  b.seconds = pcm.seconds();
  return &b;
}

// Gives the voice an OpenAL source if it has none and attaches the buffer. It does not start
// playback; the caller sets the offset and plays. On false the voice stays without a source.
bool AlAudio::acquire(Voice& v, const Buffer* b) {
  if (!v.source) {
    if (freeSources_.empty()) {
      // Sources are reused from freeSources_ first, and a new one is generated only while fewer
      // than maxVoices are in use.
      if (inUse_ >= size_t(settings_.maxVoices)) {
        if (!warnedVoices_) log::warning("Audio: more than {} sounds at once; the newest are not heard", settings_.maxVoices);
        warnedVoices_ = true;
        return false;
      }
      unsigned id = 0;
      alGenSources(1, &id);
      if (alGetError() != AL_NO_ERROR || !id) return false;
      freeSources_.push_back(id);
    }
    v.source = freeSources_.back();
    freeSources_.pop_back();
    ++inUse_;
    // Positions are given relative to the listener and OpenAL's own rolloff is off, so place alone
    // decides direction and gain.
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
  }
  if (v.buffer != b) {
    // OpenAL does not allow a buffer to be changed on a playing or paused source.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, ALint(b->id));
    v.buffer = b;
  }
  return true;
}

// Returns the source to the pool with no buffer attached. Resetting the voice makes a second
// release do nothing and stops a stale id from being used after another voice takes the source.
void AlAudio::release(Voice& v) {
  if (!v.source) return;
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  freeSources_.push_back(v.source);
  --inUse_;
  v = Voice{};
}

void AlAudio::place(const AudioSource& s, unsigned id, float volumeScale) {
  Vec3 world = s.object().position();
  // The offset is rotated into the listener's own axes, so turning the camera pans the sound.
  Vec3 rel = listenerRot_.inverse() * (world - listenerPos_);
  float distance = rel.magnitude();
  alSourcef(id, AL_GAIN, voiceGain(s, volumeScale, distance) * AudioSystem::of(runtime_).mixVolume(s));
  float pitch = s.pitch;
  // OpenAL needs a pitch above 0. At 0.01 or less sync holds the voice paused, so the 1 used here
  // is not heard.
  alSourcef(id, AL_PITCH, pitch > 0.01f ? std::fmin(pitch, 3.0f) : 1.0f);
  // A 2D sound sits at the listener itself. So does one almost at the camera, where dividing by
  // the distance would blow up.
  if (s.spatialBlend < 0.01f || distance < 1e-3f) {
    alSource3f(id, AL_POSITION, 0, 0, 0);
  } else {
    // The game's z forward is OpenAL's -z (a right-handed listener facing -z).
    Vec3 d = rel / distance;
    // Only the direction is passed on, as a unit vector. With an unrotated camera at the origin, a
    // source at (0, 0, 5) becomes (0, 0, -1), straight ahead.
    alSource3f(id, AL_POSITION, d.x, d.y, -d.z);
  }
}

// Acts only on a voice that is playing or paused. One that has run out is left stopped, since
// playing it again would start it from the beginning.
void AlAudio::setPaused(unsigned id, bool paused) {
  ALint state = 0;
  alGetSourcei(id, AL_SOURCE_STATE, &state);
  if (paused && state == AL_PLAYING) alSourcePause(id);
  else if (!paused && state == AL_PAUSED) alSourcePlay(id);
}

void AlAudio::sync(const std::vector<AudioSource*>& sources, bool globallyPaused) {
  if (!device_ || !device_->isOpen()) return;
  // Without a main camera the listener keeps its last pose.
  if (Camera* cam = Camera::main(runtime_)) {
    listenerPos_ = cam->object().position();
    listenerRot_ = cam->object().rotation();
  }
  for (AudioSource* s : sources) {
    // A new channel's version is the largest uint64_t, which differs from a new source's 0, so the
    // first sync picks up the playback state.
    Channel& ch = channels_[s];
    bool held = s->isPaused() || (globallyPaused && !s->ignoreListenerPause) || s->pitch <= 0.01f ||
                !s->isActiveAndEnabled();
    // The model changed its playback (Play, Stop, the clip's end, Pause,
    // UnPause or a seek): the clip's voice goes back to the model's playhead.
    bool restart = false;
    ch.mainActive = s->clipActive();
    if (s->playbackVersion() != ch.version) {
      restart = ch.mainActive;
      ch.version = s->playbackVersion();
    }
    const AudioClip* clip = s->clip.get();
    // Assigning another clip does not bump the version, so the swap is caught by comparing
    // pointers.
    if (ch.mainActive && clip != ch.mainClip) restart = true;
    ch.mainClip = clip;

    // The clip's voice.
    const Buffer* b = ch.mainActive && clip ? buffer(*clip) : nullptr;
    if (b && acquire(ch.main, b)) {
      // A placeholder shorter than its clip loops over the clip's length;
      // the model ends it.
      bool loopBuffer = s->loop || b->seconds + 1e-3 < clip->length();
      alSourcei(ch.main.source, AL_LOOPING, loopBuffer ? AL_TRUE : AL_FALSE);
      place(*s, ch.main.source, 1);
      if (restart) {
        double t = s->timeExact();
        // A 0.5 s buffer looping under a 2 s clip, with the playhead at 1.2 s, starts 0.2 s into
        // the buffer.
        if (loopBuffer && b->seconds > 0) t = std::fmod(t, b->seconds);
        alSourceStop(ch.main.source);
        if (t < b->seconds) {
          alSourcef(ch.main.source, AL_SEC_OFFSET, float(t));
          alSourcePlay(ch.main.source);
        }
      }
      // Comes after the restart: Pause bumps the version too, so the voice is first started at the
      // playhead and then held there.
      setPaused(ch.main.source, held);
    } else {
      release(ch.main);
    }

    // One-shots: a voice each, gone when the model drops it.
    auto& shots = s->oneShots();
    // Finished one-shots go first, so their voices are free for the new ones below.
    for (auto it = ch.oneShots.begin(); it != ch.oneShots.end();) {
      bool alive = false;
      for (auto& v : shots) alive |= v.id == it->first;
      if (!alive) {
        release(it->second);
        it = ch.oneShots.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& v : shots) {
      auto [it, fresh] = ch.oneShots.try_emplace(v.id);
      Voice& voice = it->second;
      if (fresh) {
        const Buffer* ob = v.clip ? buffer(*v.clip) : nullptr;
        // The empty entry stays in the map, so a one-shot that got no voice is not tried again and
        // cannot start late.
        if (!ob || !acquire(voice, ob)) continue;
        alSourcei(voice.source, AL_LOOPING, AL_FALSE);
        place(*s, voice.source, v.volumeScale);
        if (v.time < ob->seconds) {
          alSourcef(voice.source, AL_SEC_OFFSET, float(v.time));
          alSourcePlay(voice.source);
        }
      }
      if (voice.source) {
        // Repeated every frame, so a one-shot follows its moving source and changes of volume.
        place(*s, voice.source, v.volumeScale);
        setPaused(voice.source, held);
      }
    }
  }
}

// Channels are keyed by address, so the entry must go with the source; a new source at the same
// address would otherwise inherit its voices and version.
void AlAudio::sourceGone(const AudioSource& source) {
  auto it = channels_.find(&source);
  if (it == channels_.end()) return;
  release(it->second.main);
  for (auto& [id, v] : it->second.oneShots) release(v);
  channels_.erase(it);
}

}  // namespace eng::al
