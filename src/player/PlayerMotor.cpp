#include "player/PlayerMotor.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/FPSPlayer.h"
#include "player/Ironsights.h"
#include "player/InputControl.h"
#include "audio/AudioHooks.h"
#include "player/PlayerViewPublisher.h"
#include "player/SmoothMouseLook.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(PlayerMotor) {
  t.field("walkSpeed", &PlayerMotor::walkSpeed, "[m/s]")
      .field("sprintSpeed", &PlayerMotor::sprintSpeed, "[m/s]")
      .field("crouchSpeed", &PlayerMotor::crouchSpeed, "[m/s]")
      .field("proneSpeed", &PlayerMotor::proneSpeed, "[m/s]")
      .field("swimSpeed", &PlayerMotor::swimSpeed, "[m/s]")
      .field("climbSpeed", &PlayerMotor::climbSpeed, "[m/s]")
      .field("backwardSpeedPerc", &PlayerMotor::backwardSpeedPerc, "share walking backwards [0..1]")
      .field("strafeSpeedPerc", &PlayerMotor::strafeSpeedPerc, "share strafing [0..1]")
      .field("inputSmoothSpeed", &PlayerMotor::inputSmoothSpeed, "[1/s]")
      .field("groundAcceleration", &PlayerMotor::groundAcceleration, "[m/s2]")
      .field("airControl", &PlayerMotor::airControl, "[0..1]")
      .field("jumpHeight", &PlayerMotor::jumpHeight, "apex above the take-off [m, > 0]")
      .field("gravity", &PlayerMotor::gravity, "[m/s2]")
      .field("maxFallSpeed", &PlayerMotor::maxFallSpeed, "[m/s]")
      .field("fallDamageThreshold", &PlayerMotor::fallDamageThreshold, "free fall height [m]")
      .field("fallDamageMultiplier", &PlayerMotor::fallDamageMultiplier, "hit points per metre beyond")
      .field("jumpDelay", &PlayerMotor::jumpDelay, "shortest time between take-offs [s]")
      .field("jumpBufferTime", &PlayerMotor::jumpBufferTime, "a press this long before landing jumps [s]")
      .field("ledgeGraceTime", &PlayerMotor::ledgeGraceTime, "a press this long after leaving a ledge jumps [s]")
      .field("mantleHeight", &PlayerMotor::mantleHeight, "highest ledge above the feet [m]")
      .field("mantleReach", &PlayerMotor::mantleReach, "furthest ledge in front of the body [m]")
      .field("mantleTime", &PlayerMotor::mantleTime, "to climb the highest ledge [s]")
      .field("standingHeight", &PlayerMotor::standingHeight, "capsule height [m]")
      .field("crouchHeight", &PlayerMotor::crouchHeight, "[m]")
      .field("proneHeight", &PlayerMotor::proneHeight, "[m]")
      .field("standingCamHeight", &PlayerMotor::standingCamHeight, "eye above the feet [m]")
      .field("crouchCamHeight", &PlayerMotor::crouchCamHeight, "[m]")
      .field("proneCamHeight", &PlayerMotor::proneCamHeight, "[m]")
      .field("camHeightSpeed", &PlayerMotor::camHeightSpeed, "[1/s]")
      .field("stepSmoothSpeed", &PlayerMotor::stepSmoothSpeed, "camera catch-up after a stair step [1/s]")
      .field("landDipPerSpeed", &PlayerMotor::landDipPerSpeed, "landing dip per m/s of fall [m]")
      .field("maxLandDip", &PlayerMotor::maxLandDip, "[m]")
      .field("playerHeightMod", &PlayerMotor::playerHeightMod, "[m]")
      .field("leanDistance", &PlayerMotor::leanDistance, "[m]")
      .field("leanRoll", &PlayerMotor::leanRoll, "[deg]")
      .field("leanSpeed", &PlayerMotor::leanSpeed, "[1/s]")
      .field("holdBreathDuration", &PlayerMotor::holdBreathDuration, "[s]")
      .field("drownDamage", &PlayerMotor::drownDamage, "hit points per second")
      .field("swimSurfaceOffset", &PlayerMotor::swimSurfaceOffset, "eye above the surface afloat [m]")
      .field("swimDepth", &PlayerMotor::swimDepth, "water depth over the feet that swims [m]")
      .field("buoyancySpeed", &PlayerMotor::buoyancySpeed, "rise without input [m/s]")
      .field("ladderRegrabDelay", &PlayerMotor::ladderRegrabDelay, "after letting go of a ladder [s]")
      .field("maxCarryMass", &PlayerMotor::maxCarryMass, "[kg]")
      .field("carryDistance", &PlayerMotor::carryDistance, "[m]")
      .field("throwSpeed", &PlayerMotor::throwSpeed, "[m/s]")
      .field("forwardSprintOnly", &PlayerMotor::forwardSprintOnly)
      .field("sprintReload", &PlayerMotor::sprintReload)
      .field("JumpSoundActive", &PlayerMotor::JumpSoundActive)
      .field("jumpSound", &PlayerMotor::jumpSound)
      .field("landSound", &PlayerMotor::landSound)
      .field("fallDamageSound", &PlayerMotor::fallDamageSound)
      .field("footstepPrefix", &PlayerMotor::footstepPrefix, "footstep clip = prefix + surface")
      .field("defaultSurface", &PlayerMotor::defaultSurface, "surface of colliders without one")
      .field("stepLength", &PlayerMotor::stepLength, "between footsteps [m, > 0]")
      .field("breathingSound", &PlayerMotor::breathingSound)
      .field("breathAfterSprint", &PlayerMotor::breathAfterSprint, "sprint before breathing hard [s]")
      .field("movementAudio", &PlayerMotor::movementAudio, "source of footsteps, jumps, landings")
      .field("voiceAudio", &PlayerMotor::voiceAudio, "source of the player's voice")
      .field("leanObj", &PlayerMotor::leanObj, "the leaning head (child)")
      .field("leanCol", &PlayerMotor::leanCol, "collider on the leaning head")
      .executionOrder(-20);
}

