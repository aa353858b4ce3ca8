#pragma once
// One carried weapon: bare hands, melee weapons, guns, bows and thrown
// weapons are all this component with different settings. The inventory
// makes one weapon current at a time, hands it the player's WeaponContext
// and calls InitializeWeapon; the weapon then runs its own frame.
//
// One class, four source files by concern:
//   WeaponState.cpp        registration, set-up, the frame in order, firing
//                          permission, fire modes, the suppressor
//   WeaponFiring.cpp       Fire and its firing clock, FireOneShot (shots,
//                          pellets, swings, projectiles), hit dispatch, the
//                          pull and release of bows and thrown weapons, kick
//   WeaponReload.cpp       reloads (whole magazine and round by round), their
//                          supervision and cancelling, the off-hand attack
//   WeaponPresentation.cpp muzzle flash and light, smoke, tracers, shells,
//                          shading, sound pitch, the flashlight and the roll
//
// Field groups: settings (scene) first, then working state, then links.
#include <string>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"
#include "weapons/WeaponContext.h"

namespace eng {
class SceneObject;
class Collider;
class AnimParams;
class AudioSource;
class RigidBody;
class Renderer;
class Light;
class ParticleSystem;
struct RaycastHit;
}

namespace game {

class CamAndWeapAnims;

class WeaponBehavior : public eng::SceneComponent {
 public:
  // ======== settings (scene) ==================================================
  // ---- identity and inventory ------------------------------------------------
  std::string displayName;                   // HUD name: a string-table key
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
  bool UseAimController = false;             // swap the model's controller while zoomed
  std::string AimController, backupController;  // controller assets (backup captured at set-up)

  // ---- ammunition ---------------------------------------------------------------
  int ammo = 150;            // reserve rounds (non-reloading weapons: the rounds) [0..maxAmmo]
  int bulletsLeft = 0;       // in the magazine [0..bulletsPerClip]
  int bulletsPerClip = 30;
  int bulletsToReload = 50;  // per reload step; = bulletsPerClip: whole magazine [0..bulletsPerClip after set-up]
  int maxAmmo = 999;         // reserve cap
  bool doReload = true;      // fires from a magazine; false: each shot takes from ammo
  bool nonReloadWeapon = false;  // no magazine, yet not hidden when empty
  bool SharedAmmo = false;
  int WeaponIndexIfShared = 0;   // weaponOrder index whose reserve is shared
  bool RestorePool = false;      // repair pool objRegIndex after fire attempts and reloads
  int objRegIndex = 0;
  bool IsRevolver = false;       // loaded rounds shown as separate objects
  std::vector<eng::Ref<eng::SceneObject>> RevolverBullets;

  // ---- suppressor -------------------------------------------------------------------
  bool IsSuppressed = false;     // can take a suppressor
  bool SuppressedActive = false; // it is fitted
  std::string SupressedSound, FireSndBackup;  // fire sound with and without it
  eng::Ref<eng::SceneObject> SuppressedObject;
  bool silentShots = false;      // NPCs do not hear these shots

  // ---- fire modes and timing -------------------------------------------------------
  float fireRate = 0.097f;       // seconds between shots [s, > 0]
  bool fireModeSelectable = false;
  bool semiAuto = false;         // one shot per press
  bool burstFire = false;        // a press fires a burst
  bool burstAndAuto = false;     // the mode cycle holds both burst and automatic
  int burstShots = 3;
  float readyTime = 0.6f;        // [s] after becoming current before it may fire
  float offhandThrowReadyMod = 0.4f;  // factor on readyTime after an off-hand throw
  bool fireableUnderwater = true;
  bool PistolSprintAnim = false; // short sprint recovery, pistol reload camera
  double schedulingTime = 0.1;   // a shot may be scheduled this far ahead [s]

  // ---- shots -----------------------------------------------------------------------
  int damage = 10;
  int force = 200;               // push on physics objects hit
  float range = 100;             // [m] shots; reach of swings
  int projectileCount = 1;       // pellets per shot; 0 casts nothing
  // false: firing takes no round, casts nothing and makes no shot sound or
  // flash; the weapon only counts as firing (hearing, the firing pose).
  // For weapons whose own logic spends the magazine (a flame's fuel).
  bool ownShots = true;
  int projectilePoolIndex = 0;   // ObjectPool index; 0 = hitscan
  float projSpawnForward = 0.5f; // [m] in front of the camera
  float projectileForce = 0;     // launch impulse
  bool pullProjectileForce = false;
  float minimumProjForce = 1.5f;
  float projRotUp = 0, projRotSide = 0;  // spin at launch
  float fuseTime = 2;            // grenade fuse thrown without pulling [s]
  uint32_t bulletMask = 0xFFFFFFFFu & ~(1u << 2) & ~(1u << 11);  // not "ignore ray" or the player
  float shotSpread = 0;          // half-width in direction units (tan of the angle)
  bool useRecoilIncrease = false;
  int shotsBeforeRecoil = 4;
  float aimDirRecoilIncrease = 2;
  float fireVol = 0.9f;
  eng::Ref<eng::SceneObject> shotOrigin;
  float shotOriginDist = 0.5f;

