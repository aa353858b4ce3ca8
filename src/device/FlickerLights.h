#pragma once
// Lights that flicker between their own colour and a flicker colour at
// random intervals (distortedLightOptimized and its twin
// HE_H_distortedLightOptimized, which some scenes use), and lights that
// pulse smoothly between two colours (lerpedLightOptimized). Each drives the
// light on its own object.
#include "platform/math/Color4.h"
#include "platform/render/Light.h"

namespace game {

class FlickerLight : public eng::SceneComponent {
 public:
  eng::Color4 distortColor = eng::Color4::white();  // the flicker colour
  eng::Color4 baseColor = eng::Color4::white();     // the normal colour; the light's own on the first frame
  float blinkFrequency = 1;                         // upper bound of the random wait between toggles [s, >= 0]

  void start() override;
  eng::Routine Flicker();

  template <class T>
  static void describeFlicker(eng::TypeBuilder<T>& t) {
    t.field("distortColor", static_cast<eng::Color4 T::*>(&T::distortColor), "the flicker colour")
        .field("baseColor", static_cast<eng::Color4 T::*>(&T::baseColor), "the normal colour (the light's own)")
        .field("blinkFrequency", static_cast<float T::*>(&T::blinkFrequency),
               "upper bound of the random wait between toggles [s, >= 0]")
        .routine("Flicker", static_cast<eng::Routine (T::*)()>(&T::Flicker));
  }

 private:
  eng::Ref<eng::Light> myLight;
};

class distortedLightOptimized : public FlickerLight {};
class HE_H_distortedLightOptimized : public FlickerLight {};

class lerpedLightOptimized : public eng::SceneComponent {
 public:
  eng::Color4 distortColor = eng::Color4::white();  // colour at the top of the pulse
  eng::Color4 baseColor = eng::Color4::white();     // colour at the bottom; the light's own on the first frame
  float blinkFrequency = 1;                         // pulse speed [fraction of the pulse per second]
  float lerper = 0;                                 // position in the pulse [0..1]
  int direction = 1;                                // +1 rising, -1 falling

  void start() override;
  eng::Routine Pulse();

 private:
  eng::Ref<eng::Light> myLight;
};

}  // namespace game