// ---- links ----------------------------------------------------------------

void PlayerMotor::awake() {
  link();
  PlayerViewPublisher& view = PlayerViewPublisher::install(runtime());
  if (!view.playerObj) view.playerObj = &object();
}

void PlayerMotor::link() {
  if (!capsule) capsule = object().getComponent<CharacterController>();
  if (!input_) input_ = object().getComponent<InputControl>();
  if (!fps_) fps_ = object().getComponent<FPSPlayer>();
  if (!look_ && fps_) look_ = fps_->MouseLookComponent;
  if (leanObj && !leanCol) leanCol = leanObj->getComponent<Collider>();
}

void PlayerMotor::start() {
  link();
  if (!capsule) {
    log::error("{}: PlayerMotor needs a CharacterController on the player object; the player cannot move",
               object().name());
    return;
  }
  capsule->setHeight(standingHeight + playerHeightMod);
  midPos = standingCamHeight + playerHeightMod;
  breathLeft = holdBreathDuration;
  fallStartY_ = feetPosition().y;
  if (!(jumpHeight > 0)) {
    log::warning("{}: PlayerMotor jumpHeight {} is not a positive height; 1.1 m is used", object().name(), jumpHeight);
    jumpHeight = 1.1f;
  }
  if (!(stepLength > 0)) {
    log::warning("{}: PlayerMotor stepLength {} is not a positive length; 0.7 m is used", object().name(), stepLength);
    stepLength = 0.7f;
  }
  if (leanCol) physics(*this).ignoreCollision(capsule.get(), leanCol.get());
  updateLean(0);
}

void PlayerMotor::onDisable() {
  if (holdingObject) DropObject(false);
  mantling = false;
}

Vec3 PlayerMotor::feetPosition() const {
  if (auto* c = capsule.get()) return c->feetPosition();
  return object().position();
}

float PlayerMotor::capsuleHeight() const {
  if (auto* c = capsule.get()) return c->height;
  return 0;
}

Vec3 PlayerMotor::eyePosition() const {
  if (auto* l = leanObj.get()) return l->position();
  return feetPosition() + Vec3::up() * midPos;
}

float PlayerMotor::jumpSpeed() const { return std::sqrt(2 * std::max(gravity, 0.1f) * std::max(jumpHeight, 0.0f)); }

Vec3 PlayerMotor::wallForward() const {
  Vec3 f = object().forward();
  f.y = 0;
  return f.sqrMagnitude() > 1e-8f ? f.normalized() : Vec3::forward();
}

Vec3 PlayerMotor::viewForward() const {
  if (auto* l = look_.get()) return l->viewRotation() * Vec3::forward();
  return object().forward();
}

// ---- the frame ---------------------------------------------------------------

void PlayerMotor::update() {
  link();
  float dt = time().deltaTime();
  if (!capsule || dt <= 0) return;
  InputControl* in = input_.get();
  bool alive = !fps_ || !fps_->dead();
  float mx = (in && alive) ? in->moveX : 0, my = (in && alive) ? in->moveY : 0;
  inputX = mathf::moveTowards(inputX, mx, inputSmoothSpeed * dt);
  inputY = mathf::moveTowards(inputY, my, inputSmoothSpeed * dt);
  if (mx == 0 && std::fabs(inputX) < 0.01f) inputX = 0;
  if (my == 0 && std::fabs(inputY) < 0.01f) inputY = 0;

  bool wasClimbing = climbing, wasSwimming = swimming, wasHolding = holdingObject, wasSprinting = sprintActive;
  updateWater(dt);
  float now = time().time();
  if (mantling) {
    moveMantle(dt);
  } else {
    // Ladders: taken when pushing up them (or falling onto one, unless the
    // player let go of it in the air); a player who let go is not taken
    // again for a moment, so a jump off gets clear.
    std::erase_if(ladders_, [](auto& r) { return !r || !r->isActiveAndEnabled(); });
    bool inLadder = !ladders_.empty() && !swimming;
    float pitch = look_ ? look_->inputY : 0;
    float climbInput = inputY * (pitch < -45 ? -1.0f : 1.0f);
    if (!inLadder) {
      if (climbing && inputY > 0) verticalSpeed_ = 0;
      climbing = false;
    } else if (!climbing) {
      // Only a ladder ahead that goes on up from here (not the top of one
      // the player just stepped off), and faced: a ladder's forward points
      // into its wall, the way its climber looks, so walking past one
      // sideways does not take it.
      bool ahead = false;
      Vec3 f = feetPosition();
      for (auto& l : ladders_) {
        Bounds b = l->bounds();
        Vec3 to = b.center() - f;
        to.y = 0;
        Vec3 face = l->object().forward();
        face.y = 0;
        bool facing = face.sqrMagnitude() < 1e-6f || Vec3::dot(face.normalized(), wallForward()) > 0.5f;
        if (b.max.y > f.y + midPos && facing && (to.sqrMagnitude() < 1e-6f || Vec3::dot(to, wallForward()) > 0))
          ahead = true;
      }
      bool regrab = now >= ladderReleaseTime_ + ladderRegrabDelay;
      bool fallingOnto = !grounded && !ladderReleasedInAir_;
      climbing = ahead && regrab && (climbInput > 0.1f || fallingOnto);
    }
    lowerGunForClimb = climbing;
    lowerGunForSwim = swimming;

    updateStance(dt);
    if (climbing) moveClimb(dt);
    else if (swimming) moveSwim(dt);
    else moveGround(dt);
  }
  lowerGunForClimb = climbing || mantling;
  // The weapon is lowered out of view while climbing or carrying (an empty
  // thrown weapon adds its own request each frame).
  hideWeapon = holdingObject || lowerGunForClimb;
  updateLean(dt);
  updateCarry(dt);
  if (!in || !in->jumpHold) jumpUsedForStance_ = false;
  weaponContract(wasClimbing, wasSwimming, wasHolding, wasSprinting);
}

