/*
 * Holds the list of audio sources, the player's volume mix and the last audio clock reading.
 * Sources add and remove themselves; each input call turns the clock's progress into a step for
 * every live source and then hands the same list to the backend, which therefore sees playheads
 * already moved.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Content.h"

namespace eng {

AudioSystem::AudioSystem(Runtime& rt) : runtime_(rt), lastAudioTime_(rt.time().audioTime()) { loadManifests(); }

AudioSystem::~AudioSystem() = default;

void AudioSystem::loadManifests() {
  if (manifestsLoaded_ || !runtime_.content() || runtime_.content()->root().empty()) return;
  // Set before loading, so a folder with errors is reported once and not again from each later
  // input or add.
  manifestsLoaded_ = true;
  std::vector<ContentError> errors;
  if (!clips::loadFolder(runtime_.content()->root() + "/audio", errors)) logContentErrors(errors);
}

namespace {
// NaN and infinities become full volume, since clamp alone would let NaN through.
float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }
}  // namespace

void AudioSystem::setMasterVolume(float v) { master_ = unit(v); }
void AudioSystem::setMusicVolume(float v) { music_ = unit(v); }
void AudioSystem::setEffectsVolume(float v) { effects_ = unit(v); }
float AudioSystem::mixVolume(const AudioSource& s) const { return master_ * (s.music ? music_ : effects_); }

void AudioSystem::setPaused(bool p) { runtime_.time().setAudioPaused(p); }
bool AudioSystem::paused() const { return runtime_.time().audioPaused(); }

std::vector<AudioSource*> AudioSystem::sources() const {
  std::vector<AudioSource*> out;
  for (auto& r : sources_)
    if (auto* s = r.get(); s && !s->destroyed()) out.push_back(s);
  return out;
}

void AudioSystem::add(AudioSource* s) {
  loadManifests();
  sources_.emplace_back(s);
}

void AudioSystem::remove(AudioSource* s) {
  // The backend is told first, while the source still exists, because it finds its voices by the
  // source's address.
  if (backend_) backend_->sourceGone(*s);
  std::erase_if(sources_, [s](const Ref<AudioSource>& r) { return !r.get() || r.get() == s; });
}

void AudioSystem::input() {
  loadManifests();
  double now = runtime_.time().audioTime();
  double dt = std::max(0.0, now - lastAudioTime_);
  lastAudioTime_ = now;
  bool globallyPaused = paused();
  double unpausable = runtime_.time().unscaledDeltaTime();
  auto live = sources();
  // The audio clock stands still in a global pause, so sources that ignore it step by unscaled
  // frame time instead.
  for (auto* s : live) s->advance(globallyPaused && s->ignoreListenerPause ? unpausable : dt);
  if (backend_) backend_->sync(live, globallyPaused);
}

}  // namespace eng
