#pragma once
// How loud a source is heard: our own distance attenuation (OpenAL only
// pans), so the desktop sounds the way the audio model's settings read.
#include "platform/audio/AudioSource.h"

namespace eng::al {

// Gain of distance alone [0..1]:
//   logarithmic (and custom): 1 inside minDistance, then minDistance / d,
//     no further fall-off beyond maxDistance;
//   linear: 1 inside minDistance, falling straight to 0 at maxDistance.
float distanceGain(AudioRolloffMode mode, float distance, float minDistance, float maxDistance);

// The whole gain of one voice: volume × scale × distance gain blended by
// spatialBlend (0 = no distance effect); 0 when muted.
float voiceGain(const AudioSource& s, float volumeScale, float distance);

}  // namespace eng::al
