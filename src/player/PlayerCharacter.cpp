// PlayerCharacter: registration, the first-frame set-up (links, the
// first-person body, weapon-model wiring), reactions, the weapon-model
// selection and the frame in order. Placement and locomotion are in
// PlayerCharacterLocomotion.cpp, the arms in PlayerCharacterArms.cpp.
#include "player/PlayerCharacter.h"

#include <algorithm>

#include "platform/animation/IKSolvers.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/device/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "player/ThirdPersonWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

// The routine names registered here are the ones CallHitReaction and CallPickUp start. Order -150
// puts this component after ObjectPool at -200 and before MovePlayerAndCamera at 60.
ENG_COMPONENT(PlayerCharacter) {
  t.field("displayVisibleBody", &PlayerCharacter::displayVisibleBody, "show a body in the first-person view")
      .field("UseAlternateFpBody", &PlayerCharacter::UseAlternateFpBody)
      .field("AlternateFpBody", &PlayerCharacter::AlternateFpBody)
      .field("fpBodyController", &PlayerCharacter::fpBodyController, "controller asset of the first-person body")
      .field("alternateBodyMaterial", &PlayerCharacter::alternateBodyMaterial)
      .field("materialToReplace", &PlayerCharacter::materialToReplace)
      .field("modelStandScale", &PlayerCharacter::modelStandScale)
      .field("modelCrouchScale", &PlayerCharacter::modelCrouchScale)
      .field("tpMeshScale", &PlayerCharacter::tpMeshScale)
      .field("modelUp", &PlayerCharacter::modelUp, "third-person height below the feet [m]")
      .field("modelUpFP", &PlayerCharacter::modelUpFP, "[m]")
      .field("modelUpCrouch", &PlayerCharacter::modelUpCrouch, "[m]")
      .field("modelUpCrouchUnarmed", &PlayerCharacter::modelUpCrouchUnarmed, "[m]")
      .field("modelUpRun", &PlayerCharacter::modelUpRun, "[m]")
      .field("modelForward", &PlayerCharacter::modelForward, "[m]")
      .field("modelForwardSprint", &PlayerCharacter::modelForwardSprint, "[m]")
      .field("modelForwardCrouch", &PlayerCharacter::modelForwardCrouch, "[m]")
      .field("modelForwardDown", &PlayerCharacter::modelForwardDown, "prone or swimming [m]")
      .field("sprintStrafeRight", &PlayerCharacter::sprintStrafeRight, "[m]")
      .field("modelPitch", &PlayerCharacter::modelPitch, "[deg]")
      .field("modelPitchCrouch", &PlayerCharacter::modelPitchCrouch, "[deg]")
      .field("modelPitchRun", &PlayerCharacter::modelPitchRun, "[deg]")
      .field("forwardYawAng", &PlayerCharacter::forwardYawAng, "[deg]")
      .field("idleYawAng", &PlayerCharacter::idleYawAng, "[deg]")
      .field("idleYawAngUnarmed", &PlayerCharacter::idleYawAngUnarmed, "[deg]")
      .field("yawAngUnarmedCrouchStrafe", &PlayerCharacter::yawAngUnarmedCrouchStrafe, "[deg]")
      .field("modelPosSmoothSpeed", &PlayerCharacter::modelPosSmoothSpeed, "[s]")
      .field("slerpSpeed", &PlayerCharacter::slerpSpeed, "[1/s]")
      .field("inputSmoothingSpeed", &PlayerCharacter::inputSmoothingSpeed, "[1/s]")
      .field("proneTransitionLength", &PlayerCharacter::proneTransitionLength, "[s]")
      .field("UseHitOrPickUpAnim", &PlayerCharacter::UseHitOrPickUpAnim)
      .field("IsOnHitTime", &PlayerCharacter::IsOnHitTime, "[s]")
      .field("IsOnPickUptTime", &PlayerCharacter::IsOnPickUptTime, "[s]")
      .field("weaponModelParentAngles", &PlayerCharacter::weaponModelParentAngles, "[deg]")
      .field("offhandMeleeTime", &PlayerCharacter::offhandMeleeTime)
      .field("arrowVisibleDelay", &PlayerCharacter::arrowVisibleDelay, "[s]")
      .field("mLookAng", &PlayerCharacter::mLookAng)
      .field("mLookAng2", &PlayerCharacter::mLookAng2)
      .field("mLookAngProne", &PlayerCharacter::mLookAngProne)
      .field("mLookAngProne2", &PlayerCharacter::mLookAngProne2)
      .field("mLookAngBow", &PlayerCharacter::mLookAngBow)
      .field("mLookAngBow2", &PlayerCharacter::mLookAngBow2)
      .field("fpTorsoAlwaysAims", &PlayerCharacter::fpTorsoAlwaysAims)
      .field("headRotation", &PlayerCharacter::headRotation)
      .field("headRotationCrouch", &PlayerCharacter::headRotationCrouch)
      .field("boneSpeed", &PlayerCharacter::boneSpeed, "[1/s]")
      .field("aimOffset", &PlayerCharacter::aimOffset, "[deg]")
      .field("reloadDurationRifle", &PlayerCharacter::reloadDurationRifle, "[s]")
      .field("reloadDurationPistol", &PlayerCharacter::reloadDurationPistol, "[s]")
      .field("reloadDurationShotgun", &PlayerCharacter::reloadDurationShotgun, "[s]")
      .field("switchDuration", &PlayerCharacter::switchDuration, "[s]")
      .field("aimIKComponent", &PlayerCharacter::aimIKComponent)
      .field("LeftHandIK", &PlayerCharacter::LeftHandIK)
      .op("CallHitReaction", &PlayerCharacter::CallHitReaction)
      .op("CallPickUp", &PlayerCharacter::CallPickUp)
      .op("SelectCurrentWeapon", &PlayerCharacter::SelectCurrentWeapon)
      .routine("DisableHit", &PlayerCharacter::DisableHit)
      .routine("DisablePickUp", &PlayerCharacter::DisablePickUp)
      .executionOrder(-150);  // registers before the weapons' first frames
}