void PlayerMotor::weaponContract(bool wasClimbing, bool wasSwimming, bool wasHolding, bool wasSprinting) {
  WeaponBehavior* w = fps_ ? fps_->WeaponBehaviorComponent.get() : nullptr;
  if (!w) return;
  // Grabbing a ladder, diving in or picking something up abandons a pull.
  if ((climbing && !wasClimbing) || (swimming && !wasSwimming) || (holdingObject && !wasHolding)) w->CancelWeaponPull(true);
  // Where sprinting may reload, a run that starts is a chance to top up.
  if (sprintActive && !wasSprinting && sprintReload) w->CheckForReload();
}

// ---- [stance] -------------------------------------------------------------------

bool PlayerMotor::setStance(int stance) {
  if (stance == stance_) return true;
  float heights[3] = {standingHeight, crouchHeight, proneHeight};
  // Never shorter than the capsule's caps: a shorter capsule would keep its
  // real size and sink into the floor.
  float h = std::max(heights[stance] + playerHeightMod, 2 * capsule->radius);
  if (h > capsule->height + 1e-4f && !capsule->canStandUp(h)) return false;
  capsule->setHeight(h);
  if (stance_ == 2 && stance != 2) proneRisen = true;
  stance_ = stance;
  crouched = stance == 1;
  prone = stance == 2;
  return true;
}

void PlayerMotor::updateStance(float dt) {
  InputControl* in = input_.get();
  bool alive = !fps_ || !fps_->dead();
  int wanted = stance_;
  if (in && alive) {
    if (!in->crouchHold) crouchSuppressed_ = false;
    bool crouchWanted = in->crouchHold && !crouchSuppressed_;
    if (in->pronePress) wanted = stance_ == 2 ? 0 : 2;
    else if (stance_ != 2) wanted = crouchWanted ? 1 : 0;
    // Jump or sprint from a low stance stands up; the jump press is spent
    // on that (a jump needs a new press), and a held crouch waits to be
    // pressed again.
    bool standPress = (in->jumpPress || in->sprintPress) && stance_ != 0;
    if (standPress) {
      wanted = 0;
      crouchSuppressed_ = in->crouchHold;
      if (in->jumpPress) jumpUsedForStance_ = true;
    }
  }
  if (swimming || climbing || mantling) wanted = 0;
  if (wanted != stance_ && !setStance(wanted)) {
    // No headroom: from prone try at least to crouch.
    if (stance_ == 2 && wanted == 0) setStance(1);
  }

  float heights[3] = {standingCamHeight, crouchCamHeight, proneCamHeight};
  float target = heights[stance_] + playerHeightMod;
  midPos = mathf::lerpTowards(midPos, target, camHeightSpeed, dt);
  if (std::fabs(midPos - target) < 0.002f) midPos = target;
  if (proneRisen && midPos >= target - 0.01f) proneRisen = false;
}

float PlayerMotor::speedForStance() const {
  if (prone) return proneSpeed;
  if (crouched) return crouchSpeed;
  if (sprintActive) return sprintSpeed;
  return walkSpeed;
}

// ---- [ground] --------------------------------------------------------------------

void PlayerMotor::applyPlatform() {
  auto* p = platform_.get();
  if (!p) return;
  Vec3 carried = p->transformPoint(platformLocal_);
  Vec3 delta = carried - feetPosition();
  if (delta.sqrMagnitude() > 1e-10f && delta.sqrMagnitude() < 4.0f) capsule->Move(delta);
  // A turning platform turns the player with it.
  float yaw = p->eulerAngles().y;
  float turn = mathf::deltaAngle(platformYaw_, yaw);
  platformYaw_ = yaw;
  if (std::fabs(turn) > 1e-4f && std::fabs(turn) < 90) {
    if (auto* l = look_.get()) l->Turn(turn);
    else object().setRotation(Quat::euler(0, turn, 0) * object().rotation());
  }
}

