#pragma once
// Quality and display settings of one runtime: the quality table and its
// current level, the fixed-DPI resolution scale, the target frame rate and
// the vertical-sync count. The renderer and the frame loop read them; the
// device-tier components of the game set them.
//
// The table has nine levels. The game's scenes rely on two of them: 6, the
// standard tier ("SD"), and 7, the high tier ("HIGH"); 8 is above it.
// Bad values are logged and refused: the old setting stays.
#include <string>
#include <vector>

#include "platform/scene/Runtime.h"

namespace eng {

enum class ShadowQuality { Disable, HardOnly, All };

struct QualityLevel {
  std::string name;
  int pixelLightCount = 1;  // per-pixel lights per object; more are lit per vertex
  ShadowQuality shadows = ShadowQuality::HardOnly;
  float shadowDistance = 40;   // [m]
  int antiAliasing = 0;        // MSAA samples: 0, 2, 4 or 8
  int textureMipmapLimit = 0;  // 0 full resolution, 1 half, 2 quarter
  float lodBias = 1;           // > 1 keeps detailed models further away
  bool softParticles = false;
  int shadowResolution = 1024;  // texels across the sun's shadow map [256..4096]; spot maps get half
  bool normalMaps = true;       // false: surfaces keep their textures but lose their relief
};

class QualitySettings : public RuntimeModule {
 public:
  explicit QualitySettings(Runtime& runtime);
  // The runtime's settings (made on first use).
  static QualitySettings& of(Runtime& runtime) { return runtime.module<QualitySettings>(); }

  const std::vector<QualityLevel>& levels() const { return levels_; }
  int levelCount() const { return int(levels_.size()); }
  // The level in force: the player's choice when there is one, else the
  // one the game set (by device tier).
  int qualityLevel() const { return playerLevel_ >= 0 ? playerLevel_ : level_; }
  const QualityLevel& current() const { return levels_[size_t(qualityLevel())]; }
  // Out of range: logged, refused (false). Under a player's choice the
  // level is remembered and takes over when the choice is cleared.
  bool setQualityLevel(int level);
  // The player's own choice from the settings; -1 clears it.
  bool setPlayerQualityLevel(int level);
  int playerQualityLevel() const { return playerLevel_; }

  // Fixed-DPI resolution scaling: the frame is drawn at
  // fixedDpiTarget × factor dots per inch (never above the screen's own).
  float resolutionScalingFixedDpiFactor() const { return dpiFactor_; }
  bool setResolutionScalingFixedDpiFactor(float factor);  // (0, 10]
  float fixedDpiTarget = 326;                             // [dots per inch]
  // Drawn size / screen size, in (0, 1], for a screen of `screenDpi`.
  float renderScale(float screenDpi) const;

  // Frames per second the loop aims at; -1 for the platform's own pace.
  int targetFrameRate() const { return targetFrameRate_; }
  bool setTargetFrameRate(int fps);  // -1 or 1..1000
  // 0: no vertical sync; N: present every Nth vertical blank (1..4).
  int vSyncCount() const { return vSyncCount_; }
  bool setVSyncCount(int count);

  // Counts accepted level changes (the same level set again counts too).
  int levelChanges() const { return levelChanges_; }

 private:
  std::vector<QualityLevel> levels_;
  int level_ = 6;
  int playerLevel_ = -1;
  float dpiFactor_ = 1;
  int targetFrameRate_ = -1;
  int vSyncCount_ = 1;
  int levelChanges_ = 0;
};

}  // namespace eng
