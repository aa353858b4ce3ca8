// PlayerCharacter: placing the models under the player, the renderer modes
// of the two views, and the locomotion parameters of both state machines.
#include <algorithm>
#include <cmath>

#include "platform/animation/SkinnedModel.h"
#include "platform/math/Mathf.h"
#include "platform/core/Time.h"
#include "platform/render/Renderer.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/SmoothMouseLook.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;
namespace mf = eng::mathf;

namespace {
// Degrees per radian, for the atan2 results in locomotion().
constexpr float kRadToDeg = 57.29577951308232f;
// The camera rig's smoothing is a rate; the body's smooth-damp takes a time.
float smoothTimeOf(float rate) { return rate > 1e-4f ? 1.0f / rate : 1e-4f; }
// Dropping y turns a pitched forward into a compass heading. Looking straight up or down leaves
// almost no length to normalize, so world forward stands in for it.
Vec3 flatForward(const SceneObject& o) {
  Vec3 f = o.forward();
  f.y = 0;
  return f.sqrMagnitude() > 1e-8f ? f.normalized() : Vec3::forward();
}
}  // namespace

// ---- placement -------------------------------------------------------------------

void PlayerCharacter::placeFirstPerson(float sdt) {
  PlayerMotor& m = *PlayerMotorComponent;
  CameraControl& cc = *CameraControlComponent;
  // Each stance branch eases the same offsets towards its own targets, so a change of stance
  // blends instead of jumping. The eased values are then turned into a position and a yaw below.
  bool unarmed = kind() == 0;
  float heightTarget = modelUpFP, scaleTarget = modelStandScale;
  bool sprintStance = false;
  // The order settles overlaps: a crouch wins over swimming, and prone or swimming wins over
  // sprinting. This branch and the standing one leave height and scale to the shared step after
  // the chain.
  if (m.crouched && !m.prone) {
    bool strafing = unarmed && m.moving && (moveDir == 2 || moveDir == 3);
    rotAngleAmt = mf::moveTowards(rotAngleAmt, strafing ? yawAngUnarmedCrouchStrafe : 0, 100 * sdt);
    modelForwardAmt = mf::lerpTowards(modelForwardAmt, modelForwardCrouch, 1, sdt);
    modelPitchAmt = mf::moveTowards(modelPitchAmt, modelPitchCrouch, 32 * sdt);
    heightTarget = unarmed ? modelUpCrouchUnarmed : modelUpCrouch;
    scaleTarget = modelCrouchScale;
  } else if (m.prone || m.swimming) {
    rotAngleAmt = mf::moveTowards(rotAngleAmt, 0, 100 * sdt);
    modelForwardAmt = mf::moveTowards(modelForwardAmt, modelForwardDown, 10 * sdt);
    modelPitchAmt = mf::moveTowards(modelPitchAmt, modelPitch, 32 * sdt);
  } else if (m.sprintActive) {
    sprintStance = true;
    rotAngleAmt = mf::moveTowards(rotAngleAmt, 0, 100 * sdt);
    // The shift goes against the strafe: with a positive sprintStrafeRight, running right (moveDir
    // 3) moves the body to the left and running left (2) moves it to the right.
    float side = moveDir == 3 ? -sprintStrafeRight : moveDir == 2 ? sprintStrafeRight : 0;
    modelRightAmt = mf::lerpTowards(modelRightAmt, side, 7, sdt);
    modelForwardAmt = mf::lerpTowards(modelForwardAmt, modelForwardSprint, 1, sdt);
    modelPitchAmt = mf::moveTowards(modelPitchAmt, modelPitchRun, 32 * sdt);
    modelUpAmt = mf::moveTowards(modelUpAmt, modelUpRun, 8 * sdt);
    modelScaleAmt = mf::moveTowards(modelScaleAmt, modelStandScale, 1 * sdt);
  } else {
    if (m.moving) {
      rotAngleAmt = mf::moveTowards(rotAngleAmt, forwardYawAng, 100 * sdt);
    } else {
      idleYawAngAmt = unarmed ? idleYawAngUnarmed : idleYawAng;
      // Turning on the spot twists the body at 200 degrees per second, twice the rate of settling
      // back. With idleYawAngAmt at 10, a turn to moveDir 3 aims for -10 and one to moveDir 2 aims
      // for 50.
      if (moveDir == 3) rotAngleAmt = mf::moveTowards(rotAngleAmt, idleYawAngAmt - 20, 200 * sdt);
      else if (moveDir == 2) rotAngleAmt = mf::moveTowards(rotAngleAmt, idleYawAngAmt + 40, 200 * sdt);
      else rotAngleAmt = mf::moveTowards(rotAngleAmt, idleYawAngAmt, 100 * sdt);
    }
    modelForwardAmt = mf::lerpTowards(modelForwardAmt, modelForward, 1, sdt);
    modelPitchAmt = mf::moveTowards(modelPitchAmt, modelPitch, 32 * sdt);
  }
  // The sprint branch has already moved these three values towards its own targets; stepping them
  // again here would pull them back to the standing ones in the same frame.
  if (!sprintStance) {
    modelUpAmt = mf::moveTowards(modelUpAmt, heightTarget, 8 * sdt);
    modelScaleAmt = mf::moveTowards(modelScaleAmt, scaleTarget, 1 * sdt);
    modelRightAmt = mf::lerpTowards(modelRightAmt, 0, 7, sdt);
  }

  SceneObject& me = object();
  SceneObject& player = *playerObj;
  me.setLocalScale(Vec3::one() * modelScaleAmt);
  // A smoothing time of 0 would divide by zero in the spring.
  float smoothTime = std::max(modelPosSmoothSpeed, 1e-4f);
  // modelUpAmt is subtracted, so a larger value sinks the model: feet at 2.0 with 0.1 give a
  // target height of 1.9.
  tempSmoothedPos = feet() - Vec3::up() * modelUpAmt;
  tempBodyPosition = Vec3::smoothDamp(tempBodyPosition, tempSmoothedPos, dampvel, smoothTime, sdt);
  Vec3 fwd = flatForward(player);
  Vec3 right = Vec3::cross(Vec3::up(), fwd);
  // The forward and right offsets are added after the spring. Inside it they would lag whenever
  // the player turns, and the body would drift through the view.
  me.setPosition(tempBodyPosition + fwd * modelForwardAmt + right * modelRightAmt);
  float yaw = player.eulerAngles().y;
  tempBodyAngles = {modelPitchAmt, yaw + rotAngleAmt + swimFireAngAmt + bodyAngAmt, 0};
  me.setEulerAngles(tempBodyAngles);

  // For the first millisecond after tpswitchTime the body stays unshown and the spring time is
  // tiny, so the model snaps to the player before it is seen. Sprinting skips that wait.
  // modelPosSmoothSpeed holds a time in seconds and takes effect on the next call.
  if (time().time() > tpswitchTime + 0.001f || m.sprintActive) {
    showRenderers(fpBodySkinnedMesh, {}, true);
    modelPosSmoothSpeed = smoothTimeOf(cc.lerpSpeedAmt);
  } else {
    modelPosSmoothSpeed = 0.0001f;
  }
}

