/*
 * Keeps the playback state of a sound source as numbers and flags, and produces no sound itself.
 * Play, Stop, Pause and the like change that state, and AudioSystem::input then calls advance to
 * move the playheads, start a due scheduled clip and drop finished one-shots. The clip and its
 * one-shots share one paused flag and one pitch but have separate playheads. A backend compares
 * version_ with the value it last saw to decide when its voice must be repositioned.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip, "clip asset name; empty for none")
      .field("playOnAwake", &AudioSource::playOnAwake, "play when enabled")
      .field("loop", &AudioSource::loop)
      .field("mute", &AudioSource::mute, "plays on, silently")
      .field("volume", &AudioSource::volume, "[0..1]").range(0, 1)
      .field("pitch", &AudioSource::pitch, "playback rate [0..3]; 0 holds the playhead").range(0, 3)
      .field("spatialBlend", &AudioSource::spatialBlend, "0 = 2D .. 1 = 3D").range(0, 1)
      .field("minDistance", &AudioSource::minDistance, "full volume inside [m, > 0]")
      .field("maxDistance", &AudioSource::maxDistance, "attenuation stops here [m, > minDistance]")
      .field("rolloffMode", &AudioSource::rolloffMode, "0 logarithmic, 1 linear, 2 custom").range(0, 2)
      .field("dopplerLevel", &AudioSource::dopplerLevel, "[0..5]").range(0, 5)
      .field("bypassEffects", &AudioSource::bypassEffects)
      .field("bypassListenerEffects", &AudioSource::bypassListenerEffects)
      .field("bypassReverbZones", &AudioSource::bypassReverbZones)
      .field("ignoreListenerPause", &AudioSource::ignoreListenerPause, "plays through the global audio pause")
      .field("music", &AudioSource::music, "follows the music volume, not the effects volume")
      .op("Play", &AudioSource::Play)
      .op("Stop", &AudioSource::Stop)
      .op("Pause", &AudioSource::Pause)
      .op("UnPause", &AudioSource::UnPause);
}

void AudioSource::awake() { AudioSystem::of(runtime()).add(this); }

void AudioSource::onEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::onDisable() {
  if (playing_ || paused_ || !voices_.empty()) Stop();
}

// The null check lets a source be destroyed when the runtime has no audio system.
void AudioSource::onDestroy() {
  if (auto* sys = runtime().findModule<AudioSystem>()) sys->remove(this);
}

// Restarts from 0 even when the clip is already playing, and drops both a pending schedule and a
// pause. One-shots in voices_ are left running.
void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    log::warning("AudioSource on '{}': cannot play while disabled or inactive", object().name());
    return;
  }
  if (!clip) {
    log::warning("AudioSource on '{}': no clip to play", object().name());
    return;
  }
  clips::checkKnown(*clip);
  scheduled_ = false;
  time_ = 0;
  playing_ = true;
  paused_ = false;
  ++playCount_;
  ++version_;
}

void AudioSource::PlayScheduled(double audioTime) {
  if (!isActiveAndEnabled()) {
    log::warning("AudioSource on '{}': cannot schedule while disabled or inactive", object().name());
    return;
  }
  if (!clip) {
    log::warning("AudioSource on '{}': no clip to schedule", object().name());
    return;
  }
  ++scheduleCount_;
  scheduledAt_ = audioTime;
  // A time equal to the present clock counts as reached, and Play clears any earlier pending
  // schedule.
  if (audioTime <= runtime().time().audioTime()) {
    Play();
    return;
  }
  // The clip playing now runs on until the scheduled start.
  scheduled_ = true;
}

void AudioSource::Stop() {
  scheduled_ = false;
  playing_ = false;
  paused_ = false;
  time_ = 0;
  voices_.clear();
  ++version_;
}

void AudioSource::Pause() {
  if (!playing_ && voices_.empty()) return;
  paused_ = true;
  ++version_;
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  ++version_;
}

// version_ stays as it is, because a bump would make the backend restart the main clip's voice as
// well.
void AudioSource::PlayOneShot(const ClipRef& c, float volumeScale) {
  if (!c) {
    log::warning("AudioSource on '{}': PlayOneShot without a clip", object().name());
    return;
  }
  if (!isActiveAndEnabled()) {
    log::warning("AudioSource on '{}': cannot play a one-shot while disabled or inactive", object().name());
    return;
  }
  clips::checkKnown(*c);
  // The id is never reused within a source, so the backend can tell two overlapping one-shots of
  // the same clip apart.
  voices_.push_back({c, 0, volumeScale, nextVoice_++});
  ++oneShotCount_;
  lastOneShot_ = c;
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !voices_.empty()); }

// Without a clip the length is 0, so the playhead can only land on 0.
void AudioSource::setTime(float seconds) {
  double len = clip ? clip->length() : 0;
  time_ = std::clamp(double(seconds), 0.0, len);
  ++version_;
}

// Paused sources return before the schedule check, so a due start waits for UnPause.
void AudioSource::advance(double dt) {
  if (paused_ || dt <= 0) return;
  double rate = std::clamp(double(pitch), 0.0, 3.0);
  double d = dt * rate;
  bool startedNow = false;
  if (scheduled_) {
    double clock = runtime().time().audioTime();
    if (clock >= scheduledAt_ && !clip) {
      scheduled_ = false;  // the clip was taken away meanwhile
    } else if (clock >= scheduledAt_) {
      scheduled_ = false;
      clips::checkKnown(*clip);
      playing_ = true;
      paused_ = false;
      // The start rarely falls on a frame, so the playhead begins where it would be by now: due at
      // 10.00 s, seen at 10.02 s with pitch 2, it starts at 0.04 s.
      time_ = std::max(0.0, (clock - scheduledAt_) * rate);
      ++playCount_;
      ++version_;
      startedNow = true;
    }
  }
  // A clip started by the schedule above already has its playhead for this frame; adding d would
  // count the time twice.
  if (playing_ && !startedNow) {
    double len = clip ? clip->length() : 0;
    time_ += d;
    if (time_ >= len) {
      if (loop && len > 0) {
        // Keeps the overshoot, so the loop does not drift: a 2 s clip at 1.9 s moved by 0.3 s
        // lands on 0.2 s. version_ is not bumped, since the backend's voice loops by itself.
        time_ = std::fmod(time_, len);
      } else if (!loop) {
        playing_ = false;
        time_ = 0;
        ++version_;
      } else {
        time_ = 0;  // a looping clip of no length plays on, silently
      }
    }
  }
  for (auto& v : voices_) v.time += d;
  std::erase_if(voices_, [](const Voice& v) { return !v.clip || v.time >= v.clip->length(); });
}

}  // namespace eng
