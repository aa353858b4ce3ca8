/*
 * Turns a quality level into concrete shadow map sizes and limits, then answers per light whether
 * it casts and whether its edges are soft. A disabled level returns the defaults, with nothing
 * enabled.
 */
#include "platform/render/ShadowSettings.h"

#include <algorithm>

namespace eng {

ShadowSettings shadowSettingsFor(const QualityLevel& level) {
  ShadowSettings s;
  if (level.shadows == ShadowQuality::Disable || level.shadowDistance <= 0 || level.shadowResolution <= 0) return s;
  s.enabled = true;
  // Powers of two in the range every GL ES 3.0 device takes.
  int r = 256;
  while (r < level.shadowResolution && r < 4096) r *= 2;
  // A level resolution of 1500 gives 2048 for the sun and 1024 for spots; 5000 stops at 4096.
  s.sunResolution = r;
  s.spotResolution = std::max(256, r / 2);
  s.distance = level.shadowDistance;
  s.allowSoft = level.shadows == ShadowQuality::All;
  s.maxSpotShadows = s.allowSoft ? 2 : 1;
  return s;
}

bool castsShadow(const ShadowSettings& s, LightShadows mode) { return s.enabled && mode != LightShadows::None; }
bool softShadow(const ShadowSettings& s, LightShadows mode) {
  return castsShadow(s, mode) && s.allowSoft && mode == LightShadows::Soft;
}

}  // namespace eng