// Uses the same tempBodyPosition and dampvel as the first-person placement, so a view switch
// carries on from where the body is. Only the height offset applies here, and the first-person
// body mesh is hidden.
void PlayerCharacter::placeThirdPerson(float sdt) {
  CameraControl& cc = *CameraControlComponent;
  SceneObject& me = object();
  SceneObject& player = *playerObj;
  me.setLocalScale(Vec3::one() * tpMeshScale);
  tempSmoothedPos = feet() - Vec3::up() * modelUp;
  tempBodyPosition = Vec3::smoothDamp(tempBodyPosition, tempSmoothedPos, dampvel, smoothTimeOf(cc.lerpSpeedAmt), sdt);
  me.setPosition(tempBodyPosition);
  tempBodyAngles = {0, player.eulerAngles().y + swimFireAngAmt + bodyAngAmt, 0};
  // locomotion() ramps slerpSpeedAmt. At 36 and a step of 0.02 s the model covers 0.72 of the
  // remaining turn; the clamp keeps a long frame from turning it past the target.
  me.setRotation(Quat::slerp(me.rotation(), Quat::euler(tempBodyAngles), mf::clamp01(sdt * slerpSpeedAmt)));
  showRenderers(fpBodySkinnedMesh, {}, false);
}

// Works on changes only: tpModeState is true once the first-person setup has been applied and
// false once the outside view has been restored, so the lists are not walked every frame.
void PlayerCharacter::rendererModes() {
  bool tp = seenFromOutside();
  bool switchOff = !displayVisibleBody || DisableTpBodyInFPS;
  if (tp && tpModeState) {
    for (auto& s : AllSkinnedMeshes)
      if (auto* p = s.get()) p->shadowCasting = ShadowCasting::On;
    for (auto& r : AllMeshRenderers)
      if (auto* p = r.get()) p->shadowCasting = ShadowCasting::On;
    // Only what the first-person mode switched off comes back: a muzzle
    // flash the weapon keeps hidden stays hidden.
    if (switchOff) {
      for (auto& s : AllSkinnedMeshes)
        if (auto* p = s.get()) p->visible = true;
      // Renderers beyond the end of meshesShown_ have no remembered state and are left as they
      // are.
      for (size_t i = 0; i < AllMeshRenderers.size() && i < meshesShown_.size(); ++i)
        if (auto* p = AllMeshRenderers[i].get(); p && meshesShown_[i]) p->visible = true;
    }
    tpModeState = false;
  } else if (!tp && !tpModeState) {
    for (auto& s : AllSkinnedMeshes)
      if (auto* p = s.get()) p->shadowCasting = ShadowCasting::ShadowsOnly;
    for (auto& r : AllMeshRenderers)
      if (auto* p = r.get()) p->shadowCasting = ShadowCasting::ShadowsOnly;
    if (switchOff) {
      // The visibility must be recorded before showRenderers() hides everything; afterwards every
      // entry would read false and nothing would come back.
      meshesShown_.assign(AllMeshRenderers.size(), false);
      for (size_t i = 0; i < AllMeshRenderers.size(); ++i)
        if (auto* p = AllMeshRenderers[i].get()) meshesShown_[i] = p->visible;
      showRenderers(AllSkinnedMeshes, AllMeshRenderers, false);
    }
    tpModeState = true;
  }
}