void PlayerMotor::trackPlatform() {
  // Looked for at the start of the frame, on the poses the physics step
  // left, so the query costs no extra sync of the world. The same ray says
  // what the feet stand on, for the footsteps.
  groundNormal_ = Vec3::up();
  if (!grounded) {
    platform_ = nullptr;
    return;
  }
  RaycastHit hit;
  Vec3 from = feetPosition() + Vec3::up() * 0.2f;
  RigidBody* body = nullptr;
  if (physics(*this).raycast(from, Vec3::down(), hit, 0.5f, ~layerBit(object().layer()), QueryTriggers::Ignore)) {
    body = hit.collider->attachedRigidBody();
    groundSurface_ = hit.collider->surface;
    groundNormal_ = hit.normal;
  }
  if (!body || !body->isKinematic) {
    platform_ = nullptr;
    return;
  }
  if (platform_.get() != &body->object()) {
    platform_ = &body->object();
    platformLocal_ = body->object().inverseTransformPoint(feetPosition());
    platformYaw_ = body->object().eulerAngles().y;
  }
}

void PlayerMotor::moveGround(float dt) {
  InputControl* in = input_.get();
  FPSPlayer* fps = fps_.get();
  bool alive = !fps || !fps->dead();
  trackPlatform();
  applyPlatform();
  grounded = capsule->isGrounded();
  bool groundedAtStart = grounded;
  float now = time().time();

  // Sprint: held, standing, not zoomed; with forwardSprintOnly only while
  // pushing forward more than sideways.
  bool sprintHeld = in && alive && in->sprintHold;
  if (cancelSprint && !sprintHeld) cancelSprint = false;
  bool forwardOk = forwardSprintOnly ? (inputY > 0.1f && std::fabs(inputX) <= inputY) : (inputX != 0 || inputY != 0);
  bool zoomedNow = fps && fps->zoomed;
  // In the air the sprint keeps what it had at take-off.
  if (grounded)
    sprintActive = sprintHeld && !cancelSprint && stance_ == 0 && forwardOk && !zoomedNow && !holdingObject;

  Vec3 local{inputX * strafeSpeedPerc, 0, inputY < 0 ? inputY * backwardSpeedPerc : inputY};
  if (local.sqrMagnitude() > 1) local = local.normalized();
  Vec3 wanted = object().rotation() * local * (speedForStance() * moveSpeedMult);
  wanted.y = 0;
  if (grounded) {
    horizontalVelocity_ = Vec3::moveTowards(horizontalVelocity_, wanted, groundAcceleration * dt);
  } else if (local.sqrMagnitude() > 1e-6f) {
    // Air control steers without braking: the speed carried from the
    // ground is kept, only its direction follows the input.
    float keep = std::max(wanted.magnitude(), horizontalVelocity_.magnitude());
    Vec3 steer = wanted.normalized() * keep;
    horizontalVelocity_ = Vec3::moveTowards(horizontalVelocity_, steer, groundAcceleration * airControl * dt);
  }

  // Jumps: a press is remembered for jumpBufferTime (so one made just
  // before landing counts), and the ground for ledgeGraceTime after the
  // feet left it without a jump.
  if (in && alive && in->jumpPress && !jumpUsedForStance_) jumpPressTime_ = now;
  bool onGround = grounded || (!jumping && now - lastGroundedTime_ <= ledgeGraceTime && verticalSpeed_ <= 0);
  bool mayJump = onGround && stance_ == 0 && !holdingObject && alive && now >= lastJumpTime_ + jumpDelay;
  bool grab = jumpWanted(now) || (in && in->jumpHold && !grounded);
  if (grab && inputY > 0.1f && alive && stance_ == 0 && !holdingObject) {
    // A ledge too high to jump onto is climbed: from the ground up to
    // mantleHeight, in the air what the hands reach.
    Vec3 target;
    if (findLedge(feetPosition().y + (grounded ? mantleHeight : std::min(0.8f, mantleHeight)), target)) {
      jumpPressTime_ = -16;
      startMantle(target);
      return;
    }
  }
  if (mayJump && jumpWanted(now)) {
    jumpPressTime_ = -16;
    lastJumpTime_ = now;
    verticalSpeed_ = jumpSpeed();
    jumping = true;
    grounded = false;
    groundedAtStart = false;
    platform_ = nullptr;
    if (JumpSoundActive)
      playSound(runtime(), {.clip = jumpSound, .position = feetPosition(), .volume = 0.6f, .source = "motor",
                            .via = movementAudio.get()});
  } else if (grounded) {
    // A small push down makes every grounded frame a real move (a zero
    // move would keep stale flags); the snap below keeps the feet down.
    if (verticalSpeed_ <= 0) verticalSpeed_ = -1.5f;
  } else {
    verticalSpeed_ = std::max(verticalSpeed_ - gravity * dt, -maxFallSpeed);
  }

  Vec3 motion = (horizontalVelocity_ + Vec3::up() * verticalSpeed_) * dt;
  Vec3 before = object().position();
  float feetBefore = feetPosition().y;
  CollisionFlags flags = capsule->Move(motion);
  // Under a low ceiling the controller's step-up can snag on the ceiling's
  // edge and stop the walk; then the same move without stepping is taken.
  float wantedFlat = Vec3{motion.x, 0, motion.z}.magnitude();
  if (wantedFlat > 1e-4f && capsule->stepOffset > 0 &&
      (hasFlag(flags, CollisionFlags::Sides) || hasFlag(flags, CollisionFlags::Above))) {
    Vec3 moved = object().position() - before;
    if (Vec3{moved.x, 0, moved.z}.magnitude() < wantedFlat * 0.5f) {
      object().setPosition(before);
      float keep = capsule->stepOffset;
      capsule->stepOffset = 0;
      flags = capsule->Move(motion);
      capsule->stepOffset = keep;
    }
  }
  if (hasFlag(flags, CollisionFlags::Above) && verticalSpeed_ > 0) verticalSpeed_ = 0;
  bool nowGrounded = capsule->isGrounded();
  velocity = capsule->velocity();
  // Going downhill or down a step the ground falls away faster than the
  // push down: while walking (not jumping) the feet follow it within a
  // step's height, so a slope never turns into a string of small falls.
  if (!nowGrounded && groundedAtStart && !jumping && verticalSpeed_ <= 0) {
    Vec3 held = object().position();
    capsule->Move(Vec3::down() * (capsule->stepOffset + capsule->skinWidth));
    if (capsule->isGrounded()) nowGrounded = true;
    else object().setPosition(held);
  }
  Vec3 flatMoved = object().position() - before;
  flatMoved.y = 0;
  Vec3 flat{velocity.x, 0, velocity.z};
  // Blocked by a wall: stop pushing into it so speed does not build up.
  if (hasFlag(flags, CollisionFlags::Sides))
    horizontalVelocity_ = Vec3::moveTowards(horizontalVelocity_, flat, groundAcceleration * dt);
  moving = flat.magnitude() > 0.15f && (inputX != 0 || inputY != 0);

  float feetY = feetPosition().y;
  if (!nowGrounded) {
    if (wasGrounded_ || grounded) fallStartY_ = feetY;
    fallStartY_ = std::max(fallStartY_, feetY);
    fallingDistance = std::max(0.0f, fallStartY_ - feetY);
  }
  float fallSpeed = -verticalSpeed_;
  grounded = nowGrounded;
  if (grounded && !wasGrounded_) land(fallSpeed);
  if (grounded) {
    fallStartY_ = feetY;
    lastGroundedTime_ = now;
    ladderReleasedInAir_ = false;
  }
  smoothCamera(dt, feetBefore, flatMoved, groundedAtStart && grounded);
  wasGrounded_ = grounded;
  footsteps(dt);
  // Where the feet stand on the platform now, for next frame's carry.
  if (auto* p = platform_.get()) {
    if (grounded) platformLocal_ = p->inverseTransformPoint(feetPosition());
    else platform_ = nullptr;
  }
}

