/*
 * Packs a clip name, a world position and the sound's settings into a SoundPlay and hands it to
 * playSound. The static form needs just a Runtime, so callers such as the pickups can use it
 * without owning this component; the member form supplies its own runtime.
 */
#include "player/PlayAudioAtPos.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/SceneComponent.h"
#include "audio/AudioHooks.h"

namespace game {

ENG_COMPONENT(PlayAudioAtPos) {}

void PlayAudioAtPos::PlayClipAt(eng::Runtime& runtime, const std::string& clip, eng::Vec3 position, float volume,
                                float spatialBlend, float pitch, float minDistance, float maxDistance) {
  SoundPlay s;
  s.clip = clip;
  s.position = position;
  s.volume = volume;
  s.spatialBlend = spatialBlend;
  s.pitch = pitch;
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  s.source = "atPosition";
  playSound(runtime, s);
}

void PlayAudioAtPos::PlayClipAtPos(const std::string& clip, eng::Vec3 position, float volume, float spatialBlend,
                                   float pitch, float minDistance, float maxDistance) {
  PlayClipAt(runtime(), clip, position, volume, spatialBlend, pitch, minDistance, maxDistance);
}

}  // namespace game
