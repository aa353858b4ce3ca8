/*
 * Gathers mouse and stick input into target angles, moves the view angles to them at once or
 * eased, and turns the player's body by the yaw. Recoil is kept apart from these angles and joined
 * to them only in viewRotation, so it fades without changing where the player aims. inputX and
 * targetX_ must be shifted together wherever the yaw jumps, or easing would swing the view back.
 */
#include "player/SmoothMouseLook.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/GameSettings.h"
#include "player/InputControl.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(SmoothMouseLook) {
  t.field("sensitivity", &SmoothMouseLook::sensitivity, "mouse factor [> 0]")
      .field("stickSensitivity", &SmoothMouseLook::stickSensitivity, "stick turn rate [deg/s]")
      .field("padSensitivity", &SmoothMouseLook::padSensitivity, "player's factor on the stick rate [> 0]")
      .field("smoothLook", &SmoothMouseLook::smoothLook, "ease the view towards the input")
      .field("smoothSpeed", &SmoothMouseLook::smoothSpeed, "easing rate [1/s, > 0]")
      .field("minimumY", &SmoothMouseLook::minimumY, "lowest pitch [deg]")
      .field("maximumY", &SmoothMouseLook::maximumY, "highest pitch [deg]")
      .field("recoilRecoverySpeed", &SmoothMouseLook::recoilRecoverySpeed, "recoil return rate [1/s]")
      .field("invertY", &SmoothMouseLook::invertY)
      .field("playerObj", &SmoothMouseLook::playerObj, "the body the yaw turns")
      .executionOrder(-50);  // after the input, before the motor
}

// With inputY 80, recoilY 10 and the default limits, the sum of 90 is cut to 85 and passed on as
// -85.
Quat SmoothMouseLook::viewRotation() const {
  // Euler x positive pitches the view down, so the pitch goes in negated.
  // The kick rides on the pitch, and the sum keeps to the limits: a string
  // of shots never tips the view over the top.
  return Quat::euler(-mathf::clamp(inputY + recoilY, minimumY, maximumY), inputX + recoilX, 0);
}

// Setting the targets as well stops easing from pulling back to the old view, and the zeroed
// deltas keep the jump from looking like a turn. The body follows at the next update.
void SmoothMouseLook::SetView(float yaw, float pitch) {
  inputX = targetX_ = yaw;
  inputY = targetY_ = mathf::clamp(pitch, minimumY, maximumY);
  horizontalDelta = verticalDelta = 0;
}

void SmoothMouseLook::Turn(float degrees) {
  if (!std::isfinite(degrees)) return;
  // Both angles move by the same amount, so easing in progress carries on. The turn stays out of
  // horizontalDelta, since update takes its starting yaw afterwards.
  inputX += degrees;
  targetX_ += degrees;
  if (auto* p = playerObj.get()) p->setRotation(Quat::euler(0, inputX, 0));
}

// Called again from update until both the body and its InputControl are found, so they may appear
// after start.
void SmoothMouseLook::link() {
  if (linked_) return;
  if (!playerObj) {
    if (auto* cam = object().getComponent<CameraControl>()) playerObj = cam->playerObj;
    if (!playerObj)
      if (auto* cam = Camera::main(runtime()))
        if (auto* cc = cam->object().getComponent<CameraControl>()) playerObj = cc->playerObj;
  }
  if (!InputComponent && playerObj) InputComponent = playerObj->getComponent<InputControl>();
  linked_ = playerObj && InputComponent;
}

void SmoothMouseLook::start() {
  link();
  if (auto* settings = runtime().findModule<GameSettings>()) settings->applyTo(*this);
  if (playerObj) {
    float yaw = playerObj->eulerAngles().y;
    // Brings the yaw into -180..180: a body at 270 starts the view at -90.
    SetView(yaw > 180 ? yaw - 360 : yaw, 0);
  }
}

void SmoothMouseLook::update() {
  link();
  float dt = time().deltaTime();
  float lastX = inputX, lastY = inputY;
  // Worked out afresh from the base value each frame, so the zoom factor never builds up.
  sensitivityAmt = sensitivity;
  if (playerObj)
    if (auto* p = playerObj->getComponent<FPSPlayer>())
      if (auto* w = p->WeaponBehaviorComponent.get(); w && p->zoomed && w->canZoom && !w->zoomIsBlock)
        sensitivityAmt = sensitivity * w->zoomSensitivity;

  if (auto* in = InputComponent.get(); in && dt > 0) {
    float ySign = invertY ? -1.0f : 1.0f;
    // The stick gives a rate and is scaled by dt; the mouse value is added as an amount for the
    // frame. At full deflection and defaults, a 1/60 s frame turns about 2.7 degrees.
    targetX_ += (in->lookX + in->stickLookX * stickSensitivity * padSensitivity * dt) * sensitivityAmt;
    targetY_ += (in->lookY + in->stickLookY * stickSensitivity * padSensitivity * dt) * sensitivityAmt * ySign;
  }
  // The target itself is clamped; otherwise movement past the limit would pile up and have to be
  // undone before the view came back.
  targetY_ = mathf::clamp(targetY_, minimumY, maximumY);
  if (smoothLook && smoothSpeed > 0 && dt > 0) {
    inputX = mathf::lerpTowards(inputX, targetX_, smoothSpeed, dt);
    inputY = mathf::lerpTowards(inputY, targetY_, smoothSpeed, dt);
  } else if (dt > 0) {
    inputX = targetX_;
    inputY = targetY_;
  }
  // Keep the yaw small so float precision never drifts over a long level.
  if (inputX > 360 || inputX < -360) {
    // The last yaw is shifted too, so the delta survives: 358 to 365 becomes -2 to 5, still 7
    // degrees.
    float wrap = inputX > 0 ? -360.0f : 360.0f;
    inputX += wrap;
    targetX_ += wrap;
    lastX += wrap;
  }
  horizontalDelta = inputX - lastX;
  verticalDelta = inputY - lastY;

  if (dt > 0) {
    recoilX = mathf::lerpTowards(recoilX, 0, recoilRecoverySpeed, dt);
    recoilY = mathf::lerpTowards(recoilY, 0, recoilRecoverySpeed, dt);
  }
  // Recoil past the limit would be eased out unseen, holding the view at
  // the limit after the shots stop.
  recoilY = mathf::clamp(recoilY, minimumY - inputY, maximumY - inputY);
  // The body gets the yaw without recoilX, so kicks move the view but not the direction the player
  // faces.
  if (auto* p = playerObj.get()) p->setRotation(Quat::euler(0, inputX, 0));
}

}  // namespace game