namespace {
// The body hands the weapon its third-person links: the smoke and tracer
// origin, the shell ejection point and the muzzle flash's renderer.
void handThirdPersonLinks(WeaponBehavior& w, const MultiDimensionalWeapons& m) {
  w.thirdPersonSmokePos = m.muzzleSmokePos;
  w.shellEjectPositionTP = m.shellEjectPos;
  SceneObject* flash = m.muzzleFlashRenderer.get();
  // A model without a flash object clears the renderer, so the weapon keeps no link from before.
  w.TPmuzzleRenderer = flash ? flash->getComponentInChildren<Renderer>(true) : nullptr;
}

constexpr const char* kAvatarError =
    "<color=red>Player model avatar error:</color> Please check your player character setup and animator avatar "
    "reference.";
}  // namespace

// ---- links ---------------------------------------------------------------------

void PlayerCharacter::link() {
  // Follows the chain from the main camera to its CameraControl, then to the player and weapon
  // objects and their components. It stops at the first missing camera or rig, so a null
  // CameraControlComponent tells callers that the chain is incomplete.
  auto* cam = Camera::main(runtime());
  if (!cam) return;
  mainCamTransform = &cam->object();
  auto* cc = cam->object().getComponent<CameraControl>();
  if (!cc) return;
  CameraControlComponent = cc;
  playerObj = cc->playerObj;
  weaponObj = cc->weaponObj;
  if (auto* p = playerObj.get()) {
    InputComponent = p->getComponent<InputControl>();
    FPSPlayerComponent = p->getComponent<FPSPlayer>();
    PlayerMotorComponent = p->getComponent<PlayerMotor>();
  }
  SmoothMouseLookComponent = cam->object().getComponent<SmoothMouseLook>();
  Ironsights_ = cam->object().getComponent<Ironsights>();
  if (auto* w = weaponObj.get()) PlayerWeaponsComponent = w->getComponentInChildren<PlayerWeapons>(true);
}

// ---- set-up --------------------------------------------------------------------

