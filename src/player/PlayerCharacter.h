#pragma once
// The player's visible body: a full humanoid that is the player's character
// in the third-person view and, in the first-person view, only casts the
// player's shadow while a copy of it without head and upper arms (the
// first-person body) lets the player see legs and torso when looking down.
//
// Every frame it places both models under the player, switches their
// renderers when the view changes, drives both state machines from the
// motor (stance, move direction, prone transitions, turning in place,
// forward speed), and runs the arms: which third-person weapon model the
// hands hold, the arms layer's state (relaxed, aiming, just fired,
// reloading, switching, blocking), the spine and chest bend with the view
// pitch, the aim and left-hand limb solvers, and the head turn after the
// animation. It writes `muzzActive` and `disableFiring` into the weapon.
//
// One class, three source files:
//   PlayerCharacter.cpp            registration, set-up (the first-person
//                                  body, weapon-model wiring), reactions,
//                                  SelectCurrentWeapon, the frame in order
//   PlayerCharacterLocomotion.cpp  placement, renderer modes, locomotion
//   PlayerCharacterArms.cpp        muzzle permission, arms states, the bone pass
//
// "The player position" is the player's feet (the motor's), so the body's
// heights below are measured down from the feet: 0 stands the model's
// origin on the ground.
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AnimParams;
class SkinnedModel;
class Renderer;
class SceneObject;
class AimSolver;
class LimbSolver;
}  // namespace eng

namespace game {

class CameraControl;
class PlayerMotor;
class FPSPlayer;
class InputControl;
class SmoothMouseLook;
class PlayerWeapons;
class Ironsights;
class WeaponBehavior;
class ThirdPersonWeapons;

struct Vec2f {
  float x = 0, y = 0;
};

class PlayerCharacter : public eng::SceneComponent {
 public:
  // ======== settings (scene) =============================================
  // ---- first-person body ---------------------------------------------------
  bool displayVisibleBody = true;        // show a body in the first-person view
  bool UseAlternateFpBody = false;       // use AlternateFpBody instead of a copy of this model
  eng::Ref<eng::SceneObject> AlternateFpBody;
  std::string fpBodyController;          // controller asset of the first-person body; empty: keep the copy's
  std::string alternateBodyMaterial;     // material put into the first-person body's models; empty: none
  int materialToReplace = 0;             // material slot replaced by it
  bool DisableTpBodyInFPS = true;        // first-person view: renderers off, not shadows only (set at start-up)

  // ---- placement (lengths [m] below the player's feet, angles [deg]) ----------
  float modelStandScale = 1.4f, modelCrouchScale = 1.1f;  // first-person scales
  float tpMeshScale = 0.95f;             // third-person scale
  float modelUp = 1.8f;                  // third-person height below the feet
  float modelUpFP = -0.15f, modelUpCrouch = 1.1f, modelUpCrouchUnarmed = 0.05f, modelUpRun = 1.1f;
  float modelForward = -0.35f, modelForwardSprint = -0.35f, modelForwardCrouch = -0.3f, modelForwardDown = -4.5f;
  float sprintStrafeRight = 0;           // sideways offset while sprint-strafing [m]
  float modelPitch = -7, modelPitchCrouch = -7, modelPitchRun = -20;
  float forwardYawAng = 0;               // yaw offset while moving
  float idleYawAng = 0, idleYawAngUnarmed = 0;
  float yawAngUnarmedCrouchStrafe = -25;
  float modelPosSmoothSpeed = 0;         // first-person position smoothing time [s]; below 1e-4 counts as 1e-4
  float slerpSpeed = 14;                 // third-person rotation rate [1/s]
  float inputSmoothingSpeed = 4;         // [1/s]
  float proneTransitionLength = 0.7f;    // [s]
  bool UseHitOrPickUpAnim = false;       // play hit and pick-up reactions
  float IsOnHitTime = 1, IsOnPickUptTime = 1;  // reaction lengths [s]

  // ---- arms, aim and weapon models ---------------------------------------------------
  eng::Vec3 weaponModelParentAngles{355.03f, 276.66f, 269.42f};  // weapon models under the right hand
  float offhandMeleeTime = 0.14f;        // share of fireUpTime for an off-hand attack
  float arrowVisibleDelay = 0.4f;        // the arrow shows this long into a pull [s]
  eng::Vec3 mLookAng, mLookAng2, mLookAngProne, mLookAngProne2, mLookAngBow, mLookAngBow2;  // bend per degree of pitch
  bool fpTorsoAlwaysAims = false;
  float headRotation = 0.7f, headRotationCrouch = 0.4f;  // share of the twist the head turns back
  float boneSpeed = 4;                   // twist rate with the view far from the body [1/s]
  float aimOffset = 0;                   // extra twist while aiming [deg]
  float reloadDurationRifle = 2.25f, reloadDurationPistol = 1, reloadDurationShotgun = 1;  // [s]
  float switchDuration = 0.3f;           // [s]
  eng::Ref<eng::AimSolver> aimIKComponent;
  eng::Ref<eng::LimbSolver> LeftHandIK;