// ---- locomotion ------------------------------------------------------------------------

void PlayerCharacter::locomotion(float dt, float sdt) {
  // The steps build on each other: inputs give moveDir and speed, the prone transition can freeze
  // moveState, and moveState then decides how the body may turn. The placement methods read the
  // resulting angles and offsets.
  PlayerMotor& m = *PlayerMotorComponent;
  CameraControl& cc = *CameraControlComponent;
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  SmoothMouseLook* look = SmoothMouseLookComponent.get();
  InputControl* in = InputComponent.get();
  AnimParams& a = *anim;
  const float now = time().time();
  const float dz = in ? in->deadzone : 0.2f;
  const bool tp = thirdPerson();
  const float hDelta = look ? look->horizontalDelta : 0;

  // 1-3: inputs
  moveInputs = {m.inputX, m.inputY};
  // The smoothed input drives only the speed. Directions are chosen from the raw input, so they
  // respond at once while the speed ramps.
  moveSmoothed.x = mf::lerpTowards(moveSmoothed.x, moveInputs.x, inputSmoothingSpeed, sdt);
  moveSmoothed.y = mf::lerpTowards(moveSmoothed.y, moveInputs.y, inputSmoothingSpeed, sdt);
  setBothDamped("MoveX", m.inputX, 0.3f, dt);
  setBothDamped("MoveY", m.inputY, 0.4f, dt);
  // Each stamp stops when the other state begins, so now - idleTime is how long the player has
  // been moving, and now - moveTime how long standing still.
  if (m.moving) moveTime = now;
  else idleTime = now;

  // 4: how far the view turns away from the body
  if (!m.swimming && now > cc.tpPressTime + 0.15f) {
    // The two views measure different things: third person takes the degrees between the model and
    // its wanted yaw, first person a smoothed look delta. The turn threshold below differs for
    // that reason.
    if (tp) facingAngleDelta = mf::deltaAngle(object().eulerAngles().y, tempBodyAngles.y);
    else facingAngleDelta = mf::lerpTowards(facingAngleDelta, hDelta, 10, dt);
  } else {
    facingAngleDelta = 0;
  }
  if (std::fabs(hDelta) > 0.5f && (zoomed() || now < fireTime + fireUpTime * 0.4f)) {
    turnTimer += dt;
    // After 0.6 s of steady turning while aiming, the value is set just above the third-person
    // threshold of 16, so the turning step plays.
    if (turnTimer > 0.6f) facingAngleDelta = 16.5f;
  } else {
    turnTimer = 0;
  }

  // 5-7: forward speed and move direction
  forwardSpeedAmt = std::max(std::fabs(moveSmoothed.y), std::fabs(moveSmoothed.x));
  if (m.prone && moveSmoothed.y < 0) forwardSpeedAmt = -forwardSpeedAmt;
  bool turnInPlace = false, turningInPlace = false;
  // moveDir is 0 for none, 1 forward, 2 left, 3 right and 4 back. Forward and back win over
  // sideways, so x 1 with y 0.3 and a dead zone of 0.2 still gives 1.
  if (moveInputs.y > dz) {
    moveDir = 1;
  } else if (moveInputs.y < -dz) {
    moveDir = 4;
  } else if (moveInputs.x > dz) {
    moveDir = 3;
    if (meleeMove) forwardSpeedAmt = 0.5f;
  } else if (meleeMove) {
    // Without a stick direction a standing swing picks the sidestep: swingSide steps right at 0.5,
    // otherwise left at -0.4. Prone, only real left input steps left; the rest falls through to
    // turning in place.
    bool swingSide = w && w->swingSide;
    if (!m.prone && swingSide) {
      moveDir = 3;
      forwardSpeedAmt = 0.5f;
    } else if (moveInputs.x < -dz || (!m.prone && !swingSide)) {
      moveDir = 2;
      forwardSpeedAmt = -0.4f;
    } else {
      turnInPlace = true;
    }
  } else if (moveInputs.x < -dz) {
    moveDir = 2;
  } else {
    turnInPlace = true;
  }
  if (turnInPlace) {
    // For 0.35 s after the last movement no turning step may start, so coming to a stop does not
    // flicker into one.
    if (now < moveTime + 0.35f) {
      moveDir = 0;
    } else if (m.swimming && in && (in->jumpHold || in->crouchHold)) {
      // A stroke straight up or down has no stick input, so it borrows the forward direction at
      // full speed.
      moveDir = 1;
      forwardSpeedAmt = 1;
    } else {
      float threshold = tp ? 16.0f : 0.4f;
      moveDir = facingAngleDelta > threshold ? 3 : facingAngleDelta < -threshold ? 2 : 0;
      if (moveDir == 2 || moveDir == 3) {
        turningInPlace = true;
        forwardSpeedAmt = 1;
        if (m.prone) proneMoveTime = now;
      }
    }
  }
  setBoth("MoveDir", moveDir);
  // One write a frame: turning in place steps sideways, else the input strafes.
  if (turningInPlace) setBothDamped("StrafeAmt", 1, 0.6f, dt);
  else setBothDamped("StrafeAmt", std::fabs(m.inputY) > 0.5f ? 0.0f : std::fabs(m.inputX), 0.4f, dt);

  // 9: prone transitions
  if (m.grounded) {
    // proneState follows m.prone only on the ground, so a change made in the air starts its
    // transition on landing.
    if (m.prone && !proneState) {
      proneState = true;
      proneStanceTime = now;
    } else if (!m.prone && proneState) {
      proneState = false;
      proneStanceTime = now;
    }
    bool running = now < proneStanceTime + proneTransitionLength;
    // 1 is going down, 2 rising to stand and 3 rising to a crouch. With a length of 1 s, a change
    // at 10 s keeps the value until 11 s.
    proneTransition = !running ? 0 : proneState ? 1 : (m.crouched ? 3 : 2);
    // The state choice below is skipped during a transition, so standing is set here for its last
    // fifth to let the pose blend out early.
    if (!proneState && now > proneStanceTime + 0.8f * proneTransitionLength && !m.crouched) moveState = 0;
  } else {
    proneTransition = 0;
  }
  // Written every frame in both directions, so a block set elsewhere on this flag lasts only until
  // this line runs.
  if (w) w->disableFiring = proneTransition != 0;
  setBoth("ProneTransition", proneTransition);

  // 10: locomotion state
  if (hitPoints() < 1) {
    moveState = 7;
  } else if (proneTransition == 0) {
    // During a prone transition this whole choice is skipped and moveState keeps its value, so the
    // transition is not cut short.
    bool airborne = !m.grounded && !m.swimming && !m.climbing;
    if (airborne) {
      moveState = 3;
    } else if (m.sprintActive && forwardSpeedAmt > dz) {
      forwardSpeedAmt = std::fabs(forwardSpeedAmt);
      if (moveInputs.y <= -0.5f) forwardSpeedAmt = -forwardSpeedAmt;
      // The smoothed speed can outlast a released stick. The raw input is checked so that the run
      // state is not entered on that remainder alone.
      if (std::fabs(moveInputs.x) >= dz || std::fabs(moveInputs.y) >= dz) {
        moveState = 1;
        sprintTime = now;
        modelForwardAmt = mf::lerpTowards(modelForwardAmt, modelForwardSprint, 7, sdt);
      }
      // Puts the last shot well into the past, which closes the firing windows tested below;
      // otherwise a shot just before the run would keep the aiming pose.
      fireTime = -16;
    } else {
      if (m.crouched && !m.prone) {
        moveState = 2;
      } else if (m.swimming) {
        bool bow = kind() == 6;
        bool aiming = zoomed() || now < fireTime + fireUpTime * 0.4f || bow;
        // State 5 is swimming while aiming, 4 plain swimming. A bow reaches 5 only while it is
        // being pulled, even when zoomed.
        moveState = !aiming ? 4 : (bow && !pulling()) ? 4 : 5;
      } else if (m.prone) {
        moveState = 6;
      } else if (m.climbing && tp) {
        moveState = 8;
        // Climbing has its own state only in third person; in first person it falls through to
        // standing, which also clears the trigger.
        a.SetTrigger("Climbing");
      } else {
        moveState = 0;
        a.ResetTrigger("Climbing");
      }
      // Undoes the sprint's forward offset in every state of this branch. In the air the offset is
      // left alone.
      modelForwardAmt = mf::lerpTowards(modelForwardAmt, modelForward, 7, sdt);
    }
  }

  // 11-12
  swimBlendAmt = moveDir != 0 ? 1.0f : 0.0f;
  swimBlend = mf::lerpTowards(swimBlend, swimBlendAmt, 2, dt);
  setBoth("SwimBlend", swimBlend);
  setBoth("MoveState", moveState);
  bool unarmed = kind() == 0;
  if (unarmed) {
    forwardSpeedAmt = std::fabs(forwardSpeedAmt);
    if (moveInputs.y <= -0.5f) forwardSpeedAmt = -forwardSpeedAmt;
  }
  // Only the animator's value is reduced while zoomed; forwardSpeedAmt itself stays whole.
  setBoth("ForwardSpeed", zoomed() ? forwardSpeedAmt * 0.85f : forwardSpeedAmt);
  a.SetBool("ShotgunAnim", w && w->tpUseShotgunAnims);
  a.SetBool("OffhandMeleeBash", w && w->tpOffhandMeleeIsBash);

  // 13: the body turns towards the move direction
  bool fireWindow = now <= fireTime + fireUpTime * fireDelay;
  // Aiming squares the body to the view. Sprinting overrides that unless a shot is recent,
  // swimming allows it only in state 5, and unarmed it needs a player standing still and upright.
  bool aimingHold = (zoomed() || fireWindow || offhandAttack()) && !(m.sprintActive && !fireWindow) &&
                    (!m.swimming || moveState == 5) && (!unarmed || !(m.crouched || m.moving));
  if (aimingHold) {
    bodyAng = 0;
  } else if (offhandThrow() || pulling()) {
    bodyAng = 0;
  } else {
    float x = moveInputs.x, y = moveInputs.y;
    bool free = m.sprintActive || m.swimming || (unarmed && m.moving);
    // Input x 1, y 1 turns the body 45 degrees right.
    if (y >= dz) bodyAng = (free || y > 0.5f) ? std::atan2(x, y) * kRadToDeg : 0;
    else if (y < -0.5f) bodyAng = std::atan2(-x, -y) * kRadToDeg;
    else bodyAng = free ? std::atan2(x, y) * kRadToDeg : 0;
  }
  bodyAngAmt = mf::angleLerpTowards(bodyAngAmt, bodyAng, 5, dt);

  // 14: swimming and aiming turns the body
  int k = kind();
  bool swimAim = m.swimming && !offhandAttack() &&
                 ((k == 6 && pulling()) || (moveState == 5 && k != 1 && k != 2 && k != 6));
  // The turn comes in seven times faster than it goes: 56 degrees take 0.125 s to reach and 0.875
  // s to lose.
  swimFireAngAmt = swimAim ? mf::moveTowards(swimFireAngAmt, swimFireAng, 448 * dt) : mf::moveTowards(swimFireAngAmt, 0, 64 * dt);

  // 15: third-person rotation rate
  float yawGap = std::fabs(mf::deltaAngle(object().eulerAngles().y, tempBodyAngles.y));
  // Catches up faster when the model is far off or aiming, but only after 0.6 s of unbroken
  // movement.
  if ((yawGap > 90 || zoomed() || now < fireTime + fireUpTime) && now > idleTime + 0.6f)
    slerpSpeedAmt = mf::moveTowards(slerpSpeedAmt, 36, 128 * dt);
  else
    slerpSpeedAmt = mf::moveTowards(slerpSpeedAmt, slerpSpeed, 64 * dt);

  // 16: the signed angle from the player's facing to the model's
  Vec3 pf = playerObj ? playerObj->forward() : Vec3::forward();
  Vec3 mfwd = object().forward();
  pf.y = mfwd.y = 0;
  if (pf.sqrMagnitude() < 1e-8f || mfwd.sqrMagnitude() < 1e-8f) {
    boneAng1 = 0;
  } else {
    boneAng1 = Vec3::angle(pf, mfwd);
    // The sign is that of the cross product's y part: player facing +z and model facing +x give 1,
    // so a model turned to the right is positive.
    if (pf.z * mfwd.x - pf.x * mfwd.z < 0) boneAng1 = -boneAng1;
  }
  if (m.prone && m.moving) proneMoveTime = now;
}

}  // namespace game