void PlayerCharacter::start() {
  // Sets up in a fixed order: own models and bones, links to the player, the first-person body,
  // then the weapon models. linked_ is set last, and update and lateUpdate do nothing without it,
  // so no frame runs on a half-built body.
  weaponModels = object().getComponentInChildren<ThirdPersonWeapons>(true);
  if (auto* tw = weaponModels.get()) tw->object().setActive(true);
  anim = object().getComponentInChildren<AnimParams>(true);
  if (auto* a = anim.get()) a->applyRootMotion = false;  // the animation stays in place; the motor moves the player
  auto* skinned = object().getComponentInChildren<SkinnedModel>(true);
  // Without a skinned model that has a Head bone, the bone links stay unset and the error is
  // logged, but the set-up goes on.
  if (skinned && skinned->bone("Head")) {
    headBone = skinned->bone("Head");
    chestBone = skinned->bone("Chest");
    spineBone = skinned->bone("Spine");
  } else {
    log::error("{}", kAvatarError);
  }

  link();
  CameraControl* cc = CameraControlComponent.get();
  if (!cc) {
    log::warning("{}: PlayerCharacter found no CameraControl on the main camera; the body stays as it is",
                 object().name());
    // Leaving here keeps linked_ false, so this body is neither placed nor animated by update.
    return;
  }
  // These lists cover the models under this object. The first-person body keeps its own list,
  // filled in makeFpBody.
  for (auto* s : object().getComponentsInChildren<SkinnedModel>(true)) AllSkinnedMeshes.push_back(s);
  for (auto* r : object().getComponentsInChildren<Renderer>(true)) AllMeshRenderers.push_back(r);
  tpModeState = cc->thirdPersonActive;

  // The back links let others reach the body through the rig or the motor;
  // MovePlayerAndCamera::CancelPlayerActions finds it this way.
  cc->PlayerCharacterComponent = this;
  cc->PlayerCharacterObj = &object();
  if (auto* m = PlayerMotorComponent.get()) {
    m->PlayerCharacterComponent = this;
    m->PlayerCharacterObj = &object();
  }

  makeFpBody();
  DisableTpBodyInFPS = QualitySettings::of(runtime()).qualityLevel() == 6;
  wireWeaponModels();
  tempBodyPosition = object().position();
  proneStanceTime = -16;  // never prone yet: no transition at the level's start
  linked_ = true;
}

// Provides the second body used for the first-person view, either the ready-made one or a copy of
// this object. Its weapon models are removed, its plain renderers are hidden, and its head and
// upper arms are shrunk so that they do not block the view.
void PlayerCharacter::makeFpBody() {
  SceneObject* body = nullptr;
  if (UseAlternateFpBody) {
    body = AlternateFpBody.get();
    if (body) {
      body->setActive(true);
    } else {
      // A missing ready-made body would leave no first-person body at
      // all: the copy is made as without the setting.
      log::warning("{}: UseAlternateFpBody is set but AlternateFpBody is missing; a copy of the model is used",
                   object().name());
    }
  }
  // Reached both without the alternate setting and when the alternate body is missing.
  if (!body) {
    // The copy becomes a sibling, not a child, so it does not inherit this object's movement;
    // update gives it the same pose each time it places the body.
    body = runtime().instantiate(&object(), object().position(), object().rotation(), object().parent());
    if (!body) return;
    body->setName(object().name() + " (first-person body)");
    // The copy must never run a frame as a second player body: it would
    // copy itself again on its own first frame, without end.
    if (auto* self = body->getComponent<PlayerCharacter>()) {
      // Disabled before it is destroyed, so it stays idle even if the destruction takes effect
      // later.
      self->setEnabled(false);
      runtime().destroy(self);
    }
  }
  fpBodyObj = body;
  fpBodyAnim = body->getComponentInChildren<AnimParams>(true);
  // With no controller named, the body keeps the one it came with.
  if (auto* a = fpBodyAnim.get(); a && !fpBodyController.empty()) a->setController(fpBodyController);
  for (auto* s : body->getComponentsInChildren<SkinnedModel>(true)) {
    s->shadowCasting = ShadowCasting::Off;
    fpBodySkinnedMesh.push_back(s);
  }
  // The holder's whole object is destroyed, so a holder sitting on the body's root is spared;
  // otherwise the body would go with it.
  if (auto* tw = body->getComponentInChildren<ThirdPersonWeapons>(true); tw && &tw->object() != body)
    runtime().destroy(&tw->object());
  // Static renderers of the copy (the weapon models under it) go with the
  // weapon object; any others the copy has stay off.
  for (auto* r : body->getComponentsInChildren<Renderer>(true)) r->visible = false;

  auto* skinned = body->getComponentInChildren<SkinnedModel>(true);
  if (skinned && skinned->bone("Head")) {
    // A missing arm bone is skipped; only the Head is required.
    for (const char* name : {"Head", "UpperArm_R", "UpperArm_L"})
      if (auto* b = skinned->bone(name)) {
        // The scale is tiny but not zero, so the bone's transform can still be inverted. The bones
        // are remembered because lateUpdate has to shrink them again after the animation.
        b->setLocalScale(Vec3{0.0001f, 0.0001f, 0.0001f});
        fpHiddenBones_.push_back(b);
      }
  } else {
    log::error("{}", kAvatarError);
  }
  if (!alternateBodyMaterial.empty())
    log::warning("{}: alternateBodyMaterial \"{}\" is not applied: STUB, skinned models take no per-object "
                 "material yet",
                 object().name(), alternateBodyMaterial);
}

