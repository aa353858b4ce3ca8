#include "scene_utils/CameraShake.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(CameraShake) { t.op("StartShake", &CameraShake::StartShake); }

ENG_COMPONENT(CallCameraShakeInstance) { t.op("CallShake", &CallCameraShakeInstance::CallShake); }

// Counts a shake as running for as long as its routine lives, however it
// ends (finished, stopped, or its object deactivated or destroyed; routines
// always end while their component is alive).
struct CameraShake::Running {
  CameraShake* shake;
  explicit Running(CameraShake* s) : shake(s) {
    if (shake->running_++ == 0) shake->rest_ = shake->object().localPosition();
  }
  ~Running() {
    if (--shake->running_ == 0) shake->object().setLocalPosition(shake->rest_);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

void CameraShake::awake() { Instance().registerLast(this); }
void CameraShake::onDestroy() { Instance().unregister(this); }

void CameraShake::StartShake(float duration, float magnitude) { startRoutine("Shake", Shake(duration, magnitude)); }

eng::Routine CameraShake::Shake(float duration, float magnitude) {
  Running running(this);
  float elapsed = 0;
  while (elapsed < duration) {
    float rx = random().range(-1.0f, 1.0f);
    float ry = random().range(-1.0f, 1.0f);
    object().setLocalPosition(rest_ + eng::Vec3{rx * magnitude, ry * magnitude, 0});
    elapsed += time().deltaTime();
    co_await eng::nextFrame();
  }
}

void CallCameraShakeInstance::CallShake() {
  if (auto* s = CameraShake::Instance().get()) s->StartShake(1, 0.5f);
}

}  // namespace game
