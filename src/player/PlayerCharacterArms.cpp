// PlayerCharacter: the upper body. Third-person muzzle permission, the arms
// layer's state (relaxed, aiming, just fired, reloading, switching,
// blocking), the spine and chest bend, the aim and left-hand limb solvers,
// and after the animation the head turn and the bend on the bones.
#include <algorithm>
#include <cmath>

#include "platform/animation/IKSolvers.h"
#include "platform/math/Mathf.h"
#include "platform/core/Time.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/Ironsights.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "player/ThirdPersonWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;
namespace mf = eng::mathf;

namespace {
// The fraction closed per call is rate times dt, held to 1, so a long frame lands on the target
// instead of passing it: at rate 32 a 0.01 s step closes 32 percent of the gap, and a 0.05 s step
// (1.6, held to 1) closes it all.
Vec3 lerpTowards(Vec3 v, Vec3 target, float rate, float dt) {
  float t = mf::clamp01(rate * dt);
  return v + (target - v) * t;
}
// x and z at one rate, y at another.
Vec3 angleLerpTowards(Vec3 v, Vec3 target, float rateXZ, float rateY, float dt) {
  return {mf::angleLerpTowards(v.x, target.x, rateXZ, dt), mf::angleLerpTowards(v.y, target.y, rateY, dt),
          mf::angleLerpTowards(v.z, target.z, rateXZ, dt)};
}
}  // namespace

