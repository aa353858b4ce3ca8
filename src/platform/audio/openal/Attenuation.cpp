/*
 * Turns an audio source's settings and its distance into one linear gain; voiceGain mixes
 * distanceGain in by spatialBlend.
 */
#include "platform/audio/openal/Attenuation.h"

#include <algorithm>

namespace eng::al {

float distanceGain(AudioRolloffMode mode, float d, float minD, float maxD) {
  minD = std::max(minD, 1e-3f);
  maxD = std::max(maxD, minD);
  if (d <= minD) return 1;
  if (mode == AudioRolloffMode::Linear) {
    if (d >= maxD || maxD <= minD) return 0;
    return 1 - (d - minD) / (maxD - minD);
  }
  // With minD 2 and maxD 10, d 4 gives 0.5, and any d past 10 stays at 0.2.
  return minD / std::min(d, maxD);
}

float voiceGain(const AudioSource& s, float volumeScale, float distance) {
  if (s.mute) return 0;
  float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  float g = distanceGain(s.rolloffMode, distance, s.minDistance, s.maxDistance);
  float v = std::clamp(s.volume, 0.0f, 1.0f) * std::max(volumeScale, 0.0f);
  return v * (1 - blend + blend * g);
}

}  // namespace eng::al
