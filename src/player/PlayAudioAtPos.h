#pragma once
// One-shot sounds at a world position (deaths, pickups, impacts), for
// objects that may be gone before the sound ends.
#include <string>

#include "platform/math/Vec3.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class PlayAudioAtPos : public eng::SceneComponent {
 public:
  // Plays `clip` at `position` through the runtime's audio hook.
  static void PlayClipAt(eng::Runtime& runtime, const std::string& clip, eng::Vec3 position, float volume,
                         float spatialBlend, float pitch, float minDistance, float maxDistance);
  // The same from this component's runtime.
  void PlayClipAtPos(const std::string& clip, eng::Vec3 position, float volume, float spatialBlend, float pitch,
                     float minDistance, float maxDistance);
};

}  // namespace game
