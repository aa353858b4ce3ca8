#pragma once
// What the renderer's shadows cost and show at a quality level: whether
// there are any, the size of the sun's and the spot lights' maps, how far
// from the eye the sun's map reaches, how many spot lights may cast, and
// whether edges are filtered (soft) or hard.
//
// "Disable" levels draw no shadows at all; "HardOnly" levels draw every
// shadow hard, even of a light asking for soft ones, and give one spot
// light a map; "All" levels filter soft lights' edges and give two spots a
// map. A level whose shadow distance is 0 draws none either.
#include "platform/device/QualitySettings.h"
#include "platform/render/Light.h"

namespace eng {

struct ShadowSettings {
  bool enabled = false;
  int sunResolution = 0;   // [texels across]
  int spotResolution = 0;  // [texels across]
  float distance = 0;      // the sun's map covers the view up to here [m]
  int maxSpotShadows = 0;
  bool allowSoft = false;  // lights with soft shadows are filtered (else drawn hard)
};

ShadowSettings shadowSettingsFor(const QualityLevel& level);
// Whether a light of `mode` casts with these settings, and how.
bool castsShadow(const ShadowSettings& s, LightShadows mode);
bool softShadow(const ShadowSettings& s, LightShadows mode);

}  // namespace eng
