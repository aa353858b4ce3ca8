#pragma once
// The player's body in the world: movement on the physics character
// controller. Sections of PlayerMotor.cpp:
//   [stance]    stand, crouch and prone with headroom checks; camera height
//   [ground]    walk, sprint (forward-only rule), jump (buffered presses,
//               grace after a ledge), snapping to the ground going
//               downhill, falling and its damage, moving platforms
//   [view]      the camera's offsets: stair smoothing and the landing dip
//   [mantle]    climbing onto a ledge in front (from a jump, out of water,
//               off the top of a ladder)
//   [water]     swimming in "Water" trigger volumes, breath and drowning
//   [ladder]    climbing in "Ladder" trigger volumes (faced: the volume's
//               forward points into the wall, the way the climber looks)
//   [sound]     footsteps by surface, jump and landing, breathing
//   [lean]      moving the lean object and its collider, kept out of walls
//   [carry]     holding a physics object in front of the view and dropping it
// Fields under "state" are what the weapons, the NPC perception and the
// player body read; the settings above them come from the scene.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class Collider;
class CharacterController;
class RigidBody;
class AudioSource;
}

namespace game {

class InputControl;
class FPSPlayer;
class PlayerCharacter;
class SmoothMouseLook;

class PlayerMotor : public eng::SceneComponent {
 public:
  // ---- settings: speeds [m/s] --------------------------------------------
  float walkSpeed = 4;
  float sprintSpeed = 7;
  float crouchSpeed = 2;
  float proneSpeed = 1;
  float swimSpeed = 3;
  float climbSpeed = 2.5f;
  float backwardSpeedPerc = 0.7f;   // share of the speed walking backwards [0..1]
  float strafeSpeedPerc = 0.85f;    // share of the speed strafing [0..1]
  float inputSmoothSpeed = 8;       // move input smoothing [1/s]
  float groundAcceleration = 40;    // [m/s2]
  float airControl = 0.35f;         // share of the acceleration in the air [0..1]

  // ---- settings: jumping and falling ---------------------------------------
  // Feet 1.1 m up at the top of a jump: onto a 1 m crate outright; higher
  // ledges, up to mantleHeight, by the mantle the jump starts.
  float jumpHeight = 1.1f;          // apex of a standing jump above the take-off [m, > 0]
  float gravity = 18;               // [m/s2]; a little above earth's for a snappy jump
  float maxFallSpeed = 40;          // [m/s]
  float fallDamageThreshold = 5;    // falls shorter than this are free [m]
  float fallDamageMultiplier = 6;   // hit points per metre beyond the threshold
  float jumpDelay = 0.3f;           // shortest time between two take-offs [s]
  float jumpBufferTime = 0.15f;     // a jump pressed this long before landing still jumps [s]
  float ledgeGraceTime = 0.12f;     // a jump this long after walking off a ledge still jumps [s]

  // ---- settings: mantling ----------------------------------------------------
  float mantleHeight = 1.6f;        // highest ledge above the feet climbed onto [m]
  float mantleReach = 0.6f;         // furthest a ledge may be in front of the body [m]
  float mantleTime = 0.45f;         // to climb onto a ledge of mantleHeight [s]

  // ---- settings: stance ---------------------------------------------------
  float standingHeight = 1.8f;      // capsule height [m]
  float crouchHeight = 1.0f;
  float proneHeight = 0.7f;         // never below the capsule's two caps (2 x radius)
  float standingCamHeight = 1.6f;   // eye above the feet standing [m]
  float crouchCamHeight = 0.85f;
  float proneCamHeight = 0.35f;
  float camHeightSpeed = 9;         // eye height change rate [1/s]
  float stepSmoothSpeed = 10;       // the camera catches up with a stair step at this rate [1/s]
  float landDipPerSpeed = 0.012f;   // camera dip on landing per m/s of fall speed [m per m/s]
  float maxLandDip = 0.14f;         // [m]
  float playerHeightMod = 0;        // added to heights and the use reach [m]