  // ---- pull and release (bows, thrown weapons) ---------------------------------------
  bool fireOnRelease = false;
  bool doCamPullAnim1 = false, doCamPullAnim2 = false, doCamReleaseAnim1 = false, doCamReleaseAnim2 = false;
  float CamPullAnim1speed = 1, CamPullAnim2speed = 1, CamReleaseAnim1speed = 1, CamReleaseAnim2speed = 1;
  float pullTime = 0.5f;         // minimum pull before the release [s]
  float releaseTime = 0.5f;      // release animation to shot, and before the next pull [s]
  float maxHoldTime = 3;         // hold for a full pull [s]
  int tpWeaponAnimType = 0;      // 6 bow, 7 thrown (player body animations)

  // ---- reload ------------------------------------------------------------------------
  float reloadTime = 1.75f;      // whole magazine; per step round by round [s]
  float reloadLastTime = 1.2f;   // closing animation after the last round [s]

  // ---- melee and block -----------------------------------------------------------------
  float meleeSwingDelay = 0;      // not 0: a melee weapon; swing start to hit [s]
  float tpMeleeSwingDelay = 1;    // the same in third person [s]
  bool offhandMeleeAttack = false;
  float meleeAttackTime = 0.3f;   // off-hand attack length and minimum spacing [s]
  float offhandMeleeDelay = 0.15f;
  float offhandMeleeRange = 1.5f; // [m]
  float offhandMeleeDamage = 100;
  bool allowDownwardMelee = true;
  bool meleeIfNoAmmo = false;     // empty: the fire button makes the off-hand attack
  bool zoomIsBlock = false;       // zoom raises a block
  float blockDefenseAmt = 0.5f;   // share of a blocked hit ignored [0..1]; 0 = no block
  float blockCoverage = 0.45f;    // dot(forward, to attacker) must exceed this
  bool onlyBlockMelee = false;
  bool hitCancelsBlock = true;
  bool shootFromBlock = false;
  std::string blockSound;         // clip
  bool slomoBackstab = true;
  bool canJumpZoom = false;

  // ---- kick and view climb ---------------------------------------------------------------
  bool useWeaponKick = true;
  float kickUp = 7, kickSide = 2, kickRoll = 15;  // [deg]
  float kickBackAmtUnzoom = -0.025f, kickBackAmtZoom = -0.0175f;  // model kick back [m]
  bool useViewClimb = false;
  float viewClimbUp = 1, viewClimbSide = 1, viewClimbRight = 0.75f;
  float viewKickIncrease = 1.75f;

