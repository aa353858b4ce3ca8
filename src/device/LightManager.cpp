#include "device/LightManager.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Reflection.h"

namespace game {

// The lists hold plain records, which scene files cannot express yet: they
// are filled from code (a level's setup component or a test).
ENG_COMPONENT(LightManager) {}

void LightManager::start() {
  for (size_t i = 0; i < distortedLights.size(); ++i) {
    DistortedLight& d = distortedLights[i];
    if (!d.light) continue;
    d.baseColor = d.light->color;
    startRoutine("FlickerRecord", FlickerRecord(i));
  }
  for (size_t i = 0; i < lerpedLights.size(); ++i) {
    LerpedLight& l = lerpedLights[i];
    if (!l.light) continue;
    l.baseColor = l.light->color;
    startRoutine("PulseRecord", PulseRecord(i));
  }
}

// Records are looked up by index on every wake: the list may have grown
// (and moved in memory) since the routine started.
eng::Routine LightManager::FlickerRecord(size_t index) {
  while (index < distortedLights.size()) {
    float f = distortedLights[index].blinkFrequency;
    co_await eng::waitSeconds(random().range(0.5f * f, 1.5f * f));
    if (index >= distortedLights.size()) co_return;
    DistortedLight& d = distortedLights[index];
    if (eng::Light* light = d.light.get()) light->color = light->color == d.baseColor ? d.distortColor : d.baseColor;
  }
}

eng::Routine LightManager::PulseRecord(size_t index) {
  float t = 0;
  bool rising = true;
  while (index < lerpedLights.size()) {
    LerpedLight& l = lerpedLights[index];
    if (eng::Light* light = l.light.get()) {
      float step = time().deltaTime() * l.lerpSpeed;
      t += rising ? step : -step;
      light->color = l.baseColor + (l.distortColor - l.baseColor) * eng::mathf::clamp01(t);
      if (t >= 1 || t <= 0) rising = t <= 0;
    }
    co_await eng::nextFrame();
  }
}

}  // namespace game
