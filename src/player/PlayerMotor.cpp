#include "player/PlayerMotor.h"

#include <algorithm>
#include <cmath>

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
      .field("jumpSpeed", &PlayerMotor::jumpSpeed, "[m/s]")
      .field("gravity", &PlayerMotor::gravity, "[m/s2]")
      .field("maxFallSpeed", &PlayerMotor::maxFallSpeed, "[m/s]")
      .field("fallDamageThreshold", &PlayerMotor::fallDamageThreshold, "free fall height [m]")
      .field("fallDamageMultiplier", &PlayerMotor::fallDamageMultiplier, "hit points per metre beyond")
      .field("jumpDelay", &PlayerMotor::jumpDelay, "[s] between landing and jumping")
      .field("standingHeight", &PlayerMotor::standingHeight, "capsule height [m]")
      .field("crouchHeight", &PlayerMotor::crouchHeight, "[m]")
      .field("proneHeight", &PlayerMotor::proneHeight, "[m]")
      .field("standingCamHeight", &PlayerMotor::standingCamHeight, "eye above the feet [m]")
      .field("crouchCamHeight", &PlayerMotor::crouchCamHeight, "[m]")
      .field("proneCamHeight", &PlayerMotor::proneCamHeight, "[m]")
      .field("camHeightSpeed", &PlayerMotor::camHeightSpeed, "[1/s]")
      .field("playerHeightMod", &PlayerMotor::playerHeightMod, "[m]")
      .field("leanDistance", &PlayerMotor::leanDistance, "[m]")
      .field("leanRoll", &PlayerMotor::leanRoll, "[deg]")
      .field("leanSpeed", &PlayerMotor::leanSpeed, "[1/s]")
      .field("holdBreathDuration", &PlayerMotor::holdBreathDuration, "[s]")
      .field("drownDamage", &PlayerMotor::drownDamage, "hit points per second")
      .field("maxCarryMass", &PlayerMotor::maxCarryMass, "[kg]")
      .field("carryDistance", &PlayerMotor::carryDistance, "[m]")
      .field("throwSpeed", &PlayerMotor::throwSpeed, "[m/s]")
      .field("forwardSprintOnly", &PlayerMotor::forwardSprintOnly)
      .field("sprintReload", &PlayerMotor::sprintReload)
      .field("JumpSoundActive", &PlayerMotor::JumpSoundActive)
      .field("jumpSound", &PlayerMotor::jumpSound)
      .field("landSound", &PlayerMotor::landSound)
      .field("fallDamageSound", &PlayerMotor::fallDamageSound)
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
  if (leanCol) physics(*this).ignoreCollision(capsule.get(), leanCol.get());
  updateLean(0);
}

void PlayerMotor::onDisable() {
  if (holdingObject) DropObject(false);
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

  hideWeapon = holdingObject;
  updateWater(dt);
  // Ladders: on one while touching it, unless standing at its foot without
  // pushing (then the player just walks away).
  bool onLadder = false;
  std::erase_if(ladders_, [](auto& r) { return !r || !r->isActiveAndEnabled(); });
  if (!ladders_.empty() && !swimming) onLadder = !grounded || inputY > 0.1f || climbing;
  if (climbing && !onLadder && inputY > 0) verticalSpeed_ = 0;
  climbing = onLadder;
  lowerGunForClimb = climbing;
  lowerGunForSwim = swimming;

  updateStance(dt);
  if (climbing) moveClimb(dt);
  else if (swimming) moveSwim(dt);
  else moveGround(dt);
  updateLean(dt);
  updateCarry(dt);
}

// ---- [stance] -------------------------------------------------------------------

bool PlayerMotor::setStance(int stance) {
  if (stance == stance_) return true;
  float heights[3] = {standingHeight, crouchHeight, proneHeight};
  float h = heights[stance] + playerHeightMod;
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
    if (in->pronePress) wanted = stance_ == 2 ? 0 : 2;
    else if (stance_ != 2) wanted = in->crouchHold ? 1 : 0;
    // Jumping from a low stance stands up first.
    if (in->jumpPress && stance_ != 0) {
      wanted = 0;
      jumpQueued_ = false;
    }
  }
  if (swimming || climbing) wanted = 0;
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
}

