#pragma once
// An audio source: plays one clip at a time (play, pause, stop, loop, time)
// plus any number of overlapping one-shots, in 2D or 3D. The state here is
// the truth headless and on the desktop alike: playback advances on the
// audio clock (AudioSystem), so isPlaying() and time behave the same in
// tests as with a sound card.
//
// Disabling the source or deactivating its object stops it; enabling it
// with playOnAwake and a clip plays from the start, so "a track object that
// plays while active" is an object with such a source.
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

enum class AudioRolloffMode { Logarithmic, Linear, Custom };

class AudioSource : public SceneComponent {
 public:
  // ---- settings (scene) -----------------------------------------------
  ClipRef clip;                   // asset name in scenes; none: play() is skipped
  bool playOnAwake = true;        // play when enabled
  bool loop = false;
  bool mute = false;              // plays on, silently
  float volume = 1;               // [0..1]
  float pitch = 1;                // playback rate [0..3]; 0 holds the playhead
  float spatialBlend = 0;         // 0 fully 2D .. 1 fully 3D
  float minDistance = 1;          // full volume inside [m, > 0]
  float maxDistance = 500;        // attenuation stops here [m, > minDistance]
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  float dopplerLevel = 1;         // [0..5]
  bool bypassEffects = false;
  bool bypassListenerEffects = false;
  bool bypassReverbZones = false;
  bool ignoreListenerPause = false;  // keeps playing through the global audio pause (menu clicks)
  bool music = false;                // follows the player's music volume, not the effects volume

  // ---- playback -------------------------------------------------------
  // From the start of `clip`; logged and skipped without a clip or when
  // the source is not active and enabled.
  void Play();
  // Plays `clip` from its start when the audio clock reaches `audioTime`
  // [s] (at once when that has passed), so that sounds can be timed more
  // finely than frames. A later Play, PlayScheduled or Stop replaces it.
  void PlayScheduled(double audioTime);
  bool scheduledPending() const { return scheduled_; }
  double scheduledTime() const { return scheduledAt_; }  // of the last PlayScheduled
  int scheduleCount() const { return scheduleCount_; }
  // Stops the clip and every one-shot; the playhead returns to 0.
  void Stop();
  // Holds the clip where it is; UnPause() resumes it.
  void Pause();
  void UnPause();
  // Plays `c` once over whatever plays, at volume × volumeScale. Does not
  // change `clip`.
  void PlayOneShot(const ClipRef& c, float volumeScale = 1);
  // The clip or a one-shot is audible (paused does not count).
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // The clip itself (not a one-shot) is under way: from Play until Stop or
  // the clip's end, paused or not.
  bool clipActive() const { return playing_; }
  // Playhead in the clip [s, 0..length].
  float time() const { return float(time_); }
  double timeExact() const { return time_; }
  void setTime(float seconds);

  // ---- what happened (tests, the desktop backend) ---------------------
  int playCount() const { return playCount_; }
  int oneShotCount() const { return oneShotCount_; }
  ClipRef lastOneShot() const { return lastOneShot_; }
  // Bumped by Play, Stop, Pause, UnPause, a clip ending and time changes
  // made from code, so a backend knows when to resync its voice.
  uint64_t playbackVersion() const { return version_; }
  struct Voice {
    ClipRef clip;
    double time = 0;
    float volumeScale = 1;
    uint64_t id = 0;
  };
  const std::vector<Voice>& oneShots() const { return voices_; }

  // ---- hooks ----------------------------------------------------------
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // The audio system moves the playheads by `dt` seconds of audio time.
  void advance(double dt);

 private:
  double time_ = 0;
  double scheduledAt_ = 0;
  bool scheduled_ = false;
  int scheduleCount_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  int playCount_ = 0;
  int oneShotCount_ = 0;
  ClipRef lastOneShot_;
  std::vector<Voice> voices_;
  uint64_t version_ = 0;
  uint64_t nextVoice_ = 1;
};

}  // namespace eng