// Seats the third-person weapon models on the hands and chest, gives each inventory weapon the
// links to its model, then applies the look and aim settings of the weapon drawn at the start. It
// needs the links and bones that start gathered before.
void PlayerCharacter::wireWeaponModels() {
  ThirdPersonWeapons* tw = weaponModels.get();
  PlayerWeapons* inv = PlayerWeaponsComponent.get();
  auto* skinned = object().getComponentInChildren<SkinnedModel>(true);
  SceneObject* handR = skinned ? skinned->bone("Hand_R") : nullptr;
  SceneObject* handL = skinned ? skinned->bone("Hand_L") : nullptr;
  SceneObject* chest = chestBone.get();
  // A holder that sits on the body's own object cannot be hung under one of that body's bones, so
  // it stays where it is.
  if (tw && handR && &tw->object() != &object()) {
    tw->object().setParent(handR, false);
    tw->object().setLocalPosition(Vec3::zero());
    tw->object().setLocalScale(Vec3::one());
    tw->object().setLocalEulerAngles(weaponModelParentAngles);
  }
  if (tw && inv) {
    // Entry i belongs to weaponOrder[i]: only entries both lists have.
    size_t n = std::min(tw->thirdPersonWeaponModels.size(), inv->weaponOrder.size());
    // With 8 models and 10 weapons, entries 0 to 7 are wired. Weapons 8 and 9 get no links here,
    // and SelectCurrentWeapon still accepts them without a model.
    for (size_t i = 0; i < n; ++i) {
      SceneObject* slot = inv->weaponOrder[i].get();
      WeaponBehavior* w = slot ? slot->getComponent<WeaponBehavior>() : nullptr;
      if (!w) continue;
      auto& m = tw->thirdPersonWeaponModels[i];
      w->PlayerModelAnim = anim;
      if (auto* o = m.weaponObject.get()) {
        handThirdPersonLinks(*w, m);
        // Each model is switched on for the lookup and off again, so all of them start hidden
        // until SelectCurrentWeapon shows the drawn one.
        o->setActive(true);
        if (w->tpUseShotgunAnims) w->tpShotgunAnim = o->getComponentInChildren<AnimParams>(true);
        if (w->tpWeaponAnimType == 3) w->tpPistolAnim = o->getComponentInChildren<AnimParams>(true);
        o->setActive(false);
      }
      if (auto* o = m.weaponObject2.get()) {
        o->setActive(true);
        if (w->tpWeaponAnimType == 6) w->tpBowAnim = o->getComponentInChildren<AnimParams>(true);
        o->setActive(false);
        // Without a left hand bone the second model stays under the holder; the same goes for the
        // back model without a chest bone.
        if (handL) o->setParent(handL, true);
      }
      if (auto* o = m.weaponObjectBack.get()) {
        o->setActive(false);
        if (chest) o->setParent(chest, true);
      }
    }
  }
  // The body's own look settings are saved before a weapon's values can overwrite them below.
  // SelectCurrentWeapon goes back to them for weapons without UseLookAng.
  mLookAngBck = mLookAng;
  mLookAng2Bck = mLookAng2;
  WeaponBehavior* w = FPSPlayerComponent ? FPSPlayerComponent->WeaponBehaviorComponent.get() : nullptr;
  // The player's link is preferred, and the inventory's current weapon stands in while that link
  // is empty.
  if (!w && inv) w = inv->CurrentWeaponBehaviorComponent.get();
  if (!w) {
    // Nothing drawn yet: the models and look settings follow the first
    // weapon drawn, through SelectCurrentWeapon.
    log::info("{}: PlayerCharacter has no current weapon on its first frame; its weapon model waits for one",
              object().name());
    // -1 matches no entry of the model list, so the first weapon drawn gets a full selection.
    lastWeapon = -1;
    return;
  }
  fireUpTime = w->fireUpTime;
  fireShotTime = w->fireShotTime;
  if (w->UseLookAng) {
    mLookAng = w->mLookAng;
    mLookAng2 = w->mLookAng2;
  }
  if (auto* aim = aimIKComponent.get()) {
    aim->transform = w->weaponAimTransform;
    aim->axis = w->aimAxis;
    // The overall weight is set here only for the starting weapon; applyAimSettings does not touch
    // it on later selections.
    aim->IKPositionWeight = w->aimWeight;
    // Bone indices up to 2 are written, so at least three bones are needed.
    if (aim->bones.size() > 2) {
      aim->SetBoneWeight(0, w->spine1Weight);
      aim->SetBoneWeight(1, w->spine2Weight);
      aim->SetBoneWeight(2, w->spine3Weight);
    }
  }
  if (w->tpWeaponAnimType == 10)
    if (auto* a = anim.get()) a->SetFloat("tp10Variant", w->tp10Variant);
}