void PlayerMotor::land(float fallSpeed) {
  float fell = std::max(0.0f, fallStartY_ - feetPosition().y);
  fallingDistance = 0;
  jumping = false;
  verticalSpeed_ = -1.5f;
  // The view gives a little under the landing, more the harder it was.
  if (fell > 0.3f) dipTarget_ = -std::min(maxLandDip, std::max(0.0f, fallSpeed) * landDipPerSpeed);
  if (fell > fallDamageThreshold && fps_) {
    playSound(runtime(), {.clip = fallDamageSound, .position = feetPosition(), .source = "motor",
                          .via = voiceAudio.get()});
    fps_->ApplyDamage((fell - fallDamageThreshold) * fallDamageMultiplier, nullptr, false);
  } else if (fell > 0.3f && JumpSoundActive) {
    playSound(runtime(), {.clip = landSound, .position = feetPosition(), .volume = 0.7f, .source = "motor",
                          .via = movementAudio.get()});
  }
}

// ---- [view] ---------------------------------------------------------------------------

void PlayerMotor::smoothCamera(float dt, float feetBefore, Vec3 flatMoved, bool groundedBoth) {
  // A stair step lifts (or drops) the feet by a whole step in one frame.
  // What the slope under the feet does not explain is taken up by the
  // camera's offset and given back over a few frames; on a ramp nothing is.
  if (groundedBoth) {
    float rise = feetPosition().y - feetBefore;
    float ny = std::clamp(groundNormal_.y, 0.5f, 1.0f);
    float slopeRise = flatMoved.magnitude() * std::sqrt(1 - ny * ny) / ny;
    float excess = std::fabs(rise) > slopeRise ? rise - mathf::sign(rise) * slopeRise : 0;
    stepSmooth_ -= excess;
  }
  stepSmooth_ = std::clamp(stepSmooth_, -0.6f, 0.6f);
  stepSmooth_ = mathf::lerpTowards(stepSmooth_, 0, stepSmoothSpeed, dt);
  if (std::fabs(stepSmooth_) < 1e-4f) stepSmooth_ = 0;
  // Landing: down quickly to the dip, then back up.
  dip_ = mathf::lerpTowards(dip_, dipTarget_, 22, dt);
  dipTarget_ = mathf::lerpTowards(dipTarget_, 0, 7, dt);
  if (std::fabs(dipTarget_) < 1e-4f && std::fabs(dip_) < 1e-4f) dip_ = dipTarget_ = 0;
  camOffsetY = stepSmooth_ + dip_;
}

// ---- [mantle] -------------------------------------------------------------------------

