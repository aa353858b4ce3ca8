#include "player/Ironsights.h"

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
      .field("bobSpeed", &Ironsights::bobSpeed, "bob cycles per metre walked [1/m]")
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

  // Head bob: a step cycle that advances with the distance walked; less
  // crouched and zoomed, none in the air, in water or on a ladder.
  float speed = m ? Vec3{m->velocity.x, 0, m->velocity.z}.magnitude() : 0;
  bool bobbing = m && m->grounded && m->moving && !m->swimming && !m->climbing;
  float stanceScale = m ? (m->prone ? 0.4f : (m->crouched ? 0.6f : (m->sprintActive ? 1.4f : 1.0f))) : 1;
  if (zoomed) stanceScale *= 0.25f;
  float target = bobbing ? stanceScale : 0;
  if (bobbing) bobPhase += speed * bobSpeed * dt * mathf::kPi;
  float s = std::sin(bobPhase);
  Vec3 wantedBob{std::cos(bobPhase * 0.5f) * bobAmount * 0.5f * target, -std::fabs(s) * bobAmount * target, 0};
  camBobOffset = Vec3::lerp(camBobOffset, wantedBob, mathf::clamp01(12 * dt));
  camBobRoll = mathf::lerpTowards(camBobRoll, std::cos(bobPhase * 0.5f) * bobRoll * target, 12, dt);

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
  Vec3 weaponBob{std::cos(bobPhase * 0.5f) * weaponBobAmount * target, -std::fabs(s) * weaponBobAmount * target, 0};
  float breathe = std::sin(float(time().now()) * 1.3f) * idleSwayAmount * (w ? w->idleSwayAmt : 1);
  weaponRoot->setLocalPosition(weaponBase_ + weaponPose_ + weaponBob + Vec3{0, breathe, 0});
}

}  // namespace game