// Runs in numbered steps that depend on their order: the shot and reload clocks are settled before
// the arms state is chosen, and that choice sets the layer weights and bend targets written at the
// end. The motor, the camera control and anim are dereferenced unchecked and must be linked before
// the call; the weapon, inventory, look and solver links may be null. Spine, chest and head are
// only prepared here, since bonePass() applies them.
void PlayerCharacter::arms(float dt, float sdt) {
  PlayerMotor& m = *PlayerMotorComponent;
  CameraControl& cc = *CameraControlComponent;
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  PlayerWeapons* inv = PlayerWeaponsComponent.get();
  SmoothMouseLook* look = SmoothMouseLookComponent.get();
  AnimParams& a = *anim;
  AimSolver* aim = aimIKComponent.get();
  LimbSolver* limb = LeftHandIK.get();
  const float now = time().time();
  const bool tp = thirdPerson();
  const int k = kind();
  const float switchTime = inv ? inv->switchTime : -16;
  const bool attack = offhandAttack(), throwing = offhandThrow();
  const bool reloading = Ironsights_ && Ironsights_->reloading;
  const float camYaw = mainCamTransform ? mainCamTransform->eulerAngles().y : 0;
  const float playerYaw = playerObj ? playerObj->eulerAngles().y : 0;

  // 1: third-person muzzle effects only where the body points the weapon
  if (w) {
    bool turnedAway = std::fabs(mf::deltaAngle(object().eulerAngles().y - swimFireAngAmt, camYaw)) > 15;
    // weapDownTime is written further down, so this test sees the value of an earlier frame. The
    // muzzle therefore stays off until 0.14 s after the last frame with lowered arms.
    w->muzzActive = !(now < weapDownTime + 0.14f || turnedAway || now < sprintTime + 0.07f || now < proneMoveTime + 0.06f);
  }

  // 2: twist rate
  bool shooting = w && w->shooting;
  // The rate itself is ramped so the twist does not jump when the case changes. Going from 16 to
  // 64 takes 48 / 120 = 0.4 s, while dropping from 64 to the default boneSpeed of 4 takes about
  // 0.23 s.
  if (now > idleTime + 0.6f && (zoomed() || shooting))
    boneSpeedAmt = mf::moveTowards(boneSpeedAmt, 64, 120 * dt);
  else if (std::fabs(mf::deltaAngle(playerYaw, camYaw)) > 30)
    boneSpeedAmt = mf::moveTowards(boneSpeedAmt, boneSpeed, 256 * dt);
  else
    boneSpeedAmt = mf::moveTowards(boneSpeedAmt, 16, 120 * dt);

  // 3: swimming and aiming turn the torso away from the stroke
  float swimAimOffset = (m.swimming && (zoomed() || now < fireTime + fireUpTime)) ? -35.0f : 0.0f;

  // 4-5: the aim and limb solvers follow the aim
  bool spineAttack = w && w->UseSpineBones && attack;
  bool leftIK = w && w->UseLeftLimbIK;
  // With move the weights change by a constant 10 per second, so a full 0 to 1 takes 0.1 s.
  // Without it they ease by a share of what is left.
  auto limbTowards = [&](float target, bool move) {
    if (!limb) return;
    if (move) {
      limb->IKPositionWeight = mf::moveTowards(limb->IKPositionWeight, target, 10 * dt);
      limb->IKRotationWeight = mf::moveTowards(limb->IKRotationWeight, target, 10 * dt);
    } else {
      limb->IKPositionWeight = mf::lerpTowards(limb->IKPositionWeight, target, 10, dt);
      limb->IKRotationWeight = mf::lerpTowards(limb->IKRotationWeight, target, 10, dt);
    }
  };
  // Kind 3 takes the else branch even while zoomed, so its aim solver weight eases to 0 and
  // aimOffset is not added to the twist.
  if ((zoomed() || now < fireTime + fireUpTime) && k != 3) {
    IsFiring = true;
    aimOffsetAmt = aimOffset;
    if (!spineAttack) {
      if (aim) aim->IKPositionWeight = mf::lerpTowards(aim->IKPositionWeight, 1, 10, dt);
      if (leftIK && limb) {
        if (w) limb->target = w->LeftHandAim;
        if (!(attack && throwing && reactionRuns())) limbTowards(1, false);
      }
    }
    if (leftIK && (attack || throwing || reactionRuns())) limbTowards(0, false);
  } else {
    IsFiring = false;
    aimOffsetAmt = 0;
    if (!spineAttack) {
      if (aim) aim->IKPositionWeight = mf::lerpTowards(aim->IKPositionWeight, 0, 10, dt);
      // The hand returns to its normal grip only in walk, sprint, crouch and air (moveState 0 to
      // 3). The ease-off below covers the states above 3, so the two do not pull against each
      // other.
      if (leftIK && limb && !reactionRuns() && moveState < 4 && !throwing && !reloading && !attack) {
        if (limb->IKPositionWeight < 1) limbTowards(1, true);
        if (w) limb->target = w->LeftHandNormal;
      }
    }
    if (leftIK && (reloading || moveState > 3 || reactionRuns())) limbTowards(0, false);
    if (!leftIK) limbTowards(0, false);
  }

  // 6: the bow's arrow shows a moment into the pull
  if (k == 6 && w) {
    ThirdPersonWeapons* tw = weaponModels.get();
    if (tw && w->weaponNumber >= 0 && size_t(w->weaponNumber) < tw->thirdPersonWeaponModels.size())
      if (auto* arrow = tw->thirdPersonWeaponModels[size_t(w->weaponNumber)].weaponObject.get()) {
        // With the default delay the arrow appears 0.4 s after pullTimer, or 0.12 s when prone,
        // and it is hidden again as soon as pulling() turns false.
        float delay = arrowVisibleDelay * (m.prone ? 0.3f : 1.0f);
        arrow->setActive(pulling() && now > w->pullTimer + delay);
      }
  }

  // 7: the twist of spine and head towards the view
  boneAng1Amt = std::clamp(mf::angleLerpTowards(boneAng1Amt, swimAimOffset + boneAng1 + aimOffsetAmt, boneSpeedAmt, dt),
                           -90.0f, 90.0f);

  // 8: the shot clock
  if (shooting && proneTransition == 0) fireTime = now;
  else if (!shooting && (proneTransition != 0 || (m.prone && m.moving))) fireTime = -16;

  // 9: the third-person pistol's reload
  if (reloading && !wasReloading_) {
    // Comparing with wasReloading_ makes this run on the first frame of a reload only; otherwise
    // the trigger would be set again and the pose clock restarted on each frame.
    if (w)
      if (auto* pa = w->tpPistolAnim.get(); pa && pa->isActiveAndEnabled()) pa->SetTrigger("Reload");
    reloadStartTime = now;
    reloadStartTimeState = true;
  } else if (!reloading && wasReloading_) {
    if (w)
      if (auto* pa = w->tpPistolAnim.get(); pa && pa->isActiveAndEnabled()) pa->SetTrigger("Idle");
    reloadStartTimeState = false;
  }
  wasReloading_ = reloading;

  // 10: reload pose length
  if (k == 3) reloadDurationAmt = reloadDurationPistol;
  else if (k == 5) reloadDurationAmt = w && w->tpUseShotgunAnims ? reloadDurationShotgun : reloadDurationRifle;
  else if (k > 7 && reloading && w) reloadDurationAmt = w->tpReloadTime;

  // 11: how much of fireUpTime the arms stay up
  if (attack) {
    // Moves the reload pose's start far enough back that its time has run out, so the pose does
    // not resume once the attack ends.
    reloadStartTime = -16;
    fireDelay = (w && w->tpOffhandMeleeIsBash) ? offhandMeleeTime * 0.25f : offhandMeleeTime;
  } else if (k == 1 || k == 2) {
    fireDelay = (w && (w->swingSide || m.prone)) ? w->tpSwingTimeL : (w ? w->tpSwingTimeR : 1);
  } else {
    fireDelay = 1;
  }
  // With a fireUpTime of 2 s and the default offhandMeleeTime, an off-hand attack keeps the window
  // open for 0.28 s and a bash for 0.07 s. Setting fireTime to -16 closes the window at once.
  const bool fireWindow = now < fireTime + fireUpTime * fireDelay;
  const float pitch = look ? look->inputY : 0;

  // Health below 1 counts as dead, so a remainder of 0.5 already takes the branch that lowers the
  // arms.
  if (hitPoints() >= 1) {
    // 12: arms state
    if (now < reloadStartTime + reloadDurationAmt && now > switchTime + switchDuration && !attack) {
      torsoLayerWeight = mf::moveTowards(torsoLayerWeight, 1, 9 * dt);
      if (tp) {
        chestAnglesAmt = lerpTowards(chestAnglesAmt, Vec3::zero(), 32, sdt);
        spineAnglesAmt = lerpTowards(spineAnglesAmt, Vec3::zero(), 32, sdt);
      }
      // Forgets the last shot, so its window cannot raise the arms again when the reload pose
      // ends.
      fireTime = -16;
      a.SetInteger("ArmsState", 3);
      rotateHead = true;
    } else {
      bool bodyShowsWeapon = w && lastWeapon == w->weaponNumber;
      bool aimingPose = zoomed() || (fireWindow && !m.swimming) ||
                        (m.swimming && now < fireTime + fireUpTime * 0.5f && k != 6) || pulling() || throwing ||
                        (!tp && fpTorsoAlwaysAims && bodyShowsWeapon && !throwing && !m.swimming);
      // The wait is a tenth longer than the one for ArmsState 4. With the default 0.3 s, a frame
      // between 0.30 and 0.33 s after a switch takes the lowered branch and reaches
      // SelectCurrentWeapon() before aiming may begin.
      if (aimingPose && proneTransition == 0 && now > switchTime + 1.1f * switchDuration) {
        if (m.prone) {
          spineAnglesAmt = mLookAngProne * pitch;
          chestAnglesAmt = mLookAngProne2 * pitch;
        } else if (k == 6 && pulling() && !cc.rotating) {
          // The bow's sideways offset is split 60 to 40 between spine and chest: an angOffset of
          // -30 adds 18 degrees to the spine's y and 12 to the chest's. While the camera control
          // reports rotating, neither this nor the plain bend below runs, and the previous targets
          // stay.
          spineAnglesAmt = {mLookAngBow.x * pitch, mLookAngBow.y * pitch - 0.6f * angOffset, mLookAngBow.z * pitch};
          chestAnglesAmt = {mLookAngBow2.x * pitch, mLookAngBow2.y * pitch - 0.4f * angOffset, mLookAngBow2.z * pitch};
        } else if (!cc.rotating) {
          spineAnglesAmt = mLookAng * pitch;
          chestAnglesAmt = mLookAng2 * pitch;
        }
        // Prone with kind 5, the arms layer fades out once the full fireUpTime has passed or
        // during an off-hand attack, even though the aiming pose still holds.
        bool riflePronePause = k == 5 && m.prone && !(now < fireTime + fireUpTime && !attack);
        torsoLayerWeight = mf::moveTowards(torsoLayerWeight, riflePronePause ? 0.0f : 1.0f, 9 * dt);
        bool swing = (k == 1 || k == 2 || k == 11) && fireWindow;
        if (swing || attack || pulling() || throwing) {
          bool bow = k == 6;
          if ((m.moving && !m.swimming) || (bow && pulling())) {
            float target = 0;
            if (bow) {
              if (m.swimming) target = 10;
              else if (moveDir == 1 || moveDir == 4) target = -30;
              else target = m.crouched ? -20.0f : 0.0f;
            }
            // angOffset enters the bend only while a bow is pulled, so for other kinds it just
            // returns to 0.
            angOffset = mf::angleLerpTowards(angOffset, target, 7, dt);
            meleeMove = false;
          } else {
            angOffset = mf::angleLerpTowards(angOffset, 0, 7, dt);
            // True for 0.0175 s after the shot, about one frame at 60 frames per second.
            meleeMove = now < fireTime + 0.0175f;
          }
          torsoLayerWeight2 = mf::moveTowards(torsoLayerWeight2, 1, 7 * dt);
        } else {
          torsoLayerWeight2 = mf::moveTowards(torsoLayerWeight2, 0, 7 * dt);
          meleeMove = false;
          angOffset = mf::angleLerpTowards(angOffset, 0, 9, dt);
          if (attack) fireTime = -16;
        }
        int state = 1;
        // A recent shot wins over blocking: state 2 holds for fireShotTime, and only then can a
        // zoomed blocking weapon show state 5.
        if (now < fireTime + fireShotTime) state = 2;
        else if (w && w->zoomIsBlock && zoomed()) state = 5;
        a.SetInteger("ArmsState", state);
        rotateHead = false;
      } else {
        chestAnglesAmt = lerpTowards(chestAnglesAmt, Vec3::zero(), 24, sdt);
        spineAnglesAmt = lerpTowards(spineAnglesAmt, Vec3::zero(), 24, sdt);
        if (now < switchTime + switchDuration) {
          a.SetInteger("ArmsState", 4);
          // Clears both clocks so the new weapon does not take over the old one's reload pose or
          // raised arms.
          reloadStartTime = fireTime = -16;
          torsoLayerWeight = mf::moveTowards(torsoLayerWeight, 1, 3 * dt);
          torsoLayerWeight2 = mf::moveTowards(torsoLayerWeight2, 0, 4 * dt);
        } else {
          float target;
          // Tests the stance alone, not whether the player moves.
          bool crouchedStill = m.crouched && !m.prone && proneTransition == 0;
          // The first match decides, so being in the air raises the layer for every kind, before
          // the rules for kind, prone and swimming are looked at.
          if (moveState == 3) {
            target = 1;
          } else if (k == 5 || (k > 8 && !reactionRuns())) {
            target = crouchedStill ? 1.0f : 0.0f;
          } else if ((m.prone && moveDir != 0) || proneTransition == 1 || (m.swimming && moveState != 5)) {
            target = 0;
          } else if (crouchedStill) {
            target = k != 0 ? 1.0f : 0.0f;
          } else {
            target = (k != 0 || m.prone) ? 1.0f : 0.0f;
          }
          torsoLayerWeight = mf::moveTowards(torsoLayerWeight, target, 3 * dt);
          a.SetInteger("ArmsState", 0);
          SelectCurrentWeapon();
        }
        if (throwing) {
          // offhandState limits the trigger and the hiding of the model to once per throw; it is
          // cleared on a lowered frame without a throw.
          if (w && lastWeapon != w->weaponNumber && !offhandState) {
            a.SetTrigger("Pull");
            ThirdPersonWeapons* tw = weaponModels.get();
            if (tw && w->weaponNumber >= 0 && size_t(w->weaponNumber) < tw->thirdPersonWeaponModels.size())
              if (auto* o = tw->thirdPersonWeaponModels[size_t(w->weaponNumber)].weaponObject.get()) o->setActive(false);
            offhandState = true;
          }
          // Negated each frame, so the selection is redone on the next.
          lastWeapon = -lastWeapon;
          torsoLayerWeight2 = mf::moveTowards(torsoLayerWeight2, 1, 4 * dt);
        } else {
          offhandState = false;
          torsoLayerWeight2 = mf::moveTowards(torsoLayerWeight2, 0, 4 * dt);
        }
        a.ResetTrigger("Fire");
        weapDownTime = now;
        // The shot clock above is set again on each shooting frame, so it has to be cleared on
        // each lowered one too.
        fireTime = -16;
        meleeMove = false;
        angOffset = 0;
        rotateHead = true;
      }
    }
  } else {
    // 13: dead
    rotateHead = false;
    chestAnglesAmt = lerpTowards(chestAnglesAmt, Vec3::zero(), 24, sdt);
    spineAnglesAmt = lerpTowards(spineAnglesAmt, Vec3::zero(), 24, sdt);
    torsoLayerWeight = mf::moveTowards(torsoLayerWeight, 0, 8 * dt);
    torsoLayerWeight2 = mf::moveTowards(torsoLayerWeight2, 0, 8 * dt);
    // The models are hidden once per death, while the fades above go on each frame.
    if (!deadState) {
      if (ThirdPersonWeapons* tw = weaponModels.get())
        for (auto& e : tw->thirdPersonWeaponModels)
          for (auto* o : {e.weaponObject.get(), e.weaponObject2.get(), e.weaponObjectBack.get()})
            if (o) o->setActive(false);
      deadState = true;
    }
  }

  // 14
  cc.constantLooking = !tp;
  a.SetLayerWeight(1, torsoLayerWeight);
  a.SetLayerWeight(2, torsoLayerWeight2);
  // Second smoothing stage: the targets above may jump with the pitch, and the applied angles
  // follow them, y at twice the rate of x and z.
  spineAngles = angleLerpTowards(spineAngles, spineAnglesAmt, 12, 24, dt);
  chestAngles = angleLerpTowards(chestAngles, chestAnglesAmt, 12, 24, dt);
}