bool PlayerMotor::findLedge(float maxTop, Vec3& feetTarget) const {
  auto* cc = capsule.get();
  if (!cc) return false;
  PhysicsWorld& world = physics(*const_cast<PlayerMotor*>(this));
  uint32_t mask = ~layerBit(object().layer());
  Vec3 feet = feetPosition();
  Vec3 fwd = wallForward();
  float r = cc->radius;
  float lowest = feet.y + 0.05f;
  if (maxTop <= lowest + 0.1f) return false;
  // A wall in front, at the knees or the waist (below the ledge).
  float bestDist = INFINITY;
  Vec3 wallPoint;
  for (float h : {0.15f, 0.6f, 1.1f}) {
    float y = feet.y + h;
    if (y > maxTop - 0.05f) break;
    RaycastHit hit;
    Vec3 from{feet.x, y, feet.z};
    if (world.raycast(from, fwd, hit, r + mantleReach, mask, QueryTriggers::Ignore) && std::fabs(hit.normal.y) < 0.5f &&
        hit.distance < bestDist) {
      bestDist = hit.distance;
      wallPoint = hit.point;
    }
  }
  if (!std::isfinite(bestDist)) return false;
  // The top of that wall, a little past its face.
  Vec3 over = Vec3{wallPoint.x, 0, wallPoint.z} + fwd * (r + 0.1f);
  Vec3 probe{over.x, maxTop + 0.05f, over.z};
  RaycastHit top;
  if (!world.raycast(probe, Vec3::down(), top, maxTop + 0.05f - lowest, mask, QueryTriggers::Ignore)) return false;
  float cosLimit = std::cos(std::clamp(cc->slopeLimit, 0.0f, 90.0f) * mathf::kDeg2Rad);
  if (top.normal.y < cosLimit || top.distance < 0.02f) return false;
  float topY = top.point.y;
  if (topY <= feet.y + cc->stepOffset * 0.5f || topY > maxTop) return false;
  // Room to stand up there, and room to rise straight up to it.
  float h = std::max(standingHeight + playerHeightMod, 2 * r);
  float skin = std::max(cc->skinWidth, 1e-3f);
  float pr = r * 0.95f;
  Vec3 stand{over.x, topY + skin, over.z};
  if (world.checkCapsule(stand + Vec3::up() * (pr + 0.02f), stand + Vec3::up() * std::max(h - pr, pr + 0.03f), pr,
                         mask, QueryTriggers::Ignore, cc))
    return false;
  Vec3 rise{feet.x, std::max(topY + skin, feet.y), feet.z};
  if (world.checkCapsule(rise + Vec3::up() * (h - pr), rise + Vec3::up() * (h - pr + 0.01f), pr, mask,
                         QueryTriggers::Ignore, cc))
    return false;
  feetTarget = stand;
  return true;
}

void PlayerMotor::startMantle(Vec3 feetTarget) {
  setStance(0);
  mantling = true;
  climbing = swimming = jumping = sprintActive = false;
  mantleFrom_ = feetPosition();
  mantleTo_ = feetTarget;
  mantleStart_ = time().time();
  float share = std::clamp((feetTarget.y - mantleFrom_.y) / std::max(mantleHeight, 0.1f), 0.4f, 1.0f);
  mantleDuration_ = std::max(0.1f, mantleTime * share);
  horizontalVelocity_ = Vec3::zero();
  verticalSpeed_ = 0;
  platform_ = nullptr;
}

void PlayerMotor::moveMantle(float dt) {
  (void)dt;
  float t = std::clamp((time().time() - mantleStart_) / mantleDuration_, 0.0f, 1.0f);
  // Up first, then over the edge.
  Vec3 up{mantleFrom_.x, mantleTo_.y, mantleFrom_.z};
  Vec3 at = t < 0.6f ? Vec3::lerp(mantleFrom_, up, t / 0.6f) : Vec3::lerp(up, mantleTo_, (t - 0.6f) / 0.4f);
  object().setPosition(object().position() + (at - feetPosition()));
  moving = grounded = false;
  fallStartY_ = feetPosition().y;
  fallingDistance = 0;
  velocity = Vec3::zero();
  if (t >= 1) {
    mantling = false;
    ladderReleaseTime_ = time().time();
    capsule->Move(Vec3::down() * (capsule->skinWidth + 0.05f));
    grounded = wasGrounded_ = capsule->isGrounded();
    lastGroundedTime_ = time().time();
    verticalSpeed_ = -1.5f;
  }
}

// ---- [water] -------------------------------------------------------------------------

void PlayerMotor::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("Water")) {
    if (std::find(water_.begin(), water_.end(), Ref<Collider>(&other)) == water_.end()) water_.emplace_back(&other);
  } else if (other.object().compareTag("Ladder")) {
    if (std::find(ladders_.begin(), ladders_.end(), Ref<Collider>(&other)) == ladders_.end())
      ladders_.emplace_back(&other);
  }
}

void PlayerMotor::onTriggerExit(Collider& other) {
  std::erase_if(water_, [&](auto& r) { return !r || r.get() == &other; });
  std::erase_if(ladders_, [&](auto& r) { return !r || r.get() == &other; });
}

