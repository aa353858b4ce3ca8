/*
 * Base helpers for components that read the device's memory, show it on a canvas and change
 * quality settings. The canvas and text are optional, so a scene without them still gets the
 * settings. Both setters check their value first and leave the current setting in force when it is
 * out of range.
 */
#include "device/DeviceReport.h"

#include "platform/core/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/QualitySettings.h"
#include "platform/scene/Runtime.h"

namespace game {

int DeviceReport::memoryMB() { return eng::DeviceInfo::of(runtime()).systemMemoryMB; }

int DeviceReport::shaderLevel() { return eng::DeviceInfo::of(runtime()).graphicsShaderLevel; }

void DeviceReport::showCanvas(bool shown) {
  auto* c = CanvasObject.get();
  if (!c) return;
  // Hiding our own object (or a parent) would end the routine that shows the
  // report again: nothing would ever be applied.
  if (!shown && (c == &object() || object().isChildOf(c))) {
    eng::log::warning("{} on \"{}\": CanvasObject \"{}\" holds this component; it is not hidden", typeName(),
                      object().name(), c->name());
    return;
  }
  c->setActive(shown);
}

void DeviceReport::report(std::string_view text) {
  if (auto* t = restext.get()) t->text = std::to_string(memoryMB()) + std::string(text);
}

bool DeviceReport::setQualityLevel(int level, const char* field) {
  auto& q = eng::QualitySettings::of(runtime());
  // Levels are indices, so with 9 levels 0 to 8 pass and 9 is refused.
  if (level < 0 || level >= q.levelCount()) {
    eng::log::error("{} on \"{}\": {} = {} is not a quality level (0..{}); the level stays {}", typeName(),
                    object().name(), field, level, q.levelCount() - 1, q.qualityLevel());
    return false;
  }
  return q.setQualityLevel(level);
}

void DeviceReport::setFixedDpiFactor(float factor, const char* field) {
  auto& q = eng::QualitySettings::of(runtime());
  // Written as a negated range so that NaN, which fails every comparison, is refused as well. 10
  // passes, 0 does not.
  if (!(factor > 0 && factor <= 10)) {
    eng::log::error("{} on \"{}\": {} = {} is not a fixed-DPI factor (0..10]; the factor stays {}", typeName(),
                    object().name(), field, factor, q.resolutionScalingFixedDpiFactor());
    return;
  }
  q.setResolutionScalingFixedDpiFactor(factor);
}

}  // namespace game
