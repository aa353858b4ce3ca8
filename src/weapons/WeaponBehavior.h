#pragma once
// One carried weapon: the state that the first-person roles (src/player),
// NPC perception and the item Parts read and write, and the set-up the
// inventory runs when it makes this weapon current.
//
// The firing, reload, melee and presentation work fills in around these
// fields (one source file per concern beside this one); what is here is:
//   settings:   identity and inventory, ammunition, suppressor, fire modes
//               and timing, pull, melee and block, kick and pose settings
//               the framework roles read;
//   state:      the per-frame and pull state others read or clear;
//   operations: InitializeWeapon, CancelWeaponPull, CheckForReload,
//               UpdateSuppressedState, ChangeGunsState, CallPickUpAnim.
#include <string>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace eng {
class SceneObject;
class Collider;
}

namespace game {

class PlayerMotor;
class PlayerWeapons;
class Ironsights;
class FPSPlayer;
class InputControl;
class SmoothMouseLook;
class WeaponEffects;
class CameraControl;
class WeaponPivot;
class PlayerCharacter;
class CamAndWeapAnims;
class AmmoText;

class WeaponBehavior : public eng::SceneComponent {
 public:
  // ---- identity and inventory (designer) ------------------------------
  eng::PrefabRef weaponDropObj;              // what a drop leaves in the world
  eng::Ref<eng::SceneObject> weaponMesh;     // the visible model (child)
  bool haveWeapon = false;                   // the player carries it
  bool cycleSelect = true;                   // next/previous weapon stops here
  bool droppable = true;
  bool addsToTotalWeaps = true;
  int weaponNumber = 0;                      // slot in weaponOrder; 0 = bare hands
  bool dropWillDupe = false;                 // dropping leaves a copy and keeps the weapon
  bool unarmed = false;                      // bare hands: no ammunition, no firing
  bool UsePickUpAnim = false;

  // ---- ammunition -----------------------------------------------------
  int ammo = 150;            // reserve rounds (non-reloading weapons: the rounds)
  int bulletsLeft = 0;       // in the magazine
  int bulletsPerClip = 30;
  int bulletsToReload = 50;  // per reload step [0..bulletsPerClip after set-up]
  int maxAmmo = 999;         // reserve cap
  bool doReload = true;
  bool nonReloadWeapon = false;
  bool SharedAmmo = false;
  int WeaponIndexIfShared = 0;  // weaponOrder index whose reserve is shared
  bool RestorePool = false;
  int objRegIndex = 0;

  // ---- suppressor -----------------------------------------------------
  bool IsSuppressed = false;
  bool SuppressedActive = false;
  eng::Ref<eng::SceneObject> ButtonSupressed;
  std::string SupressedSound, FireSndBackup;  // clip names
  eng::Ref<eng::SceneObject> SuppressedObject;
  bool silentShots = false;  // NPCs do not hear these shots
  bool initialSilentShots = false;

  // ---- fire modes and timing -------------------------------------------
  float fireRate = 0.097f;  // seconds between shots
  bool semiAuto = false;
  bool burstFire = false;
  bool canShoot = true;
  bool shooting = false;          // fired within the last 0.2 s
  float shootStartTime = -16;     // last shot or swing
  float startTime = 0;            // became current
  float readyTime = 0.6f;         // [s] before it may fire after becoming current
  float readyTimeAmt = 0;         // ready delay in force
  float offhandThrowReadyMod = 0.4f;
  bool isOffhandThrow = false;    // returning after an off-hand throw
  bool disableFiring = false;
  bool PistolSprintAnim = false;
  int damage = 10;
  float range = 100;
  int projectilePoolIndex = 0;    // 0 = hitscan
  eng::Ref<eng::SceneObject> projectile;  // last projectile launched