void PlayerMotor::updateWater(float dt) {
  std::erase_if(water_, [](auto& r) { return !r || !r->isActiveAndEnabled(); });
  Vec3 feet = feetPosition();
  bool inWater = false;
  waterSurface_ = -INFINITY;
  for (auto& w : water_) {
    Bounds b = w->bounds();
    if (feet.x < b.min.x || feet.x > b.max.x || feet.z < b.min.z || feet.z > b.max.z) continue;
    if (feet.y > b.max.y) continue;
    inWater = true;
    waterSurface_ = std::max(waterSurface_, b.max.y);
  }
  // Swimming by the depth of the water alone, with a margin before walking
  // again: a threshold on the eye height would flip between swimming and
  // crouching for a player who crouches in chest-deep water.
  bool wasSwimming = swimming;
  float depth = inWater ? waterSurface_ - feet.y : 0;
  swimming = inWater && !mantling && (wasSwimming ? depth > swimDepth - 0.1f : depth > swimDepth);
  if (swimming && !wasSwimming) {
    verticalSpeed_ = 0;
    jumping = false;
    fallingDistance = 0;
  }
  if (inWater && !swimming) groundSurface_ = "water";
  float eyeY = feet.y + midPos;
  holdingBreath = inWater && eyeY < waterSurface_;
  if (holdingBreath) {
    breathLeft -= dt;
    if (breathLeft <= 0) {
      breathLeft = 0;
      float now = time().time();
      if (now >= lastDrownTick_ + 1 && fps_) {
        lastDrownTick_ = now;
        fps_->ApplyDamage(drownDamage, nullptr, false);
      }
    }
  } else {
    breathLeft = std::min(holdBreathDuration, breathLeft + dt * holdBreathDuration / 3);
  }
}

void PlayerMotor::moveSwim(float dt) {
  InputControl* in = input_.get();
  bool alive = !fps_ || !fps_->dead();
  grounded = false;
  sprintActive = false;
  moving = inputX != 0 || inputY != 0;
  float eyeY = feetPosition().y + midPos;
  float ceiling = waterSurface_ + swimSurfaceOffset;
  // Out over an edge: at the surface, pushing at a wall whose top is in reach.
  if (in && alive && inputY > 0.1f && eyeY > waterSurface_ - 0.3f) {
    Vec3 target;
    if (findLedge(std::min(eyeY + 0.6f, feetPosition().y + mantleHeight + 0.4f), target)) {
      startMantle(target);
      return;
    }
  }
  Vec3 fwd = viewForward();
  Vec3 right = object().right();
  Vec3 dir = fwd * inputY + right * inputX;
  float up = 0;
  if (in && alive) up = (in->jumpHold ? 1.0f : 0.0f) - (in->crouchHold ? 1.0f : 0.0f);
  dir += Vec3::up() * up;
  if (dir.sqrMagnitude() > 1) dir = dir.normalized();
  Vec3 motion = dir * (swimSpeed * moveSpeedMult * dt);
  // Without a stroke up or down the body floats back to the surface.
  if (up == 0 && eyeY < ceiling) motion.y += buoyancySpeed * dt;
  if (eyeY + motion.y > ceiling) motion.y = std::min(motion.y, ceiling - eyeY);
  capsule->Move(motion);
  velocity = capsule->velocity();
  horizontalVelocity_ = Vec3{velocity.x, 0, velocity.z};
  verticalSpeed_ = 0;
  fallStartY_ = feetPosition().y;
  wasGrounded_ = false;
  smoothCamera(dt, 0, {}, false);
}

// ---- [ladder] -------------------------------------------------------------------------

void PlayerMotor::moveClimb(float dt) {
  InputControl* in = input_.get();
  bool alive = !fps_ || !fps_->dead();
  sprintActive = false;
  jumping = false;
  float now = time().time();
  // Looking down while pushing forward climbs down.
  float pitch = look_ ? look_->inputY : 0;
  float upDown = inputY * (pitch < -45 ? -1.0f : 1.0f);
  if (in && alive && in->jumpPress) {
    // Let go backwards; the ladder can be taken again once clear of it.
    climbing = false;
    ladderReleaseTime_ = now;
    ladderReleasedInAir_ = true;
    horizontalVelocity_ = wallForward() * -3.0f;
    verticalSpeed_ = jumpSpeed() * 0.5f;
    lastJumpTime_ = now;
    jumping = true;
    return;
  }
  // At the foot, going down means stepping off onto the floor.
  if (grounded && upDown < -0.05f) {
    climbing = false;
    ladderReleaseTime_ = now;
    moveGround(dt);
    return;
  }
  // At the top, climbing on steps off onto the ledge the ladder leads to.
  if (upDown > 0.1f) {
    Vec3 target;
    if (findLedge(feetPosition().y + std::min(1.0f, mantleHeight), target)) {
      climbing = false;
      ladderReleaseTime_ = now;
      startMantle(target);
      return;
    }
  }
  Vec3 motion = Vec3::up() * (upDown * climbSpeed * dt) + object().right() * (inputX * climbSpeed * 0.5f * dt);
  float feetBefore = feetPosition().y;
  capsule->Move(motion);
  velocity = capsule->velocity();
  grounded = capsule->isGrounded();
  moving = std::fabs(upDown) > 0.05f;
  verticalSpeed_ = 0;
  horizontalVelocity_ = Vec3::zero();
  fallStartY_ = feetPosition().y;
  fallingDistance = 0;
  wasGrounded_ = grounded;
  if (grounded) lastGroundedTime_ = now;
  (void)feetBefore;
  smoothCamera(dt, 0, {}, false);
}

// ---- [sound] --------------------------------------------------------------------------

