#pragma once
// The main camera's rig: it finds the player and the weapon root, places
// the camera at the player's eye each frame (lean, stance height and bob
// included) or behind the player in third-person view, pulled in where a
// wall is in the way, and switches between the two views.
#include <cstdint>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class PlayerCharacter;
class PlayerMotor;
class SmoothMouseLook;
class Ironsights;
class InputControl;
class FPSPlayer;

class CameraControl : public eng::SceneComponent {
 public:
  // ---- scene links ----------------------------------------------------
  eng::Ref<eng::SceneObject> playerObj;  // the player's root (tag "Player")
  eng::Ref<eng::SceneObject> weaponObj;  // the weapon root

  // ---- settings -------------------------------------------------------
  bool allowThirdPerson = true;
  float zoomDistance = 2.6f;        // third-person camera distance [m, > 0]
  float tpHeight = 0.35f;           // third-person pivot above the eye [m]
  float tpSide = 0.45f;             // third-person shoulder offset [m]
  float tpCameraRadius = 0.2f;      // room kept to walls [m, > 0]
  uint32_t tpCollisionMask = 0xFFFFFFFFu & ~(1u << 11) & ~(1u << 2);  // not the player or "ignore ray" layers
  float lerpSpeedAmt = 14;          // third-person position smoothing [1/s]

  // ---- state ----------------------------------------------------------
  bool thirdPersonActive = false;
  bool rotating = false;            // the camera is swinging between first and third person; weapons hold fire
  float tpPressTime = -16;          // last view switch
  eng::Ref<PlayerCharacter> PlayerCharacterComponent;  // written by the body when it registers
  eng::Ref<eng::SceneObject> PlayerCharacterObj;
  bool constantLooking = false;     // written every frame by the body

  // The view in force this frame: third person unless a scoped weapon's
  // zoom asks for the first-person view.
  bool thirdPersonView() const;
  // Switches view (the view-toggle control calls it).
  void ToggleThirdPerson();

  void awake() override;
  void start() override;
  void update() override;
  void lateUpdate() override;

 private:
  void link();
  eng::Ref<PlayerMotor> motor_;
  eng::Ref<SmoothMouseLook> look_;
  eng::Ref<Ironsights> iron_;
  eng::Ref<InputControl> input_;
  eng::Ref<FPSPlayer> fps_;
  eng::Vec3 tpPosition_;
  bool tpPlaced_ = false;
};

}  // namespace game