  // ---- pull and release (bows, thrown weapons) --------------------------
  bool fireOnRelease = false;
  bool fireOnReleaseState = false;
  bool doReleaseFire = false;
  float pullTime = 0.5f;
  float releaseTime = 0.5f;
  float releaseTimer = 0.5f;
  float maxHoldTime = 3;
  float fireHoldTimer = 0;
  float fireHoldMult = 0;
  bool pullAnimState = false;
  bool releaseAnimState = false;

  // ---- melee and block ------------------------------------------------
  float meleeSwingDelay = 0;      // not 0: a melee weapon
  float tpMeleeSwingDelay = 1;
  bool meleeActive = false;       // an off-hand attack is running
  bool zoomIsBlock = false;       // zoom raises a block
  float blockDefenseAmt = 0.5f;   // share of a blocked hit ignored [0..1]; 0 = no block
  float blockCoverage = 0.45f;    // dot(forward, to attacker) must exceed this
  bool onlyBlockMelee = false;
  bool hitCancelsBlock = true;
  std::string blockSound;         // clip
  bool canJumpZoom = false;

  // ---- kick, angles, roll (read by the view roles) -----------------------
  float kickUp = 7, kickSide = 2, kickRoll = 15;
  eng::Vec3 gunAnglesTarget;      // written by the inventory (lowered while switching)
  eng::Vec3 gunAngles;
  float blockRoll = 30, backstabRoll = 30;
  eng::Ref<eng::SceneObject> muzzleFlash;

  // ---- shells ---------------------------------------------------------
  float shellRotateUp = 0.25f, shellRotateSide = 0.25f;
  int shellDuration = 5;
  int shellRBPoolIndex = 0;

  // ---- pose, bob, sway, zoom and crosshair (framework roles) ------------
  // model offset when not zoomed and when zoomed [m]
  float unzoomXPosition = -0.02f, unzoomYPosition = 0.0127f, unzoomZPosition = 0;
  float zoomXPosition = -0.07f, zoomYPosition = 0.032f, zoomZPosition = 0;
  float sprintXPosition = 0.075f, sprintYPosition = 0.0075f, sprintZPosition = 0;
  float swayAmountUnzoomed = 1, swayAmountZoomed = 1;
  float idleSwayAmt = 1;
  bool canZoom = true;
  float zoomFOV = 55;        // [deg]
  float zoomFOVTp = 0;       // third person; 0 keeps zoomFOV
  float zoomSensitivity = 0.3f;
  bool fpZoomForTp = false;
  bool showAimingCrosshair = true, showZoomedCrosshair = false;

  // ---- sounds (clip names) --------------------------------------------
  std::string fireSnd, readySnd, noammoSnd, reloadSnd, pullSnd;

  // ---- links (found at set-up; not designer fields) ---------------------
  eng::Ref<eng::SceneObject> playerObj, weaponObj;
  eng::Ref<PlayerMotor> PlayerMotorComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<Ironsights> IronsightsComponent;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;
  eng::Ref<WeaponEffects> WeaponEffectsComponent;
  eng::Ref<CameraControl> CameraControlComponent;
  eng::Ref<WeaponPivot> WeaponPivotComponent;
  eng::Ref<PlayerCharacter> PlayerCharacterComponent;
  eng::Ref<CamAndWeapAnims> CamAndWeapAnimsComponent;
  eng::Ref<AmmoText> AmmoText1, AmmoText2;
  eng::Ref<eng::Collider> capsule;

  // ---- operations -----------------------------------------------------
  // Re-links, resets and readies the weapon after the inventory made it
  // current.
  void InitializeWeapon();
  // Aborts a bow or grenade pull.
  void CancelWeaponPull(bool neutralAnim);
  // Starts a reload when one is allowed; whether it started.
  bool CheckForReload();
  void UpdateSuppressedState();
  void ChangeGunsState();
  void CallPickUpAnim();

  // Times CallPickUpAnim played the pick-up (the model's animation hook).
  int pickUpAnimCount = 0;

  void start() override;
  void update() override;

 private:
  void linkRoles();
  void refreshAmmoTexts();
};

}  // namespace game
