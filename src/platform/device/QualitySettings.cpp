/*
 * Fills the quality table and guards changes to the display settings. Each setter checks its value
 * before storing it, so a refused one leaves the old setting in force. The game's level and the
 * player's are stored apart, so setting one does not lose the other.
 */
#include "platform/device/QualitySettings.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace eng {

// Levels are addressed by position, so reordering rows changes what a level number means.
// current() does not check its index, and the starting level is 6, so at least seven rows are
// needed.
QualitySettings::QualitySettings(Runtime&) {
  using S = ShadowQuality;
  // name, pixel lights, shadows, shadow distance, MSAA, mip limit, LOD bias, soft particles, shadow map size,
  // normal maps (on unless said)
  levels_ = {
      {"Very Low", 0, S::Disable, 0, 0, 2, 0.3f, false, 256, false}, {"Low", 0, S::Disable, 15, 0, 1, 0.4f, false, 512},
      {"Medium", 1, S::HardOnly, 20, 0, 1, 0.7f, false, 512},   {"High", 2, S::HardOnly, 30, 0, 0, 1.0f, false, 1024},
      {"Very High", 3, S::All, 40, 2, 0, 1.5f, true, 2048},     {"Ultra", 4, S::All, 60, 4, 0, 2.0f, true, 4096},
      {"SD", 1, S::HardOnly, 25, 0, 1, 0.8f, false, 1024},      {"HIGH", 2, S::All, 40, 2, 0, 1.2f, false, 2048},
      {"VERY HIGH", 4, S::All, 60, 4, 0, 2.0f, true, 4096},
  };
}

bool QualitySettings::setQualityLevel(int level) {
  if (level < 0 || level >= levelCount()) {
    log::error("Quality level {} is out of range (0..{}); keeping level {} \"{}\"", level, levelCount() - 1, level_,
               current().name);
    return false;
  }
  level_ = level;
  ++levelChanges_;
  return true;
}

bool QualitySettings::setPlayerQualityLevel(int level) {
  if (level < -1 || level >= levelCount()) {
    log::error("Quality level {} is out of range (-1..{}); keeping the player's choice {}", level, levelCount() - 1,
               playerLevel_);
    return false;
  }
  playerLevel_ = level;
  return true;
}

bool QualitySettings::setResolutionScalingFixedDpiFactor(float factor) {
  // NaN compares false with both bounds, so only the finite test stops it.
  if (!std::isfinite(factor) || factor <= 0 || factor > 10) {
    log::error("Fixed-DPI factor {} is out of range (0..10]; keeping {}", factor, dpiFactor_);
    return false;
  }
  dpiFactor_ = factor;
  return true;
}

float QualitySettings::renderScale(float screenDpi) const {
  // The negated comparison catches NaN as well as zero and negative densities.
  if (!(screenDpi > 0)) return 1;
  // With the default target and factor, 440 dpi gives 326 / 440, about 0.74; at 160 dpi the ratio
  // is above 2 and is cut to 1.
  return std::clamp(fixedDpiTarget * dpiFactor_ / screenDpi, 0.01f, 1.0f);
}

bool QualitySettings::setTargetFrameRate(int fps) {
  if (fps != -1 && (fps < 1 || fps > 1000)) {
    log::error("Target frame rate {} is out of range (-1 or 1..1000); keeping {}", fps, targetFrameRate_);
    return false;
  }
  targetFrameRate_ = fps;
  return true;
}

bool QualitySettings::setVSyncCount(int count) {
  if (count < 0 || count > 4) {
    log::error("Vertical-sync count {} is out of range (0..4); keeping {}", count, vSyncCount_);
    return false;
  }
  vSyncCount_ = count;
  return true;
}

}  // namespace eng
