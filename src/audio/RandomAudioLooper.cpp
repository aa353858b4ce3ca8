/*
 * Plays random clips in one endless routine that start() launches. Each round picks a clip, plays
 * it and sleeps until the clip and the pause are over; an empty list or a lost source ends the
 * routine.
 */
#include "audio/RandomAudioLooper.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(RandomAudioLooper) {
  t.field("audioSource", &RandomAudioLooper::audioSource)
      .field("audioClips", &RandomAudioLooper::audioClips, "clip names, picked uniformly")
      .field("delayBetweenClips", &RandomAudioLooper::delayBetweenClips, "pause after each clip [s, >= 0]")
      .routine("PlayRandomClips", &RandomAudioLooper::PlayRandomClips);
}

void RandomAudioLooper::start() { startRoutine("PlayRandomClips", PlayRandomClips()); }

eng::Routine RandomAudioLooper::PlayRandomClips() {
  // Rounds are counted from when they were due, not from when the frame
  // came, so frame lengths do not add up into drift.
  double due = time().now();
  for (;;) {
    eng::AudioSource* src = audioSource.get();
    if (audioClips.empty() || !src) {
      eng::log::warning("Missing audio clips or audio source!");
      co_return;
    }
    int index = random().range(0, int(audioClips.size()));
    const eng::ClipRef& clip = audioClips[size_t(index)];
    double wait = delayBetweenClips;
    // An unset entry costs its round only the pause, and the loop goes on.
    if (!clip) {
      eng::log::warning("RandomAudioLooper on '{}': audioClips[{}] is not set", object().name(), index);
    } else {
      src->clip = clip;
      src->Play();
      wait += clip->length();
    }
    // With due at 10, a 3 s clip and a 2 s pause, the next round is due at 15; if its frame comes
    // at 15.02, the following wait is 0.02 s shorter.
    due += wait;
    co_await eng::waitSeconds(due - time().now());
  }
}

}  // namespace game
