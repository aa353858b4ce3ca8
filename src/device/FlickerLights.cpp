/*
 * Drives the colour of the Light on the component's own object from a routine that runs until that
 * light is gone. start() finds the light and takes its present colour as baseColor before starting
 * the routine, so the routines can count on both. FlickerLight jumps between two colours after
 * random waits, while lerpedLightOptimized moves between them a little each frame.
 */
#include "device/FlickerLights.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(distortedLightOptimized) { FlickerLight::describeFlicker(t); }
ENG_COMPONENT(HE_H_distortedLightOptimized) { FlickerLight::describeFlicker(t); }

ENG_COMPONENT(lerpedLightOptimized) {
  t.field("distortColor", &lerpedLightOptimized::distortColor, "colour at the top of the pulse")
      .field("baseColor", &lerpedLightOptimized::baseColor, "colour at the bottom (the light's own)")
      .field("blinkFrequency", &lerpedLightOptimized::blinkFrequency, "pulse speed [fraction of the pulse per second]")
      .field("lerper", &lerpedLightOptimized::lerper, "position in the pulse [0..1]")
      .field("direction", &lerpedLightOptimized::direction, "+1 rising, -1 falling")
      .routine("Pulse", &lerpedLightOptimized::Pulse);
}

// ---- flicker ----------------------------------------------------------------

void FlickerLight::start() {
  myLight = object().getComponent<eng::Light>();
  if (!myLight) {
    eng::log::warning("{} on \"{}\": no Light on the object; nothing flickers", typeName(), object().name());
    return;
  }
  // Overwrites any baseColor set in the scene; the light's colour at this moment is what the
  // flicker returns to.
  baseColor = myLight->color;
  startRoutine("Flicker", Flicker());
}

eng::Routine FlickerLight::Flicker() {
  while (true) {
    co_await eng::waitSeconds(random().range(0.0f, blinkFrequency));
    // Looked up again after every wait, because the light may have been destroyed in the meantime.
    eng::Light* light = myLight.get();
    if (!light) {
      eng::log::warning("{} on \"{}\": its Light is gone; the flicker stops", typeName(), object().name());
      co_return;
    }
    // The light's current colour is the only state: any colour other than distortColor, even one
    // set by other code, turns into distortColor, and distortColor turns back into baseColor.
    light->color = light->color == distortColor ? baseColor : distortColor;
  }
}

// ---- pulse --------------------------------------------------------------------

void lerpedLightOptimized::start() {
  myLight = object().getComponent<eng::Light>();
  if (!myLight) {
    eng::log::warning("Nenhum componente Light encontrado no objeto!");
    setEnabled(false);
    return;
  }
  baseColor = myLight->color;
  startRoutine("Pulse", Pulse());
}

eng::Routine lerpedLightOptimized::Pulse() {
  while (true) {
    eng::Light* light = myLight.get();
    if (!light) {
      eng::log::warning("lerpedLightOptimized on \"{}\": its Light is gone; the pulse stops", object().name());
      co_return;
    }
    // At blinkFrequency 1 and 0.02 s per frame, lerper moves 0.02 a frame, so one rise takes about
    // 1 s and a full cycle 2 s. The clamp makes an overshoot land exactly on an end: 0.99 + 0.02
    // becomes 1, the direction turns to -1, and the next frame gives 0.98.
    lerper = eng::mathf::clamp01(lerper + blinkFrequency * float(direction) * time().deltaTime());
    light->color = baseColor + (distortColor - baseColor) * lerper;
    if (lerper >= 1)
      direction = -1;
    else if (lerper <= 0)
      direction = 1;
    co_await eng::nextFrame();
  }
}

}  // namespace game