// Adds to the rotations the bones hold at the time of the call, so it must run once after each
// animation pass: before it the pose would overwrite the result, and a second call would add the
// turn twice.
void PlayerCharacter::bonePass() {
  PlayerMotor* m = PlayerMotorComponent.get();
  if (rotateHead && headRotation > 0)
    if (auto* head = headBone.get()) {
      // A twist of 60 degrees turns the head back by 42 when standing and 24 when crouched with
      // the default shares. A headRotation of 0 switches off the crouched turn as well.
      float share = (m && m->crouched) ? headRotationCrouch : headRotation;
      head->setRotation(Quat::angleAxis(-boneAng1Amt * share, Vec3::up()) * head->rotation());
    }
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  if ((w && w->UseSpineBones) || offhandAttack() || reactionRuns()) {
    // The bend is put on the bones directly here, so the aim solver's weight is dropped to 0 to
    // keep both from bending the body. Once these cases end, arms() eases the weight up again from
    // 0.
    if (auto* aim = aimIKComponent.get()) aim->IKPositionWeight = 0;
    if (auto* spine = spineBone.get()) spine->setEulerAngles(spine->eulerAngles() + spineAngles);
    if (auto* chest = chestBone.get()) chest->setEulerAngles(chest->eulerAngles() + chestAngles);
  }
}

}  // namespace game