  // ---- presentation (WeaponPresentation.cpp) -------------------------------------------
  // roll of the model
  float weapRollAmt = 1;          // roll target [deg]
  float blockRoll = 30, backstabRoll = 30;  // [deg] while blocking, while a backstab is possible
  float rollSwayAmt = 30;         // [deg] per unit of sideways sway
  float strafeRoll = 0.5f;        // [deg] per unit of smoothed strafe input
  // muzzle flash and light
  eng::Ref<eng::SceneObject> muzzleFlash;              // first-person flash (carries FPmuzzleRenderer)
  eng::Ref<eng::Renderer> FPmuzzleRenderer, TPmuzzleRenderer;  // the third-person one: from the player body
  float muzzleFlashReduction = 6.5f;                   // flash alpha fade [1/s]
  eng::Ref<eng::SceneObject> muzzleLightObj;
  float muzzleLightIntensity = 2;                      // at a shot
  float muzzleLightDelay = 0.1f;                       // [s] after a shot before it fades
  float muzzleLightReduction = 100;                    // intensity fade [1/s]
  // smoke
  bool useMuzzleSmoke = true;
  eng::Ref<eng::ParticleSystem> muzzleSmokeParticles;  // a puff of its rate at each shot
  eng::Vec3 muzzleSmokeOffset;                         // camera right, up, look direction [m]
  eng::Color4 muzzleSmokeColor{1, 1, 1, 1};
  float muzzleSmokeAlpha = 0.25f;
  float smokeForward = 0.15f;                          // [m] along the camera forward (smoke and tracers)
  eng::Ref<eng::SceneObject> thirdPersonSmokePos;      // from the player body; also the tracer origin
  bool useBarrelSmoke = true;
  eng::Ref<eng::ParticleSystem> barrelSmokeParticles;
  int barrelSmokeShots = 0;                            // shots in a string before barrel smoke
  eng::Vec3 barrelSmokeOffset;                         // [m]
  float barrelSmokeDuration = 0.35f;                   // [s] from its start, 0.45 s delay included
  // tracers
  bool useTracers = true;
  eng::Vec3 tracerOffset;                              // [m]
  float tracerDist = 0, tracerSwimDist = 0, tracerDistTp = 0;  // [m] passed to the effects
  // shells
  bool spawnShell = false;
  int shellRBPoolIndex = 0;                            // ObjectPool index of the shell
  eng::Ref<eng::SceneObject> shellEjectPosition, shellEjectPositionZoom, shellEjectPositionTP;
  eng::Vec3 shellScale{1, 1, 1};
  float shellEjectDelay = 0;                           // [s] after the shot
  float shellForce = 0.2f;                             // ejection impulse
  float shellUp = 0.75f, shellSide = 1, shellForward = 0.1f;
  float shellRotateUp = 0.25f, shellRotateSide = 0.25f;
  int shellDuration = 5;                               // [s] the shell lies about
  // shading of the model in shadow
  bool shadeWeapon = false;
  bool manualShadingMode = false;                      // `shaded` is set from outside
  eng::Ref<eng::Renderer> ignoreMeshShading;           // left unshaded (scope lenses)
  float updateInterval = 0.25f;                        // [s] between shadow tests
  // flashlight
  bool useLight = false, lightOn = false;
  eng::Ref<eng::SceneObject> lightBaseObj;             // the light's orientation in first person
  bool flipLightFacing = false;
  bool useZoomSwitch = false;                          // the zoom button also toggles the light
  eng::Ref<eng::Renderer> lightConeMesh;
  eng::Ref<eng::Light> spot, point;
  float pointRange2Cam = 8, pointRange1Cam = 0.2f;     // [m]
  bool tpUseShotgunAnims = false;

  // ---- the player body's arms in third person (read by PlayerCharacter) -------------------------
  float tp10Variant = 0;          // firing animation variant for animation type 10
  bool tpOffhandMeleeIsBash = false;  // the off-hand attack is a bash (shorter arms window)
  float tpSwingTimeL = 0.14f, tpSwingTimeR = 0.25f;  // share of fireUpTime the arms stay up after a swing
  float tpReloadTime = 1;         // reload pose for animation types above 7 [s]
  float fireUpTime = 2;           // the aiming pose lasts this long after a shot [s]
  float fireShotTime = 0.4f;      // the arms' "just fired" state lasts this long [s]
  bool UseLookAng = false;        // brings its own spine and chest bend
  eng::Vec3 mLookAng, mLookAng2;  // spine and chest bend per degree of view pitch [deg/deg]
  bool UseSpineBones = true;      // aim by bending spine and chest, not by the aim solver
  eng::Ref<eng::SceneObject> weaponAimTransform, TargetAimIk, PoleTarget;  // aim solver's transforms
  float aimWeight = 1;            // aim solver weight at start-up [0..1]
  eng::Vec3 aimAxis{0, 0, 1}, poleAxis{0, 1, 0};
  float tolerance = 0;            // [deg]
  int maxIterations = 4;
  float clampWeight = 0.7f;       // [0..1]
  int clampSmoothing = 2;         // [0..2]
  float spine1Weight = 0.05f, spine2Weight = 0.1f, spine3Weight = 0.4f;  // aim solver's first three bones [0..1]
  bool UseLeftLimbIK = false;     // the left hand is placed by the body's limb solver
  eng::Ref<eng::SceneObject> LeftHandNormal, LeftHandAim;  // its targets relaxed and aiming

  // ---- pose, bob, sway, zoom and crosshair (framework roles) ----------------------------------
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

  // ---- sounds (clip names) ------------------------------------------------------------------
  std::string fireSnd, meleeSnd, readySnd, noammoSnd, reloadSnd, reloadLastSnd, pullSnd;

