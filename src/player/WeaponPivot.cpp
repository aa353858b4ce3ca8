/*
 * Swings the weapon by a decaying angle whenever the view turns. The start step finds the mouse
 * look on the main camera and reaches the player through the camera's control component. Each late
 * update then adds the turn's lag to the stored angles, limits them, eases them toward zero and
 * writes them as the local rotation.
 */
#include "player/WeaponPivot.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/SmoothMouseLook.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(WeaponPivot) {
  t.field("swayAmount", &WeaponPivot::swayAmount, "lag per degree turned [deg/deg]")
      .field("swayLimit", &WeaponPivot::swayLimit, "largest lag [deg]")
      .field("swayReturnSpeed", &WeaponPivot::swayReturnSpeed, "[1/s]")
      .executionOrder(45);
}

void WeaponPivot::start() {
  if (auto* cam = Camera::main(runtime())) {
    look_ = cam->object().getComponent<SmoothMouseLook>();
    if (auto* cc = cam->object().getComponent<CameraControl>(); cc && cc->playerObj)
      fps_ = cc->playerObj->getComponent<FPSPlayer>();
  }
}

void WeaponPivot::lateUpdate() {
  float dt = time().deltaTime();
  if (dt <= 0) return;
  SmoothMouseLook* look = look_.get();
  FPSPlayer* f = fps_.get();
  WeaponBehavior* w = f ? f->WeaponBehaviorComponent.get() : nullptr;
  // Without a weapon the factor is 1, so swayAmount applies unscaled; zooming uses the weapon's
  // zoomed amount cut to 0.3.
  float amount = swayAmount * (w ? (f->zoomed ? w->swayAmountZoomed * 0.3f : w->swayAmountUnzoomed) : 1);
  deadzoneZooming = look && look->dzAiming && f && f->zoomed;
  Vec3 lag;
  if (look) lag = Vec3{look->verticalDelta * amount, -look->horizontalDelta * amount, look->horizontalDelta * amount * 0.5f};
  Vec3 target = animOffsetTarg + lag;
  target.x = mathf::clamp(target.x, -swayLimit, swayLimit);
  target.y = mathf::clamp(target.y, -swayLimit, swayLimit);
  target.z = mathf::clamp(target.z, -swayLimit, swayLimit);
  // At speed 8 and a 0.02 s frame, 16% of the angle decays, so 3 degrees becomes 2.52.
  animOffsetTarg = Vec3::lerp(target, Vec3::zero(), mathf::clamp01(swayReturnSpeed * dt));
  object().setLocalRotation(Quat::euler(animOffsetTarg));
}

}  // namespace game
