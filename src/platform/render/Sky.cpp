/*
 * Publishes the sky's colours, ambient light and fog to reflection, and finds the sky in force.
 */
#include "platform/render/Sky.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(Sky) {
  t.field("zenithColor", &Sky::zenithColor, "straight up")
      .field("horizonColor", &Sky::horizonColor, "at the horizon; also the fog's colour")
      .field("groundColor", &Sky::groundColor, "below the horizon")
      .field("sunSize", &Sky::sunSize, "radius of the sun's disc [deg, >= 0]")
      .field("ambientIntensity", &Sky::ambientIntensity, "the sky's light on surfaces [>= 0]")
      .field("fog", &Sky::fog)
      .field("fogStart", &Sky::fogStart, "[m, >= 0]")
      .field("fogEnd", &Sky::fogEnd, "[m, > fogStart]");
}

Sky* Sky::find(Runtime& rt) {
  // Disabled or inactive skies are passed over, so with several the first active one in the
  // runtime's order wins; null leaves the caller to use defaults.
  for (Sky* s : rt.findObjectsOfType<Sky>())
    if (s->isActiveAndEnabled()) return s;
  return nullptr;
}

}  // namespace eng
