#include "player/CameraControl.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/SmoothMouseLook.h"
#include "weapons/CamAndWeapAnims.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(CameraControl) {
  t.field("playerObj", &CameraControl::playerObj, "the player's root (tag \"Player\")")
      .field("weaponObj", &CameraControl::weaponObj, "the weapon root")
      .field("allowThirdPerson", &CameraControl::allowThirdPerson)
      .field("thirdPersonActive", &CameraControl::thirdPersonActive)
      .field("zoomDistance", &CameraControl::zoomDistance, "third-person distance [m, > 0]")
      .field("tpHeight", &CameraControl::tpHeight, "third-person pivot above the eye [m]")
      .field("tpSide", &CameraControl::tpSide, "shoulder offset [m]")
      .field("tpCameraRadius", &CameraControl::tpCameraRadius, "room kept to walls [m]")
      .field("tpCollisionMask", &CameraControl::tpCollisionMask, "layers the camera keeps out of")
      .field("lerpSpeedAmt", &CameraControl::lerpSpeedAmt, "third-person smoothing [1/s]")
      .op("ToggleThirdPerson", &CameraControl::ToggleThirdPerson)
      .executionOrder(50);  // its lateUpdate places the camera after the bob is known
}

void CameraControl::link() {
  if (!playerObj) playerObj = runtime().findWithTag("Player");
  if (auto* p = playerObj.get()) {
    if (!motor_) motor_ = p->getComponent<PlayerMotor>();
    if (!input_) input_ = p->getComponent<InputControl>();
    if (!fps_) fps_ = p->getComponent<FPSPlayer>();
  }
  if (!look_) look_ = object().getComponent<SmoothMouseLook>();
  if (!iron_) iron_ = object().getComponent<Ironsights>();
}

void CameraControl::awake() { link(); }
void CameraControl::start() { link(); }

bool CameraControl::thirdPersonView() const {
  if (!thirdPersonActive) return false;
  if (auto* f = fps_.get())
    if (auto* w = f->WeaponBehaviorComponent.get(); w && f->zoomed && w->fpZoomForTp) return false;
  return true;
}

void CameraControl::ToggleThirdPerson() {
  if (!allowThirdPerson && !thirdPersonActive) return;
  thirdPersonActive = !thirdPersonActive;
  tpPressTime = time().time();
  tpPlaced_ = false;
  // Until the camera has arrived at the other view a shot would leave from
  // somewhere the player cannot see.
  rotating = true;
  if (auto* body = PlayerCharacterComponent.get()) body->tpswitchTime = time().time();
}

void CameraControl::update() {
  link();
  if (auto* in = input_.get(); in && in->viewTogglePress && !(fps_ && fps_->paused)) ToggleThirdPerson();
}

void CameraControl::lateUpdate() {
  link();
  PlayerMotor* m = motor_.get();
  SmoothMouseLook* look = look_.get();
  if (!m || !look) return;
  Ironsights* iron = iron_.get();
  Quat view = look->viewRotation();
  float roll = -m->leanAmt * m->leanRoll + (iron ? iron->camBobRoll : 0);
  Quat rot = view * Quat::euler(0, 0, roll);
  Vec3 eye = m->eyePosition() + Vec3::up() * m->camOffsetY;
  if (iron) {
    eye += view * iron->camBobOffset;
    // Animation clips on the rig add their own offsets on top.
    if (auto* anims = iron->CamAndWeapAnimsComponent.get()) {
      eye += view * anims->camPosAnim;
      rot = rot * Quat::euler(anims->camAngleAnim);
    }
  }

  if (!thirdPersonView()) {
    object().setPositionAndRotation(eye, rot);
    tpPlaced_ = false;
    rotating = false;  // the first-person camera is at the eyes at once
    return;
  }
  // Behind the shoulder, pulled in where a wall is between the head and the
  // camera so the view never looks through geometry.
  Vec3 pivot = m->feetPosition() + Vec3::up() * (m->midPos + tpHeight);
  Vec3 wanted = pivot + view * Vec3{tpSide, 0, -zoomDistance};
  Vec3 toWanted = wanted - pivot;
  float dist = toWanted.magnitude();
  Vec3 placed = wanted;
  if (dist > 1e-4f) {
    RaycastHit hit;
    if (physics(*this).sphereCast(pivot, tpCameraRadius, toWanted / dist, hit, dist, tpCollisionMask,
                                  QueryTriggers::Ignore))
      placed = pivot + toWanted / dist * std::fmax(0.0f, hit.distance);
  }
  float dt = time().unscaledDeltaTime();
  // Snap inward at once (never inside a wall); ease outward.
  if (!tpPlaced_ || (placed - pivot).magnitude() < (tpPosition_ - pivot).magnitude()) tpPosition_ = placed;
  else tpPosition_ = Vec3::lerp(tpPosition_, placed, mathf::clamp01(lerpSpeedAmt * dt));
  tpPlaced_ = true;
  object().setPositionAndRotation(tpPosition_, view);
  // The swing out ends once the camera is nearly in place (or after half a
  // second, should something keep it from settling).
  if (rotating && ((placed - tpPosition_).magnitude() < 0.1f || time().time() > tpPressTime + 0.5f)) rotating = false;
}

}  // namespace game
