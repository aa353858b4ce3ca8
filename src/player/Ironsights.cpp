#include "player/Ironsights.h"

#include "player/GameSettings.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/PlayerMotor.h"
#include "weapons/CamAndWeapAnims.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(Ironsights) {
  t.field("defaultFov", &Ironsights::defaultFov, "unzoomed field of view [deg]")
      .field("zoomSpeed", &Ironsights::zoomSpeed, "field of view change rate [1/s]")
      .field("bobAmount", &Ironsights::bobAmount, "head bob height [m]")
      .field("bobRoll", &Ironsights::bobRoll, "head bob roll [deg]")
      .field("weaponBobAmount", &Ironsights::weaponBobAmount, "weapon bob [m]")
      .field("swaySpeed", &Ironsights::swaySpeed, "weapon pose change rate [1/s]")
      .field("idleSwayAmount", &Ironsights::idleSwayAmount, "idle weapon breathing [m]")
      .field("weapAngleBobAmt", &Ironsights::weapAngleBobAmt)
      .field("CamAndWeapAnimsComponent", &Ironsights::CamAndWeapAnimsComponent)
      .executionOrder(40);
}

void Ironsights::link() {
  if (!cam_) cam_ = object().getComponent<CameraControl>();
  if (auto* c = cam_.get(); c && c->playerObj) {
    if (!fps_) fps_ = c->playerObj->getComponent<FPSPlayer>();
    if (!motor_) motor_ = c->playerObj->getComponent<PlayerMotor>();
  }
  if (!CamAndWeapAnimsComponent) CamAndWeapAnimsComponent = object().getComponentInChildren<CamAndWeapAnims>(true);
}

void Ironsights::start() {
  link();
  if (auto* settings = runtime().findModule<GameSettings>()) settings->applyTo(*this);
  if (auto* c = cam_.get(); c && c->weaponObj) {
    weaponBase_ = c->weaponObj->localPosition();
    baseKnown_ = true;
  }
}

void Ironsights::lateUpdate() {
  link();
  float dt = time().deltaTime();
  if (dt <= 0) return;
  PlayerMotor* m = motor_.get();
  FPSPlayer* f = fps_.get();
  WeaponBehavior* w = f ? f->WeaponBehaviorComponent.get() : nullptr;
  bool zoomed = f && f->zoomed && w && w->canZoom && !w->zoomIsBlock;

  // Field of view.
  if (auto* camera = object().getComponent<Camera>()) {
    bool tp = cam_ && cam_->thirdPersonView();
    float fov = defaultFov;
    if (zoomed) fov = (tp && w->zoomFOVTp > 0) ? w->zoomFOVTp : w->zoomFOV;
    camera->fieldOfView = mathf::lerpTowards(camera->fieldOfView, fov, zoomSpeed, dt);
  }

  // Head bob on the motor's step rhythm: the head is lowest as each foot
  // lands (once per step, at multiples of pi) and sways to one side and
  // back over two steps. Only its size eases in and out, so the rhythm is
  // never smoothed into a steady offset. Less crouched and zoomed, none in
  // the air, in water or on a ladder.
  bool bobbing = m && m->grounded && m->moving && !m->swimming && !m->climbing;
  float stanceScale = m ? (m->prone ? 0.4f : (m->crouched ? 0.6f : (m->sprintActive ? 1.4f : 1.0f))) : 1;
  if (zoomed) stanceScale *= 0.25f;
  float target = bobbing ? stanceScale : 0;
  bobAmp = mathf::lerpTowards(bobAmp, target, 8, dt);
  if (m) bobPhase = m->stepPhase;
  float vertical = std::cos(2 * bobPhase);  // -1 as a foot lands
  float sideways = std::sin(bobPhase);
  camBobOffset = Vec3{sideways * bobAmount * 0.5f * bobAmp, vertical * bobAmount * 0.5f * bobAmp, 0};
  camBobRoll = sideways * bobRoll * bobAmp;

  // Sideways sway follows the strafe input.
  side = mathf::lerpTowards(side, m ? m->inputX : 0, 6, dt);

  // Weapon pose: zoom offsets, sprint offsets, strafe shift, bob, lowering.
  auto* c = cam_.get();
  SceneObject* weaponRoot = c ? c->weaponObj.get() : nullptr;
  if (!weaponRoot) return;
  if (!baseKnown_) {
    weaponBase_ = weaponRoot->localPosition();
    baseKnown_ = true;
  }
  Vec3 pose;
  if (w) {
    pose = zoomed ? Vec3{w->zoomXPosition, w->zoomYPosition, w->zoomZPosition}
                  : Vec3{w->unzoomXPosition, w->unzoomYPosition, w->unzoomZPosition};
    if (m && m->sprintActive) pose += Vec3{w->sprintXPosition, w->sprintYPosition, w->sprintZPosition};
  }
  pose.x -= side * 0.01f;
  pose.y += climbMove * 0.25f;
  if (m && (m->hideWeapon || m->lowerGunForSwim)) pose.y -= 0.35f;
  weaponPose_ = Vec3::lerp(weaponPose_, pose, mathf::clamp01(swaySpeed * dt));
  Vec3 weaponBob{sideways * weaponBobAmount * bobAmp, vertical * weaponBobAmount * 0.5f * bobAmp, 0};
  float breathe = std::sin(float(time().now()) * 1.3f) * idleSwayAmount * (w ? w->idleSwayAmt : 1);
  weaponRoot->setLocalPosition(weaponBase_ + weaponPose_ + weaponBob + Vec3{0, breathe, 0});
}

}  // namespace game