// Copies the weapon's aiming values into the solver at the moment of selection. A value changed on
// the weapon later shows only after another selection.
void PlayerCharacter::applyAimSettings(const WeaponBehavior& w) {
  auto* aim = aimIKComponent.get();
  if (!aim) return;
  aim->transform = w.weaponAimTransform;
  aim->target = w.TargetAimIk;
  aim->poleTarget = w.PoleTarget;
  aim->axis = w.aimAxis;
  aim->poleAxis = w.poleAxis;
  aim->tolerance = w.tolerance;
  aim->maxIterations = w.maxIterations;
  aim->clampWeight = w.clampWeight;
  aim->clampSmoothing = w.clampSmoothing;
  if (aim->bones.size() > 2) {
    aim->SetBoneWeight(0, w.spine1Weight);
    aim->SetBoneWeight(1, w.spine2Weight);
    aim->SetBoneWeight(2, w.spine3Weight);
  }
}

// ---- weapon models ------------------------------------------------------------------

void PlayerCharacter::SelectCurrentWeapon() {
  // This may be called before start has linked the body, so the links are fetched on demand. The
  // method shows the model of the drawn weapon, hides the others and takes over its timing, look
  // and aim settings.
  if (!CameraControlComponent) link();
  WeaponBehavior* w = FPSPlayerComponent ? FPSPlayerComponent->WeaponBehaviorComponent.get() : nullptr;
  if (!w && PlayerWeaponsComponent) w = PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get();
  // Repeated calls for the same weapon cost nothing. Code that needs a fresh selection sets
  // lastWeapon to -1 first, as update does on a revive and CancelPlayerActions does after a cut.
  if (!w || lastWeapon == w->weaponNumber) return;
  bool throwing = offhandThrow();
  if (ThirdPersonWeapons* tw = weaponModels.get()) {
    for (size_t i = 0; i < tw->thirdPersonWeaponModels.size(); ++i) {
      auto& m = tw->thirdPersonWeaponModels[i];
      if (int(i) == w->weaponNumber) {
        // For type 6 the main model stays hidden and the second one is shown, which is also where
        // wireWeaponModels looks for that type's animation.
        if (auto* o = m.weaponObject.get()) o->setActive(w->tpWeaponAnimType != 6);
        if (auto* o = m.weaponObject2.get()) o->setActive(true);
        if (auto* o = m.weaponObjectBack.get()) o->setActive(true);
        // Both bodies get the type, so the first-person body plays the same weapon set as the
        // third-person one.
        setBoth("WeaponType", w->tpWeaponAnimType);
        lastWeapon = w->weaponNumber;
      } else {
        if (auto* o = m.weaponObject.get()) o->setActive(false);
        // During an off-hand throw the second and back models of the other weapons are left as
        // they are; only their main models are hidden.
        if (!throwing) {
          if (auto* o = m.weaponObject2.get()) o->setActive(false);
          if (auto* o = m.weaponObjectBack.get()) o->setActive(false);
        }
      }
    }
  }
  // A weapon without a model of its own (a list shorter than the
  // inventory) is selected all the same, so the work is not redone each frame.
  if (lastWeapon != w->weaponNumber) {
    setBoth("WeaponType", w->tpWeaponAnimType);
    lastWeapon = w->weaponNumber;
  }
  fireUpTime = w->fireUpTime;
  fireShotTime = w->fireShotTime;
  // Falling back to the saved values keeps one weapon's angles from carrying over to the next.
  mLookAng = w->UseLookAng ? w->mLookAng : mLookAngBck;
  mLookAng2 = w->UseLookAng ? w->mLookAng2 : mLookAng2Bck;
  applyAimSettings(*w);
  if (w->tpWeaponAnimType == 10)
    if (auto* a = anim.get()) a->SetFloat("tp10Variant", w->tp10Variant);
}

