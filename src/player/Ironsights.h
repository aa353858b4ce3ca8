#pragma once
// Zoom, bob and sway of the view and the weapon: the camera's field of view
// follows the zoom, the head bobs with the steps (scaled by stance), and
// the weapon root takes its pose offset, bob, strafe shift and idle sway.
// It also holds the rig-wide reload flag the weapons share.
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class CamAndWeapAnims;
class FPSPlayer;
class PlayerMotor;
class CameraControl;

class Ironsights : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  float defaultFov = 75;        // unzoomed field of view [deg]
  float zoomSpeed = 10;         // field of view change rate [1/s]
  float bobAmount = 0.05f;      // head bob height [m]
  float bobRoll = 0.6f;         // head bob roll [deg]
  float weaponBobAmount = 0.012f;  // weapon bob [m]
  float swaySpeed = 8;          // weapon pose change rate [1/s]
  float idleSwayAmount = 0.002f;   // idle breathing of the weapon [m]

  // ---- state shared with the weapons ---------------------------------------
  bool reloading = false;       // a reload is in progress on the rig
  float climbMove = 0;          // written by the weapon while climbing (lowers it)
  float side = 0;               // smoothed sideways sway
  eng::Vec3 weapAngleBobAmt{1, 1, 1};  // scale of the animated weapon angles
  eng::Ref<CamAndWeapAnims> CamAndWeapAnimsComponent;

  // ---- outputs (read by the CameraControl) -------------------------------------
  eng::Vec3 camBobOffset;       // [m], camera space
  float camBobRoll = 0;         // [deg]
  float bobPhase = 0;           // the motor's step rhythm [rad]
  float bobAmp = 0;             // how much of the bob is shown (eases in and out) [0..]

  void start() override;
  void lateUpdate() override;

 private:
  void link();
  eng::Ref<FPSPlayer> fps_;
  eng::Ref<PlayerMotor> motor_;
  eng::Ref<CameraControl> cam_;
  eng::Vec3 weaponBase_;
  eng::Vec3 weaponPose_;
  bool baseKnown_ = false;
};

}  // namespace game