void PlayerMotor::trackPlatform() {
  // Looked for at the start of the frame, on the poses the physics step
  // left, so the query costs no extra sync of the world.
  if (!grounded) {
    platform_ = nullptr;
    return;
  }
  RaycastHit hit;
  Vec3 from = feetPosition() + Vec3::up() * 0.2f;
  RigidBody* body = nullptr;
  if (physics(*this).raycast(from, Vec3::down(), hit, 0.5f, ~layerBit(object().layer()), QueryTriggers::Ignore))
    body = hit.collider->attachedRigidBody();
  if (!body || !body->isKinematic) {
    platform_ = nullptr;
    return;
  }
  if (platform_.get() != &body->object()) {
    platform_ = &body->object();
    platformLocal_ = body->object().inverseTransformPoint(feetPosition());
  }
}

void PlayerMotor::moveGround(float dt) {
  InputControl* in = input_.get();
  FPSPlayer* fps = fps_.get();
  bool alive = !fps || !fps->dead();
  trackPlatform();
  applyPlatform();
  grounded = capsule->isGrounded();

  // Sprint: held, standing, not zoomed; with forwardSprintOnly only while
  // pushing forward more than sideways.
  bool sprintHeld = in && alive && in->sprintHold;
  if (cancelSprint && !sprintHeld) cancelSprint = false;
  bool forwardOk = forwardSprintOnly ? (inputY > 0.1f && std::fabs(inputX) <= inputY) : (inputX != 0 || inputY != 0);
  bool reloadOk = sprintReload || !(fps && fps->IronsightsComponent && fps->IronsightsComponent->reloading);
  bool zoomedNow = fps && fps->zoomed;
  sprintActive = sprintHeld && !cancelSprint && stance_ == 0 && forwardOk && reloadOk && !zoomedNow && !holdingObject;

  Vec3 local{inputX * strafeSpeedPerc, 0, inputY < 0 ? inputY * backwardSpeedPerc : inputY};
  if (local.sqrMagnitude() > 1) local = local.normalized();
  Vec3 wanted = object().rotation() * local * (speedForStance() * moveSpeedMult);
  wanted.y = 0;
  float accel = groundAcceleration * (grounded ? 1.0f : airControl);
  horizontalVelocity_ = Vec3::moveTowards(horizontalVelocity_, wanted, accel * dt);

  float now = time().time();
  if (grounded) {
    // A small push down keeps the capsule on slopes and steps, and makes
    // every grounded frame a real move (a zero move would keep stale flags).
    if (verticalSpeed_ <= 0) verticalSpeed_ = -1.5f;
    bool jumpNow = in && alive && in->jumpPress && stance_ == 0 && now > lastLandTime_ + jumpDelay;
    if (jumpNow && !holdingObject) {
      verticalSpeed_ = jumpSpeed;
      jumping = true;
      grounded = false;
      platform_ = nullptr;
      if (JumpSoundActive) playSound(runtime(), {.clip = jumpSound, .position = feetPosition(), .volume = 0.6f, .source = "motor"});
    }
  } else {
    verticalSpeed_ = std::max(verticalSpeed_ - gravity * dt, -maxFallSpeed);
  }

  Vec3 motion = (horizontalVelocity_ + Vec3::up() * verticalSpeed_) * dt;
  Vec3 before = object().position();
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
  Vec3 flat{velocity.x, 0, velocity.z};
  // Blocked by a wall: stop pushing into it so speed does not build up.
  if (hasFlag(flags, CollisionFlags::Sides)) horizontalVelocity_ = Vec3::moveTowards(horizontalVelocity_, flat, accel * dt);
  moving = flat.magnitude() > 0.15f && (inputX != 0 || inputY != 0);

  float feetY = feetPosition().y;
  if (!nowGrounded) {
    if (wasGrounded_ || grounded) fallStartY_ = feetY;
    fallStartY_ = std::max(fallStartY_, feetY);
    fallingDistance = std::max(0.0f, fallStartY_ - feetY);
  }
  grounded = nowGrounded;
  if (grounded && !wasGrounded_) land();
  if (grounded) fallStartY_ = feetY;
  wasGrounded_ = grounded;
  // Where the feet stand on the platform now, for next frame's carry.
  if (auto* p = platform_.get()) {
    if (grounded) platformLocal_ = p->inverseTransformPoint(feetPosition());
    else platform_ = nullptr;
  }
}

