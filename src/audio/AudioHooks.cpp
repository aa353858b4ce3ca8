/*
 * Sends a sound request down the first route that applies: the installed hook, the caller's own
 * active source, or a temporary source.
 */
#include "audio/AudioHooks.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/Runtime.h"

namespace game {

void playSound(eng::Runtime& runtime, const SoundPlay& sound) {
  if (sound.clip.empty()) return;
  // The hook comes before the clip lookup, so it also receives names that match no clip.
  if (auto* hooks = runtime.service<AudioHooks>()) {
    hooks->play(sound);
    return;
  }
  eng::ClipRef clip = eng::clips::get(sound.clip);
  if (!clip) return;
  if (sound.via && sound.via->isActiveAndEnabled()) {
    sound.via->PlayOneShot(clip, sound.volume);
    return;
  }
  // No hook installed: a short-lived source at the spot, gone when the clip is.
  eng::SceneObject* o = runtime.createObject("One Shot Audio (" + sound.clip + ")");
  o->setPosition(sound.position);
  auto* src = o->addComponent<eng::AudioSource>();
  src->playOnAwake = false;
  src->volume = sound.volume;
  src->spatialBlend = sound.spatialBlend;
  src->pitch = sound.pitch;
  src->minDistance = sound.minDistance;
  // Keeps the maximum above the minimum: 5 and 5 give 6.
  src->maxDistance = sound.maxDistance > sound.minDistance ? sound.maxDistance : sound.minDistance + 1;
  src->PlayOneShot(clip, 1);
  // A 2 s clip at pitch 0.5 lives 4.1 s; the floor prevents a division by zero.
  float pitch = sound.pitch > 0.05f ? sound.pitch : 0.05f;
  runtime.destroy(o, float(clip->length() / pitch) + 0.1f);
}

}  // namespace game