  // ======== working state ========================================================================
  bool initialSilentShots = false;
  int lastBulletsLeft = -1;
  bool fireModeState = false, semiState = false;
  bool burstState = false, burstHold = false;
  int burstShotsFired = 0;
  bool canShoot = true;
  bool shooting = false;          // fired within the last 0.2 s
  float shootStartTime = -16;     // last shot or swing
  float startTime = 0;            // became current
  float readyTimeAmt = 0;         // ready delay in force
  bool isOffhandThrow = false;    // returning after an off-hand throw (set by the inventory)
  float recoveryTime = 0, recoveryTimeAmt = 0;
  bool sprintState = false, sprintAnimState = false, hideAnimState = false;
  bool cantFireState = false, waterFireState = false;
  bool disableFiring = false;     // set by the player body in third person
  int bulletsJustFired = 0;       // shots in the current string of fire
  float horizontal = 0, vertical = 0;
  // Firing clock: the audio clock, or game time when it stands still.
  double nextFireTime = 0, lastFireTime = 0;
  double firingPauseMinimumTime = 0.05;
  double time_ = 0;               // the clock's reading at the last fire attempt
  double oldTime = 0;
  float oldTimeChecked = 0;
  bool audioDisabled = false;
  bool thirdpersonState = false;
  eng::Vec3 initialWeaponMeshScale, weaponMeshInitalPos;
  // shots
  float damageAmt = 0, rangeAmt = 0;
  int hitCount = 0;
  eng::Ref<eng::SceneObject> projectile;
  eng::Ref<eng::RigidBody> projBody;
  float projectileForceAmt = 0;
  eng::Vec3 origin, weaponLookDirection, direction, lookDirection;
  eng::Vec3 weaponRayOrigin;      // the camera position of the weapon ray
  float shotSpreadAmt = 0;
  float firePitch = 0;
  uint32_t liquidMask = 0;
  // pull
  bool fireOnReleaseState = false, doReleaseFire = false;
  float pullTimer = 0.5f, releaseTimer = 0.5f;
  float fireHoldTimer = 0, fireHoldMult = 0, pullBackAmt = 0;
  bool pullAnimState = false, releaseAnimState = false;
  // reload
  float reloadStartTime = 0, reloadEndTime = 0, reloadLastStartTime = 0;
  bool lastReload = false;
  int bulletsNeeded = 0, bulletsReloaded = 0;
  bool sprintReloadState = false;
  // melee
  bool swingSide = false;         // the last swing was a left swing
  float lastMeleeTime = 0;
  bool meleeActive = false;       // an off-hand attack is running
  // kick
  float kickUpAmt = 0, kickSideAmt = 0, kickRollAmt = 20;
  eng::Quat kickRotation;
  float randZkick = 0;
  bool curAutofireAsource = false;
  // presentation
  float weapRollAmtSmoothed = 0, rollAngleVel = 0, strafeSmoothed = 0;
  float rollRot = 0, rollNeutralAngle = 0;
  eng::Ref<eng::Renderer> muzzleRendererComponent;     // the flash renderer in use
  eng::Color4 muzzleFlashColor{1, 1, 1, 0};
  eng::Ref<eng::Light> muzzleLightComponent;
  bool barrelSmokeActive = false;
  eng::Vec3 tracerOrigin;
  eng::Ref<eng::SceneObject> shell, shellEjectPos;
  eng::Vec3 shellEjectDirection;
  bool shaded = false;
  eng::Ref<eng::SceneObject> sunLightObj;
  eng::Vec3 litPos;
  std::vector<eng::Ref<eng::Renderer>> meshRenderers;  // the model's shaded renderers (materialList)
  std::vector<eng::Color4> meshBaseColors;             // their own colours, which the shade multiplies
  float lastUpdate = 0;
  eng::Color4 shadeColor{0.5f, 0.5f, 0.5f, 1};
  eng::Color4 smoothedColor{1, 1, 1, 1};
  // angles (read by the view roles)
  eng::Vec3 gunAnglesTarget;      // written by the inventory (lowered while switching)
  eng::Vec3 gunAngles;
  float initialRollAngle = 0;
  bool muzzActive = true;

  // ======== links (found at set-up) ===================================================================
  eng::Ref<WeaponContext> context;  // handed in by the inventory
  eng::Ref<eng::SceneObject> playerObj, weaponObj;
  eng::Ref<eng::AnimParams> PlayerModelAnim, tpPistolAnim, tpShotgunAnim, tpBowAnim;  // assigned by the player body
  eng::Ref<eng::AnimParams> WeaponObjectAnim, WeaponMeshAnim, CameraAnim;
  eng::Ref<CamAndWeapAnims> CamAndWeapAnimsComponent;
  eng::Ref<eng::AudioSource> firefx, otherfx, autoFireAsource1, autoFireAsource2;