void PlayerMotor::land() {
  float fell = std::max(0.0f, fallStartY_ - feetPosition().y);
  fallingDistance = 0;
  jumping = false;
  lastLandTime_ = time().time();
  verticalSpeed_ = -1.5f;
  if (fell > fallDamageThreshold && fps_) {
    playSound(runtime(), {.clip = fallDamageSound, .position = feetPosition(), .source = "motor"});
    fps_->ApplyDamage((fell - fallDamageThreshold) * fallDamageMultiplier, nullptr, false);
  } else if (fell > 0.3f && JumpSoundActive) {
    playSound(runtime(), {.clip = landSound, .position = feetPosition(), .volume = 0.7f, .source = "motor"});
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
  // Swimming once the water reaches the chest; the head decides the breath.
  bool wasSwimming = swimming;
  swimming = inWater && waterSurface_ - feet.y > midPos * 0.65f;
  if (swimming && !wasSwimming) {
    verticalSpeed_ = 0;
    jumping = false;
    fallingDistance = 0;
  }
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
  Vec3 fwd = viewForward();
  Vec3 right = object().right();
  Vec3 dir = fwd * inputY + right * inputX;
  float up = 0;
  if (in && alive) up = (in->jumpHold ? 1.0f : 0.0f) - (in->crouchHold ? 1.0f : 0.0f);
  dir += Vec3::up() * up;
  if (dir.sqrMagnitude() > 1) dir = dir.normalized();
  Vec3 motion = dir * (swimSpeed * moveSpeedMult * dt);
  // Float at the surface: the eye stays a little above it unless diving.
  float eyeY = feetPosition().y + midPos;
  float ceiling = waterSurface_ + swimSurfaceOffset;
  if (eyeY + motion.y > ceiling) motion.y = std::min(motion.y, ceiling - eyeY);
  if (dir.sqrMagnitude() < 1e-6f && eyeY < ceiling - 0.05f && !holdingBreath) motion.y = 0;
  capsule->Move(motion);
  velocity = capsule->velocity();
  horizontalVelocity_ = Vec3{velocity.x, 0, velocity.z};
  verticalSpeed_ = 0;
  fallStartY_ = feetPosition().y;
  wasGrounded_ = false;
}

// ---- [ladder] -------------------------------------------------------------------------

void PlayerMotor::moveClimb(float dt) {
  InputControl* in = input_.get();
  bool alive = !fps_ || !fps_->dead();
  sprintActive = false;
  jumping = false;
  // Looking down while pushing forward climbs down.
  float pitch = look_ ? look_->inputY : 0;
  float upDown = inputY * (pitch < -45 ? -1.0f : 1.0f);
  Vec3 motion = Vec3::up() * (upDown * climbSpeed * dt) + object().right() * (inputX * climbSpeed * 0.5f * dt);
  if (in && alive && in->jumpPress) {
    // Let go backwards.
    ladders_.clear();
    climbing = false;
    horizontalVelocity_ = object().forward() * -3.0f;
    verticalSpeed_ = jumpSpeed * 0.5f;
    return;
  }
  capsule->Move(motion);
  velocity = capsule->velocity();
  grounded = capsule->isGrounded();
  moving = std::fabs(upDown) > 0.05f;
  verticalSpeed_ = 0;
  horizontalVelocity_ = Vec3::zero();
  fallStartY_ = feetPosition().y;
  fallingDistance = 0;
  wasGrounded_ = grounded;
}

// ---- [lean] ---------------------------------------------------------------------------

void PlayerMotor::updateLean(float dt) {
  InputControl* in = input_.get();
  bool alive = !fps_ || !fps_->dead();
  float target = 0;
  if (in && alive && grounded && !prone && !sprintActive && !swimming && !climbing)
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

bool PlayerMotor::PickUpObject(RigidBody* body) {
  if (!body || holdingObject) return false;
  if (body->isKinematic || body->mass > maxCarryMass) return false;
  heldBody = body;
  holdingObject = true;
  body->useGravity = false;
  body->wakeUp();
  return true;
}

void PlayerMotor::DropObject(bool throwIt) {
  if (!holdingObject) return;
  holdingObject = false;
  dropTime = time().time();
  if (auto* b = heldBody.get()) {
    b->useGravity = true;
    if (throwIt) b->setVelocity(b->velocity() + viewForward() * throwSpeed);
  }
  heldBody = nullptr;
}

void PlayerMotor::updateCarry(float dt) {
  if (!holdingObject) return;
  RigidBody* b = heldBody.get();
  if (!b || !b->isActiveAndEnabled() || (fps_ && fps_->dead()) || swimming || climbing) {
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
  horizontalVelocity_ = Vec3::zero();
  verticalSpeed_ = 0;
  Vec3 offset = object().position() - feetPosition();
  object().setPosition(feet + offset);
  object().setRotation(Quat::euler(0, yaw, 0));
  if (auto* l = look_.get()) l->SetView(yaw, 0);
  fallStartY_ = feet.y;
  fallingDistance = 0;
  updateLean(0);
}

}  // namespace game