void PlayerMotor::footsteps(float dt) {
  // Breath after a long sprint, once the sprint ends.
  if (sprintActive) {
    sprintTime_ += dt;
  } else {
    if (sprintTime_ >= breathAfterSprint && breathAfterSprint > 0)
      playSound(runtime(), {.clip = breathingSound, .position = eyePosition(), .volume = 0.8f, .source = "voice",
                            .via = voiceAudio.get()});
    sprintTime_ = sprintTime_ >= breathAfterSprint ? 0 : std::max(0.0f, sprintTime_ - dt);
  }
  if (!grounded || !moving) return;
  // The rhythm advances with the distance walked; a step lands at each
  // multiple of pi, where the head bob is at its lowest.
  float dist = Vec3{velocity.x, 0, velocity.z}.magnitude() * dt;
  float length = stepLength * (sprintActive ? 1.3f : 1.0f);
  float before = std::floor(stepPhase / mathf::kPi);
  stepPhase += dist / length * mathf::kPi;
  if (std::floor(stepPhase / mathf::kPi) != before) {
    std::string surface = groundSurface_.empty() ? defaultSurface : groundSurface_;
    if (!surface.empty()) surface[0] = char(std::toupper(static_cast<unsigned char>(surface[0])));
    float vol = crouched || prone ? 0.35f : (sprintActive ? 0.9f : 0.6f);
    playSound(runtime(), {.clip = footstepPrefix + surface, .position = feetPosition(), .volume = vol,
                          .pitch = random().range(0.92f, 1.08f), .source = "footsteps", .via = movementAudio.get()});
  }
  // Kept small so the float keeps its precision over a long walk.
  if (stepPhase > 200 * mathf::kPi) stepPhase -= 200 * mathf::kPi;
}

// ---- [lean] ---------------------------------------------------------------------------

void PlayerMotor::updateLean(float dt) {
  InputControl* in = input_.get();
  bool alive = !fps_ || !fps_->dead();
  float target = 0;
  if (in && alive && grounded && !prone && !sprintActive && !swimming && !climbing && !mantling)
    target = (in->leanRightHold ? 1.0f : 0.0f) - (in->leanLeftHold ? 1.0f : 0.0f);
  if (target != 0 && capsule) {
    // Do not put the head through a wall.
    Vec3 eye = feetPosition() + Vec3::up() * midPos;
    Vec3 side = object().right() * mathf::sign(target);
    RaycastHit hit;
    float reach = leanDistance + leanColliderRadius;
    if (physics(*this).sphereCast(eye, leanColliderRadius * 0.8f, side, hit, reach,
                                  ~layerBit(object().layer()), QueryTriggers::Ignore))
      target *= mathf::clamp01((hit.distance - leanColliderRadius * 0.2f) / leanDistance);
  }
  leanAmt = dt > 0 ? mathf::moveTowards(leanAmt, target, leanSpeed * dt) : target;
  if (auto* l = leanObj.get()) {
    Vec3 feetLocal = object().inverseTransformPoint(feetPosition());
    float drop = std::fabs(leanAmt) * 0.08f;  // the head comes down a little round a corner
    l->setLocalPosition(feetLocal + Vec3{leanAmt * leanDistance, midPos - drop, 0});
    l->setLocalRotation(Quat::euler(0, 0, -leanAmt * leanRoll));
  }
}

// ---- [carry] --------------------------------------------------------------------------

void PlayerMotor::setCarryCollision(RigidBody* body, bool ignore) {
  // What the player carries does not push the player who carries it.
  if (!body || !capsule) return;
  auto& world = physics(*this);
  for (auto* c : body->object().getComponentsInChildren<Collider>(true)) {
    world.ignoreCollision(capsule.get(), c, ignore);
    if (auto* l = leanCol.get()) world.ignoreCollision(l, c, ignore);
  }
}

bool PlayerMotor::PickUpObject(RigidBody* body) {
  if (!body || holdingObject) return false;
  if (body->isKinematic || body->mass > maxCarryMass) return false;
  heldBody = body;
  holdingObject = true;
  body->useGravity = false;
  body->wakeUp();
  setCarryCollision(body, true);
  return true;
}

void PlayerMotor::DropObject(bool throwIt) {
  if (!holdingObject) return;
  holdingObject = false;
  dropTime = time().time();
  if (auto* b = heldBody.get()) {
    b->useGravity = true;
    if (throwIt) b->setVelocity(b->velocity() + viewForward() * throwSpeed);
    setCarryCollision(b, false);
  }
  heldBody = nullptr;
}

void PlayerMotor::updateCarry(float dt) {
  if (!holdingObject) return;
  RigidBody* b = heldBody.get();
  if (!b || !b->isActiveAndEnabled() || (fps_ && fps_->dead()) || swimming || climbing || mantling) {
    DropObject(false);
    return;
  }
  Vec3 hold = eyePosition() + viewForward() * carryDistance;
  Vec3 offset = hold - b->worldCenterOfMass();
  if (offset.magnitude() > carryBreakDistance) {
    DropObject(false);
    return;
  }
  b->setVelocity(offset * carrySpeed);
  b->setAngularVelocity(b->angularVelocity() * std::max(0.0f, 1 - 10 * dt));
}

void PlayerMotor::Teleport(Vec3 feet, float yaw) {
  if (holdingObject) DropObject(false);
  platform_ = nullptr;
  mantling = false;
  horizontalVelocity_ = Vec3::zero();
  verticalSpeed_ = 0;
  Vec3 offset = object().position() - feetPosition();
  object().setPosition(feet + offset);
  object().setRotation(Quat::euler(0, yaw, 0));
  if (auto* l = look_.get()) l->SetView(yaw, 0);
  fallStartY_ = feet.y;
  fallingDistance = 0;
  stepSmooth_ = dip_ = dipTarget_ = camOffsetY = 0;
  updateLean(0);
}

}  // namespace game