  // ---- settings: lean ------------------------------------------------------
  float leanDistance = 0.55f;       // sideways reach of a full lean [m]
  float leanRoll = 14;              // camera roll at a full lean [deg]
  float leanSpeed = 6;              // [1/s]
  float leanColliderRadius = 0.25f; // [m]

  // ---- settings: water and ladders -----------------------------------------
  float holdBreathDuration = 15;    // [s] under water before drowning
  float drownDamage = 10;           // per second once out of breath
  float swimSurfaceOffset = 0.25f;  // eye above the surface where swimming stops diving [m]
  float swimDepth = 1.05f;          // water this deep over the feet swims; 0.1 m less walks again [m]
  float buoyancySpeed = 0.6f;       // rise towards the surface without input [m/s]
  float ladderRegrabDelay = 0.3f;   // after letting go, before a ladder takes the player again [s]

  // ---- settings: carrying -----------------------------------------------------
  float maxCarryMass = 25;          // [kg]
  float carryDistance = 1.4f;       // in front of the eye [m]
  float carrySpeed = 12;            // how hard it follows [1/s]
  float carryBreakDistance = 2.5f;  // lost when it snags this far from the hold point [m]
  float throwSpeed = 6;             // [m/s] when thrown with the fire control

  // ---- settings: rules and sounds ------------------------------------------------
  bool forwardSprintOnly = true;    // sprint only with forward input
  bool sprintReload = false;        // sprinting is allowed while reloading
  bool JumpSoundActive = true;      // jump and landing sounds on
  std::string jumpSound, landSound, fallDamageSound;  // clip names
  // Footsteps: "Footstep " + the surface's name ("Footstep Metal"); a
  // collider without a surface counts as defaultSurface.
  std::string footstepPrefix = "Footstep ";
  std::string defaultSurface = "Concrete";
  float stepLength = 0.7f;          // walked between two footsteps (one head bob each) [m, > 0]
  std::string breathingSound;       // after a long sprint
  float breathAfterSprint = 3;      // seconds of sprinting before the player gets out of breath [s]

  // ---- state -----------------------------------------------------------
  float inputX = 0, inputY = 0;     // smoothed strafe and forward input
  bool moving = false, grounded = false, jumping = false;
  bool crouched = false, prone = false, proneRisen = false;
  bool swimming = false, climbing = false, holdingObject = false;
  bool holdingBreath = false;       // the head is under water
  bool sprintActive = false, cancelSprint = false;
  bool hideWeapon = false;          // lowered out of view (also written by an empty weapon)
  bool lowerGunForClimb = false, lowerGunForSwim = false;
  float fallingDistance = 0;        // height fallen since leaving the ground [m]
  float midPos = 1.6f;              // current eye height above the feet [m]
  float camOffsetY = 0;             // camera only: stair smoothing and landing dip [m]
  float stepPhase = 0;              // walking rhythm: a footstep at each multiple of pi [rad]
  bool mantling = false;            // climbing onto a ledge
  float moveSpeedMult = 1;          // written by bullet time
  eng::Vec3 velocity;               // of the last move [m/s]

  // The collision capsule (NPCs aim at its height x 0.25 above the position).
  eng::Ref<eng::CharacterController> capsule;
  eng::Ref<eng::SceneObject> leanObj;   // the leaning head; child of the player
  eng::Ref<eng::Collider> leanCol;      // on leanObj; NPC sight target and damage relay
  float leanAmt = 0;                    // -1 full left .. 1 full right
  float dropTime = -16;                 // game time a carried object was last let go
  float breathLeft = 15;                // [s]
  eng::Ref<eng::RigidBody> heldBody;
  eng::Ref<PlayerCharacter> PlayerCharacterComponent;  // the body registers here
  // The player's own sources: footsteps, jumps and landings on one, the
  // voice (pain, breathing) on the other. Others find them here (muting
  // during quests, bullet-time pitch).
  eng::Ref<eng::AudioSource> movementAudio, voiceAudio;
  eng::Ref<eng::SceneObject> PlayerCharacterObj;