// ---- reactions ------------------------------------------------------------------------

void PlayerCharacter::CallHitReaction() {
  if (!UseHitOrPickUpAnim) return;
  IsOnHitOrPickUp = true;
  // A hit also blocks the torso weight until DisableHit runs. A pick-up leaves the torso alone and
  // sets only the shared IsOnHitOrPickUp flag.
  BlockTorsoWeightToZero = true;
  if (auto* a = anim.get()) a->SetTrigger("Hit");
  startRoutine("DisableHit", DisableHit());
}

void PlayerCharacter::CallPickUp() {
  if (!UseHitOrPickUpAnim) return;
  IsOnHitOrPickUp = true;
  if (auto* a = anim.get()) a->SetTrigger("PickUp");
  startRoutine("DisablePickUp", DisablePickUp());
}

// Ends the hit reaction after IsOnHitTime seconds of waiting. These flags are cleared after the
// wait, so stopping the routine early leaves them set.
Routine PlayerCharacter::DisableHit() {
  co_await waitSeconds(IsOnHitTime);
  IsOnHitOrPickUp = false;
  BlockTorsoWeightToZero = false;
}

Routine PlayerCharacter::DisablePickUp() {
  co_await waitSeconds(IsOnPickUptTime);
  IsOnHitOrPickUp = false;
}

// ---- the frame ------------------------------------------------------------------------

void PlayerCharacter::update() {
  // Runs the body's frame in order: find the weapon, notice a revive, place the body, set which
  // renderers show, then locomotion and arms. It needs the finished set-up and the animators of
  // both bodies.
  if (!linked_ || !anim || !fpBodyAnim) return;
  // The body holds its pose while the game is paused.
  if (time().timeScale() <= 0) return;
  PlayerMotor* m = PlayerMotorComponent.get();
  CameraControl* cc = CameraControlComponent.get();
  if (!m || !cc) return;
  WeaponBehavior* w = FPSPlayerComponent ? FPSPlayerComponent->WeaponBehaviorComponent.get() : nullptr;
  if (!w && PlayerWeaponsComponent) w = PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get();
  // Stored before the rest of the frame because kind, pulling and offhandAttack read it.
  WeaponBehaviorComponent = w;
  // Logged once, not on every frame without a weapon.
  if (!w && !loggedNoWeapon_) {
    loggedNoWeapon_ = true;
    log::info("{}: PlayerCharacter has no current weapon; the body moves unarmed until one is drawn",
              object().name());
  }
  // A revive: the weapon models were hidden at death and come back with
  // the next selection.
  bool alive = hitPoints() >= 1;
  if (alive && !wasAlive_) {
    deadState = false;
    // This only forces the next SelectCurrentWeapon to do its work; it does not select by itself.
    lastWeapon = -1;
  }
  wasAlive_ = alive;

  float dt = time().deltaTime(), sdt = time().smoothDeltaTime();
  // A body that holds the player itself (the component on the player's
  // own object) is moved by the motor, never here.
  SceneObject& me = object();
  // When the motor's object is this one or lies under it, moving the body would drag the player
  // along, so placement is left out.
  bool placeable = playerObj && &m->object() != &me && !m->object().isChildOf(&me);
  if (placeable) {
    // The outside placement is also used when no first-person body is to be displayed.
    if (seenFromOutside() || !displayVisibleBody) placeThirdPerson(sdt);
    else placeFirstPerson(sdt);
    // The first-person body takes over the pose just computed, so this has to follow the
    // placement.
    if (auto* fp = fpBodyObj.get()) {
      fp->setPositionAndRotation(me.position(), me.rotation());
      fp->setLocalScale(me.localScale());
    }
  }
  rendererModes();
  locomotion(dt, sdt);
  arms(dt, sdt);
}