  // ======== operations ====================================================================================
  // Re-links, resets and readies the weapon after the inventory made it current.
  void InitializeWeapon();
  // Aborts a bow or grenade pull.
  void CancelWeaponPull(bool neutralAnim);
  // Starts a reload when one is allowed; whether it passed its checks and started.
  bool CheckForReload();
  void UpdateSuppressedState();
  void ChangeGunsState();
  void CallPickUpAnim();
  // Schedules the fire sound at `playTime` on the audio clock, alternating two sources.
  void PlayerAltAutoFireSources(double playTime);
  // Times CallPickUpAnim played the pick-up (the model's animation hook).
  int pickUpAnimCount = 0;

  // HUD helpers: the fire mode as a string-table key ("" for weapons
  // without modes), and whether a reload is under way on this weapon.
  const char* fireModeKey() const;
  bool reloadInProgress() const;

  void onEnable() override;
  void onDisable() override;
  void start() override;
  void update() override;
  void lateUpdate() override;  // the roll of the model

  // The un-normalised direction of one pellet (spread applied).
  eng::Vec3 SprayDirection();
  // The spread half-width a pellet would get now (stance, zoom, mode and
  // string of fire applied; also what the crosshair opens to).
  float spreadInForce();

 private:
  // state
  WeaponContext* ctx() const { return context.get(); }
  void linkRoles();
  void linkAudio();
  void refreshAmmoTexts();
  bool firingPermission(const WeaponMotorView& m, const WeaponInputView& in);
  void markRecovery();
  void fireModeSwitch(const WeaponInputView& in);
  void fireInput(const WeaponInputView& in);
  void sprintPose(const WeaponMotorView& m);
  bool firstPersonModel() const;
  void playOther(const std::string& clip);
  void trigger(const eng::Ref<eng::AnimParams>& anim, const char* name);
  float layerProgress() const;
  // firing
  void Fire();
  eng::Routine FireOneShot();
  void castPellet(bool thirdPerson, bool melee);
  void launchProjectile(bool thirdPerson);
  void meleeCast(bool thirdPerson);
  void hitscan(bool thirdPerson);
  void HitObject(const eng::RaycastHit& hit, eng::Vec3 directionArg, bool isSecondCast);
  void waterFollowUp(const eng::RaycastHit& hit, eng::Vec3 followDir, eng::Vec3 directionArg);
  void pullAndRelease(const WeaponInputView& in);
  void WeaponKick();
  // presentation
  void presentationSetUp();
  void shading();
  void audioPitch();
  void muzzleRendererChoice();
  void fadeFlashAndLight();
  void flashlight(const WeaponInputView& in);
  void applyLight();
  bool heldBackInThirdPerson() const;  // the body faces away: effects wait
  eng::Vec3 cameraPoint(eng::Vec3 offset, bool sideways) const;
  eng::Routine MuzzFlash();
  eng::Routine BarrelSmoke();
  eng::Routine EmitTracers(eng::Vec3 tracerDirection);
  eng::Routine SpawnShell();
  void updateLookDirection();
  void updateShotOrigin();
  // reload
  eng::Routine Reload();
  void startReload();
  bool reloadEntryAllowed() const;
  void reloadSupervision(const WeaponInputView& in);
  void cancelReload();
  void completeMagazine();
  void writeSharedReserve();
  void reloadButton(const WeaponInputView& in);
  void offhandMelee(const WeaponInputView& in);
  bool roundByRound() const { return bulletsToReload != bulletsPerClip; }

  static constexpr float kPoseClipTime = 0.35f;  // [s]
  float poseChangeTime_ = -16;  // the weapon object's last pose clip started
  float gunAngleVelocity_[3] = {0, 0, 0};
  bool reloadRunning_ = false;  // a Reload routine of this weapon is under way
  bool meleeAtStart_ = false;   // meleeActive as the current shot routine began
  eng::Vec3 chest_;             // the current pellet's chest point
  float tpOffset_ = 0;          // third-person spawn and cast offset along the camera [m]
  bool linkedOnce_ = false;
  bool loggedNoContext_ = false;
  bool loggedNoMesh_ = false;
  bool loggedAudio_ = false;
  bool loggedAmmoText_ = false;
  bool usedAudioClock_ = false;
  bool presentationReady_ = false;
};

}  // namespace game