  // ---- operations -------------------------------------------------------
  // The eye: feet + eye height, moved by the lean.
  eng::Vec3 eyePosition() const;
  eng::Vec3 feetPosition() const;
  float capsuleHeight() const;
  // Starts carrying `body` when it can be carried; whether it did.
  bool PickUpObject(eng::RigidBody* body);
  // Lets go of what is carried (recording the drop time); `throwIt` adds speed along the view.
  void DropObject(bool throwIt = false);
  // Moves the player at once (teleport), leaving stances and platforms.
  void Teleport(eng::Vec3 feet, float yaw);
  // Current fall start height (for tests and the HUD) [m].
  float fallStartHeight() const { return fallStartY_; }

  void awake() override;
  void start() override;
  void update() override;
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;
  void onDisable() override;

 private:
  void link();
  void updateStance(float dt);
  void updateLean(float dt);
  void updateWater(float dt);
  void updateCarry(float dt);
  void moveGround(float dt);
  void moveSwim(float dt);
  void moveClimb(float dt);
  // [mantle] A ledge in front within `maxTop` (world y) to climb onto;
  // where the feet go when there is one.
  bool findLedge(float maxTop, eng::Vec3& feetTarget) const;
  void startMantle(eng::Vec3 feetTarget);
  void moveMantle(float dt);
  void smoothCamera(float dt, float feetBefore, eng::Vec3 flatMoved, bool groundedBoth);
  void footsteps(float dt);
  void setCarryCollision(eng::RigidBody* body, bool ignore);
  bool jumpWanted(float now) const { return now - jumpPressTime_ <= jumpBufferTime; }
  float jumpSpeed() const;
  eng::Vec3 wallForward() const;
  void applyPlatform();
  void weaponContract(bool wasClimbing, bool wasSwimming, bool wasHolding, bool wasSprinting);
  void trackPlatform();
  void land(float fallSpeed);
  bool setStance(int stance);  // 0 stand, 1 crouch, 2 prone; false when blocked
  float speedForStance() const;
  eng::Vec3 viewForward() const;

  eng::Ref<InputControl> input_;
  eng::Ref<FPSPlayer> fps_;
  eng::Ref<SmoothMouseLook> look_;
  std::vector<eng::Ref<eng::Collider>> water_, ladders_;
  eng::Vec3 horizontalVelocity_;
  float verticalSpeed_ = 0;
  float fallStartY_ = 0;
  float lastLandTime_ = -16;
  float lastDrownTick_ = 0;
  float waterSurface_ = 0;
  bool wasGrounded_ = false;
  int stance_ = 0;
  eng::Ref<eng::SceneObject> platform_;
  eng::Vec3 platformLocal_;  // feet in the platform's space
  float platformYaw_ = 0;    // the platform's yaw when the feet were last placed on it [deg]
  // Jumps: the last press (buffered), take-off, last grounded frame.
  float jumpPressTime_ = -16;
  float lastJumpTime_ = -16;
  float lastGroundedTime_ = -16;
  bool jumpUsedForStance_ = false;  // this frame's jump press stood the player up
  bool crouchSuppressed_ = false;  // a sprint stood the player up: crouch waits for a new press
  // Ladders: when the player last let go, and whether the ground was
  // touched since (only then does falling onto a ladder catch it).
  float ladderReleaseTime_ = -16;
  bool ladderReleasedInAir_ = false;
  // Mantle path.
  eng::Vec3 mantleFrom_, mantleTo_;
  float mantleStart_ = 0, mantleDuration_ = 0;
  // Camera dip on landing: where it is headed and where it is.
  float dipTarget_ = 0, dip_ = 0, stepSmooth_ = 0;
  // Footsteps and breath.
  float sprintTime_ = 0;
  bool outOfBreath_ = false;
  std::string groundSurface_;
  eng::Vec3 groundNormal_{0, 1, 0};
};

}  // namespace game