void PlayerCharacter::lateUpdate() {
  if (!linked_) return;
  // The animation poses every bone's scale too: the first-person body's
  // head and upper arms are shrunk again after it.
  for (auto& b : fpHiddenBones_)
    if (auto* o = b.get()) o->setLocalScale(Vec3{0.0001f, 0.0001f, 0.0001f});
  if (time().timeScale() <= 0) return;
  bonePass();
}

// ---- helpers ---------------------------------------------------------------------------------

bool PlayerCharacter::thirdPerson() const {
  // Without a rig the view counts as first person.
  auto* cc = CameraControlComponent.get();
  return cc && cc->thirdPersonView();
}
// Also true in first person while the main camera has drawAttached off; without a main camera it
// is false.
bool PlayerCharacter::seenFromOutside() const {
  if (thirdPerson()) return true;
  Camera* cam = Camera::main(runtime());
  return cam && !cam->drawAttached;
}
// This and the other state queries below answer false when the component they ask is missing.
bool PlayerCharacter::zoomed() const { return FPSPlayerComponent && FPSPlayerComponent->zoomed; }
bool PlayerCharacter::offhandAttack() const { return WeaponBehaviorComponent && WeaponBehaviorComponent->meleeActive; }
bool PlayerCharacter::offhandThrow() const { return PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive; }
bool PlayerCharacter::pulling() const {
  return WeaponBehaviorComponent && WeaponBehaviorComponent->fireOnReleaseState;
}
// 0 stands for no weapon drawn.
int PlayerCharacter::kind() const { return WeaponBehaviorComponent ? WeaponBehaviorComponent->tpWeaponAnimType : 0; }
// Without an FPSPlayer the body reports 100, so update treats it as alive.
float PlayerCharacter::hitPoints() const { return FPSPlayerComponent ? FPSPlayerComponent->hitPoints : 100.0f; }
// Falls back from the motor's feet to the player object's position, then to this body's own.
Vec3 PlayerCharacter::feet() const {
  if (auto* m = PlayerMotorComponent.get()) return m->feetPosition();
  return playerObj ? playerObj->position() : object().position();
}

// The setters write to both animators so that the two bodies stay in step; either one may be
// missing.
void PlayerCharacter::setBoth(const char* name, int value) {
  if (auto* a = anim.get()) a->SetInteger(name, value);
  if (auto* a = fpBodyAnim.get()) a->SetInteger(name, value);
}
void PlayerCharacter::setBoth(const char* name, float value) {
  if (auto* a = anim.get()) a->SetFloat(name, value);
  if (auto* a = fpBodyAnim.get()) a->SetFloat(name, value);
}
void PlayerCharacter::setBothDamped(const char* name, float value, float damp, float dt) {
  if (auto* a = anim.get()) a->SetFloat(name, value, damp, dt);
  if (auto* a = fpBodyAnim.get()) a->SetFloat(name, value, damp, dt);
}

void PlayerCharacter::showRenderers(const std::vector<Ref<SkinnedModel>>& skinned, const std::vector<Ref<Renderer>>& meshes,
                                    bool on) {
  // Entries whose model has been destroyed are skipped, so the lists need no upkeep.
  for (auto& s : skinned)
    if (auto* p = s.get()) p->visible = on;
  for (auto& r : meshes)
    if (auto* p = r.get()) p->visible = on;
}

}  // namespace game
