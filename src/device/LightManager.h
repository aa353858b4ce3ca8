#pragma once
// Drives many flickering and pulsing lights from one component, so a level
// full of lamps costs one component instead of one per lamp. The records are
// plain data held by value in the two lists.
#include <vector>

#include "platform/math/Color4.h"
#include "platform/render/Light.h"

namespace game {

struct DistortedLight {
  eng::Ref<eng::Light> light;  // may be empty: the record is skipped
  eng::Color4 distortColor = eng::Color4::white();
  eng::Color4 baseColor = eng::Color4::white();  // captured on the first frame
  float blinkFrequency = 1;                      // mean wait between toggles; the wait is 0.5..1.5 times it [s]
};

struct LerpedLight {
  eng::Ref<eng::Light> light;
  eng::Color4 distortColor = eng::Color4::white();
  eng::Color4 baseColor = eng::Color4::white();  // captured on the first frame
  float lerpSpeed = 1;                           // [fraction of the pulse per second]
};

class LightManager : public eng::SceneComponent {
 public:
  std::vector<DistortedLight> distortedLights;
  std::vector<LerpedLight> lerpedLights;

  void start() override;
  eng::Routine FlickerRecord(size_t index);
  eng::Routine PulseRecord(size_t index);
};

}  // namespace game
