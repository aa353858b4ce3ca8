/*
 * Publishes the light's designer fields to reflection, with help texts and the ranges of its
 * numbers.
 */
#include "platform/render/Light.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/WorldLimits.h"

namespace eng {

ENG_COMPONENT(Light) {
  // The enum fields convert through EnumByName: type reads "spot" or the index 2, and is written
  // back as the name.
  t.field("type", &Light::type, "directional, point or spot")
      .field("color", &Light::color)
      .field("intensity", &Light::intensity, "brightness [0..1e6]").range(0, 1e6)
      .field("range", &Light::range, "point and spot reach [m, 0..200000]").range(0, kMaxWorldSize)
      .field("spotAngle", &Light::spotAngle, "spot cone, full angle [deg, 1..179]").range(1, 179)
      .field("renderMode", &Light::renderMode, "auto, forcePixel or forceVertex")
      .field("shadows", &Light::shadows, "none, hard or soft")
      .field("shadowStrength", &Light::shadowStrength, "[0..1]").range(0, 1);
}

}  // namespace eng
