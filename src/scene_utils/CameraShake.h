#pragma once
// Shakes its object (usually the camera) in its local x-y plane for a while,
// then puts it back. Overlapping shakes share one rest position: it is taken
// when the first shake starts and restored when the last one ends, so the
// object never stays displaced.
#include "platform/math/Vec3.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class CameraShake : public eng::SceneComponent {
 public:
  // The last one created.
  static eng::ClassInstance<CameraShake>& Instance() { return eng::classInstance<CameraShake>(); }

  void awake() override;
  void onDestroy() override;

  // Starts Shake(duration, magnitude).
  void StartShake(float duration, float magnitude);
  // duration [s]; magnitude: largest offset per axis [m].
  eng::Routine Shake(float duration, float magnitude);

  bool shaking() const { return running_ > 0; }
  eng::Vec3 restPosition() const { return rest_; }

 private:
  struct Running;
  eng::Vec3 rest_;
  int running_ = 0;
};

// CallShake(): a 1 s, 0.5 m shake on the registered CameraShake, if any.
class CallCameraShakeInstance : public eng::SceneComponent {
 public:
  void CallShake();
};

}  // namespace game