  // ======== working state ==================================================
  bool tpModeState = false;              // the first-person renderer mode is applied
  float tpswitchTime = 0;                // written by the CameraControl at each view switch
  float modelScaleAmt = 1.1f, modelUpAmt = 0, modelForwardAmt = 0, modelRightAmt = 0, modelPitchAmt = 0;
  float idleYawAngAmt = 0, rotAngleAmt = 0, slerpSpeedAmt = 0;
  eng::Vec3 tempBodyPosition, tempSmoothedPos, dampvel, tempBodyAngles;
  Vec2f moveInputs, moveSmoothed;
  float idleTime = -32, moveTime = -32;
  float facingAngleDelta = 0, turnTimer = 0, forwardSpeedAmt = 0;
  int moveDir = 0;                       // 0 none, 1 forward, 2 left, 3 right, 4 backward
  int moveState = 0;                     // 0 walk, 1 sprint, 2 crouch, 3 air, 4 swim, 5 swim aiming, 6 prone, 7 dead, 8 climb
  bool proneState = false;
  float proneStanceTime = 0;
  int proneTransition = 0;               // 0 none, 1 going prone, 2 up to standing, 3 up to a crouch
  float proneMoveTime = 0, sprintTime = 0;
  float swimBlend = 0, swimBlendAmt = 0;
  float bodyAng = 0, bodyAngAmt = 0, swimFireAng = 0, swimFireAngAmt = 0;
  float boneAng1 = 0;
  bool meleeMove = false;
  bool IsOnHitOrPickUp = false, BlockTorsoWeightToZero = false;
  int lastWeapon = 0;                    // weaponNumber whose model is shown; -1 redoes the selection
  float fireTime = -32, fireUpTime = 2, fireShotTime = 0.4f, fireDelay = 0;
  eng::Vec3 mLookAngBck, mLookAng2Bck;
  float torsoLayerWeight = 0, torsoLayerWeight2 = 0;
  eng::Vec3 spineAnglesAmt, chestAnglesAmt, spineAngles, chestAngles;
  bool rotateHead = false;
  float boneSpeedAmt = 0, boneAng1Amt = 0, aimOffsetAmt = 0;
  bool IsFiring = false;
  bool reloadStartTimeState = false;
  float reloadStartTime = -32, reloadDurationAmt = 0;
  float angOffset = 0;
  bool offhandState = false;
  float weapDownTime = 0;
  bool deadState = false;

  // ======== links (first frame) ===============================================
  eng::Ref<eng::AnimParams> anim, fpBodyAnim;
  eng::Ref<eng::SceneObject> headBone, chestBone, spineBone;
  eng::Ref<eng::SceneObject> playerObj, weaponObj, fpBodyObj, mainCamTransform;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<PlayerMotor> PlayerMotorComponent;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<SmoothMouseLook> SmoothMouseLookComponent;
  eng::Ref<CameraControl> CameraControlComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<Ironsights> Ironsights_;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;
  eng::Ref<ThirdPersonWeapons> weaponModels;
  std::vector<eng::Ref<eng::SkinnedModel>> AllSkinnedMeshes, fpBodySkinnedMesh;
  std::vector<eng::Ref<eng::Renderer>> AllMeshRenderers, fpBodyMeshRenderers;

  // ======== operations ==========================================================
  void CallHitReaction();
  void CallPickUp();
  // Shows the current weapon's third-person model and takes its look and aim settings.
  void SelectCurrentWeapon();
  eng::Routine DisableHit();
  eng::Routine DisablePickUp();

  void start() override;
  void update() override;
  void lateUpdate() override;

 private:
  // set-up
  void link();
  void makeFpBody();
  void wireWeaponModels();
  void applyAimSettings(const WeaponBehavior& w);
  // locomotion (PlayerCharacterLocomotion.cpp)
  void placeFirstPerson(float sdt);
  void placeThirdPerson(float sdt);
  void rendererModes();
  void locomotion(float dt, float sdt);
  // arms (PlayerCharacterArms.cpp)
  void arms(float dt, float sdt);
  void bonePass();
  // helpers
  bool thirdPerson() const;
  // Whether the body is seen from outside: in the third-person view, or
  // while a cinematic view has the main camera (the player's own eyes are
  // not where the camera is, so the headless first-person copy would show).
  bool seenFromOutside() const;
  bool zoomed() const;
  bool offhandAttack() const;
  bool offhandThrow() const;
  bool pulling() const;
  int kind() const;
  bool reactionRuns() const { return IsOnHitOrPickUp; }
  float hitPoints() const;
  eng::Vec3 feet() const;
  void setBoth(const char* name, int value);
  void setBoth(const char* name, float value);
  void setBothDamped(const char* name, float value, float damp, float dt);
  void showRenderers(const std::vector<eng::Ref<eng::SkinnedModel>>& skinned,
                     const std::vector<eng::Ref<eng::Renderer>>& meshes, bool on);

  std::vector<eng::Ref<eng::SceneObject>> fpHiddenBones_;  // scaled to nothing after every animation pass
  std::vector<bool> meshesShown_;  // static renderers shown when the first-person mode switched them off
  bool wasReloading_ = false;
  bool wasAlive_ = true;
  bool linked_ = false;
  bool loggedNoWeapon_ = false;
};

}  // namespace game
