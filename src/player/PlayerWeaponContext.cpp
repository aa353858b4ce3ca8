/*
 * Gives weapon code one place to read and change the player's state without knowing the components
 * behind it. Roles are looked up on every call, mostly from inventory_ to its FPSPlayer and on to
 * the component linked there, so no role pointer is kept between calls. The snapshot methods copy
 * fields into views, which means a later change shows only in a new snapshot. The setters write to
 * the same components the snapshots read. A missing role yields defaults, null or a dropped write,
 * but inventory_ itself must be valid, as it is dereferenced without a check.
 */
#include "player/PlayerWeaponContext.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "player/AmmoText.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/ObjectPool.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/Projectiles.h"
#include "player/Props.h"
#include "player/SmoothMouseLook.h"
#include "player/ThirdPersonWeapons.h"
#include "player/WeaponEffects.h"
#include "player/WeaponPivot.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

// ---- roles ----------------------------------------------------------------------------

FPSPlayer* PlayerWeaponContext::fps() const { return inventory_->FPSPlayerComponent.get(); }

// Null when either the FPSPlayer or its motor link is missing, so callers need one check for both.
PlayerMotor* PlayerWeaponContext::motorRole() const {
  FPSPlayer* f = fps();
  return f ? f->PlayerMotorComponent.get() : nullptr;
}

InputControl* PlayerWeaponContext::inputRole() const {
  FPSPlayer* f = fps();
  return f ? f->InputComponent.get() : nullptr;
}

CameraControl* PlayerWeaponContext::cameraRole() const {
  // The player's own link wins. The main camera is the fallback, which lets camera queries work
  // even without an FPSPlayer.
  if (FPSPlayer* f = fps(); f && f->CameraControlComponent) return f->CameraControlComponent.get();
  if (auto* cam = Camera::main(inventory_->runtime())) return cam->object().getComponent<CameraControl>();
  return nullptr;
}

SmoothMouseLook* PlayerWeaponContext::lookRole() const {
  FPSPlayer* f = fps();
  return f ? f->MouseLookComponent.get() : nullptr;
}

Ironsights* PlayerWeaponContext::rig() const {
  FPSPlayer* f = fps();
  return f ? f->IronsightsComponent.get() : nullptr;
}

AmmoText* PlayerWeaponContext::readout(int which) const {
  FPSPlayer* f = fps();
  if (!f) return nullptr;
  // Index 0 is the readout itself and any other value its shadow; the loops below pass 0 and 1 to
  // keep the two alike.
  SceneObject* o = which == 0 ? f->ammoUiObj.get() : f->ammoUiObjShadow.get();
  return o ? o->getComponent<AmmoText>() : nullptr;
}

// ---- snapshots ------------------------------------------------------------------------------

WeaponMotorView PlayerWeaponContext::motor() const {
  WeaponMotorView v;
  PlayerMotor* m = motorRole();
  // Without a motor the weapon sees the view's default values, not the last known ones.
  if (!m) return v;
  v.inputX = m->inputX;
  v.inputY = m->inputY;
  v.moving = m->moving;
  v.grounded = m->grounded;
  v.jumping = m->jumping;
  v.crouched = m->crouched;
  v.prone = m->prone;
  v.proneRisen = m->proneRisen;
  v.holdingObject = m->holdingObject;
  v.holdingBreath = m->holdingBreath;
  v.sprintActive = m->sprintActive;
  v.sprintReload = m->sprintReload;
  v.cancelSprint = m->cancelSprint;
  v.forwardSprintOnly = m->forwardSprintOnly;
  v.hideWeapon = m->hideWeapon;
  v.lowerGunForClimb = m->lowerGunForClimb;
  v.lowerGunForSwim = m->lowerGunForSwim;
  // Taken from the same flag as holdingBreath, so the two agree in every snapshot: both mean that
  // the head is under water.
  v.belowWater = m->holdingBreath;
  v.climbing = m->climbing;
  v.fallingDistance = m->fallingDistance;
  v.midPos = m->midPos;
  v.standingCamHeight = m->standingCamHeight;
  v.playerHeightMod = m->playerHeightMod;
  return v;
}

WeaponInputView PlayerWeaponContext::input() const {
  WeaponInputView v;
  InputControl* in = inputRole();
  FPSPlayer* f = fps();
  // While paused the view keeps its defaults whatever the player holds down, so no button state
  // reaches the weapons.
  if (!in || (f && f->paused)) return v;
  v.fireHold = in->fireHold;
  v.firePress = in->firePress;
  v.reloadPress = in->reloadPress;
  v.fireModePress = in->fireModePress;
  v.xboxDpadUpPress = in->xboxDpadUpPress;
  v.zoomPress = in->zoomPress;
  v.meleePress = in->meleePress;
  v.grenadeHold = in->grenadeHold;
  return v;
}

WeaponPlayerView PlayerWeaponContext::player() const {
  WeaponPlayerView v;
  FPSPlayer* f = fps();
  if (!f) return v;
  // Set only once a player was found, which lets callers tell real values from the defaults
  // returned above.
  v.exists = true;
  v.hitPoints = f->hitPoints;
  v.zoomed = f->zoomed;
  v.showAmmo = f->showAmmo;
  v.canBackstab = f->canBackstab;
  return v;
}

WeaponInventoryView PlayerWeaponContext::inventory() const {
  const PlayerWeapons& w = *inventory_;
  // Designated initializers have to follow the declaration order of WeaponInventoryView;
  // reordering its members means reordering these too.
  return {.switching = w.switching,
          .displayingGrenade = w.displayingGrenade,
          .pullGrenadeState = w.pullGrenadeState,
          .grenadeThrownState = w.grenadeThrownState,
          .offhandThrowActive = w.offhandThrowActive,
          .grenadeWeapon = w.grenadeWeapon};
}

WeaponCameraView PlayerWeaponContext::camera() const {
  WeaponCameraView v;
  // Camera and mouse look are separate roles: when one is missing, its fields stay at their
  // defaults and the other's are still filled.
  if (CameraControl* cc = cameraRole()) {
    v.thirdPerson = cc->thirdPersonView();
    v.rotating = cc->rotating;
    v.zoomDistance = cc->zoomDistance;
  }
  if (SmoothMouseLook* look = lookRole()) {
    v.dzAiming = look->dzAiming;
    v.pitch = look->inputY;
  }
  return v;
}

bool PlayerWeaponContext::reloading() const {
  Ironsights* i = rig();
  // The flag lives on the Ironsights component, where setReloading writes it. Without that
  // component this reads false and a write is lost.
  return i && i->reloading;
}

// ---- objects -----------------------------------------------------------------------------------

SceneObject* PlayerWeaponContext::playerObject() const {
  // The camera's player link takes precedence over the object that holds FPSPlayer. The result is
  // null only when both are missing.
  if (CameraControl* cc = cameraRole(); cc && cc->playerObj) return cc->playerObj.get();
  FPSPlayer* f = fps();
  return f ? &f->object() : nullptr;
}

// Falls back to the inventory's own object when the camera names no weapon object. The audio calls
// below both start from this root, so their indices refer to the same list.
SceneObject* PlayerWeaponContext::weaponRoot() const {
  if (CameraControl* cc = cameraRole(); cc && cc->weaponObj) return cc->weaponObj.get();
  return &inventory_->object();
}

SceneObject* PlayerWeaponContext::suppressorButton() const { return inventory_->ButtonSupressed.get(); }

Collider* PlayerWeaponContext::capsule() const {
  PlayerMotor* m = motorRole();
  return m ? m->capsule.get() : nullptr;
}

float PlayerWeaponContext::capsuleRadius() const {
  PlayerMotor* m = motorRole();
  CharacterController* c = m ? m->capsule.get() : nullptr;
  // 0.35 m stands in when there is no capsule, so callers get a usable radius either way.
  return c ? c->radius : 0.35f;
}

int PlayerWeaponContext::audioSourceCount() const {
  SceneObject* root = weaponRoot();
  return root ? int(root->getComponents<AudioSource>().size()) : 0;
}

AudioSource* PlayerWeaponContext::audioSource(int index) const {
  SceneObject* root = weaponRoot();
  if (!root) return nullptr;
  auto sources = root->getComponents<AudioSource>();
  // The range is checked on the signed index before the cast; a negative one would otherwise turn
  // into a huge size_t. An index from 0 to audioSourceCount() - 1 is valid as long as no source is
  // added or removed in between.
  return index >= 0 && index < int(sources.size()) ? sources[size_t(index)] : nullptr;
}

WeaponBehavior* PlayerWeaponContext::weaponAt(int index) const { return inventory_->weaponAt(index, false); }

int PlayerWeaponContext::weaponCount() const { return int(inventory_->weaponOrder.size()); }

// ---- writes --------------------------------------------------------------------------------------

void PlayerWeaponContext::setHideWeapon(bool hide) {
  // This is the field that motor() copies into its view, so the next motor snapshot shows the
  // change. Without a motor the request is dropped.
  if (PlayerMotor* m = motorRole()) m->hideWeapon = hide;
}

void PlayerWeaponContext::setReloading(bool on) {
  if (Ironsights* i = rig()) i->reloading = on;
}

void PlayerWeaponContext::setClimbMove(float amount) {
  if (Ironsights* i = rig()) i->climbMove = amount;
}

void PlayerWeaponContext::setZoomed(bool zoomed) {
  if (FPSPlayer* f = fps()) f->zoomed = zoomed;
}

void PlayerWeaponContext::setSprintSwitchTime(float t) { inventory_->sprintSwitchTime = t; }
void PlayerWeaponContext::setPullGrenadeState(bool on) { inventory_->pullGrenadeState = on; }
void PlayerWeaponContext::setGrenadeThrownState(bool on) { inventory_->grenadeThrownState = on; }
void PlayerWeaponContext::setOffhandThrowActive(bool on) { inventory_->offhandThrowActive = on; }

void PlayerWeaponContext::addViewRecoil(float yaw, float pitch) {
  if (SmoothMouseLook* look = lookRole()) {
    // Added, not assigned, so kicks build on what is already there: two pitch kicks of 0.5 and
    // 0.25 raise recoilY by 0.75.
    look->recoilX += yaw;
    look->recoilY += pitch;
  }
}

// ---- services --------------------------------------------------------------------------------------

void PlayerWeaponContext::updateHitTime() {
  if (FPSPlayer* f = fps()) f->UpdateHitTime();
}

void PlayerWeaponContext::impactEffects(Collider* hitcol, Vec3 hitPoint, bool meleeAttack, Vec3 rayNormal) {
  FPSPlayer* f = fps();
  // The false marks the hit as not coming from an NPC.
  if (auto* fx = f ? f->WeaponEffectsComponent.get() : nullptr) fx->ImpactEffects(hitcol, hitPoint, false, meleeAttack, rayNormal);
}

void PlayerWeaponContext::bulletMarks(const RaycastHit& hit, bool meleeAttack) {
  FPSPlayer* f = fps();
  if (auto* fx = f ? f->WeaponEffectsComponent.get() : nullptr) fx->BulletMarks(hit, meleeAttack);
}

// Returns whether a component was handed the damage, so the caller can tell a prop from other
// geometry. The layer decides what is looked for: on layer 1 only BreakableObject counts, on layer
// 0 all four kinds do, and on other layers nothing is damaged.
bool PlayerWeaponContext::damageProps(SceneObject& o, float damage) {
  bool took = false;
  if (o.layer() == 1) {
    if (auto* b = o.getComponent<BreakableObject>()) {
      b->ApplyDamage(damage);
      took = true;
    }
    return took;
  }
  if (o.layer() != 0) return false;
  if (auto* apple = o.getComponent<AppleFall>()) {
    apple->ApplyDamage(damage);
    took = true;
  }
  // These three exclude each other, with the first match winning: an object that is both breakable
  // and explosive passes the damage to BreakableObject alone. AppleFall above stands outside the
  // chain and may take the damage as well.
  if (auto* b = o.getComponent<BreakableObject>()) {
    b->ApplyDamage(damage);
    took = true;
  } else if (auto* e = o.getComponent<ExplosiveObject>()) {
    e->ApplyDamage(damage);
    took = true;
  } else if (auto* mine = o.getComponent<MineExplosion>()) {
    mine->ApplyDamage(damage);
    took = true;
  }
  return took;
}

SceneObject* PlayerWeaponContext::spawnPooled(int poolIndex, Vec3 position, Quat rotation) {
  ObjectPool* pool = ObjectPool::instance();
  // Callers must expect null here: a scene without a pool cannot launch projectiles, and the
  // warning names the inventory object and the pool index that was asked for.
  if (!pool) {
    log::warning("{}: no ObjectPool in the scene; projectile pool {} cannot launch", inventory_->object().name(), poolIndex);
    return nullptr;
  }
  return pool->SpawnPooledObj(poolIndex, position, rotation);
}

void PlayerWeaponContext::repairPool(int poolIndex) {
  if (ObjectPool* pool = ObjectPool::instance()) pool->RepairPool(poolIndex);
}

void PlayerWeaponContext::prepareProjectile(SceneObject& p, const ProjectileLaunch& launch) {
  if (auto* arrow = p.getComponent<ArrowObject>()) {
    // Runs before the launch values are written, so anything it puts into these fields is
    // replaced. Moving it below them could undo the launch settings.
    arrow->InitializeProjectile();
    // The share of the pull scales the added damage and the velocity factor alike: with damageAdd
    // 40 and a half pull of 0.5 the arrow adds 20 damage and gets velFactor 0.5.
    arrow->damageAddAmt = arrow->damageAdd * launch.pullShare;
    arrow->velFactor = launch.pullShare;
    arrow->objectPoolIndex = launch.poolIndex;
    arrow->visibleDelay = launch.visibleDelay;
    // Without an FPSPlayer the arrow keeps the shooter it already had.
    if (FPSPlayer* f = fps()) arrow->shooter = &f->object();
  }
  if (auto* grenade = p.getComponent<GrenadeObject>()) grenade->fuseTimeAmt = launch.fuseTime;
}

// One of the two readouts is enough, since the writers below skip a missing one.
bool PlayerWeaponContext::hasAmmoReadout() const { return readout(0) || readout(1); }

void PlayerWeaponContext::setAmmoReadout(int magazine, int reserve, const bool* showReserve) {
  for (int i = 0; i < 2; ++i)
    if (AmmoText* t = readout(i)) {
      t->magazineCount = magazine;
      t->reserveCount = reserve;
      // A null pointer means leave the setting alone: each readout keeps its own showReserve.
      // Passing a pointer to false hides the reserve, which a plain bool could not tell apart from
      // no change.
      if (showReserve) t->showReserve = *showReserve;
    }
}

void PlayerWeaponContext::showAmmoReadout(bool shown) {
  // Switches only the text flag; the counts stay as setAmmoReadout left them.
  for (int i = 0; i < 2; ++i)
    if (AmmoText* t = readout(i)) t->textEnabled = shown;
}

void PlayerWeaponContext::showHudCanvas() {
  if (FPSPlayer* f = fps())
    if (auto* canvas = f->canvasObj.get()) canvas->setActive(true);
}

void PlayerWeaponContext::callPickUp() {
  if (CameraControl* cc = cameraRole())
    if (auto* body = cc->PlayerCharacterComponent.get()) body->CallPickUp();
}

// ---- presentation -------------------------------------------------------------------------------

WeaponLookView PlayerWeaponContext::look() const {
  WeaponLookView v;
  // Sway, pivot, input and inventory are read independently, so a missing component leaves only
  // its own fields at their defaults.
  if (Ironsights* r = rig()) {
    v.swaySide = r->side;
    v.weapAngleBobAmt = r->weapAngleBobAmt;
  }
  if (FPSPlayer* f = fps())
    if (WeaponPivot* p = f->WeaponPivotComponent.get()) {
      v.animOffsetTarg = p->animOffsetTarg;
      v.deadzoneZooming = p->deadzoneZooming;
    }
  if (InputControl* in = inputRole()) v.flashlightPress = in->flashlightPress;
  v.shadeColor = inventory_->shadeColor;
  v.waterMuzzleFlashColor = inventory_->waterMuzzleFlashColor;
  return v;
}

namespace {
// Searches depth first and never tests the starting object itself. Each child's whole subtree is
// searched before its next sibling, so a match deep under the first child wins over a second child
// of the same name. A null start gives null, which lets bodyPoints pass a model that is not set.
SceneObject* findDescendant(SceneObject* o, std::string_view name) {
  if (!o) return nullptr;
  for (SceneObject* c : o->children()) {
    if (c->name() == name) return c;
    if (SceneObject* d = findDescendant(c, name)) return d;
  }
  return nullptr;
}
}  // namespace

// The body's third-person weapon sets name the points; a set that leaves
// one out falls back to the named child of its weapon model.
WeaponBodyPoints PlayerWeaponContext::bodyPoints(int weaponNumber) const {
  WeaponBodyPoints p;
  CameraControl* cc = cameraRole();
  p.body = cc ? cc->PlayerCharacterObj.get() : nullptr;
  // Body and points are filled in stages: no body returns an empty result, while a missing weapon
  // set or a number out of range still returns the body with its points unset.
  if (!p.body) return p;
  auto* sets = p.body->getComponentInChildren<ThirdPersonWeapons>(true);
  if (!sets || weaponNumber < 0 || weaponNumber >= int(sets->thirdPersonWeaponModels.size())) return p;
  // The weapon number indexes the sets directly, so their order in the list has to match the
  // weapon numbering.
  const MultiDimensionalWeapons& m = sets->thirdPersonWeaponModels[size_t(weaponNumber)];
  SceneObject* model = m.weaponObject.get();
  // The link in the set wins; the search by name runs only when it is empty, and the point stays
  // null if the model has no such child either.
  p.muzzleFlash = m.muzzleFlashRenderer ? m.muzzleFlashRenderer.get() : findDescendant(model, "Muzzle Flash");
  p.smoke = m.muzzleSmokePos ? m.muzzleSmokePos.get() : findDescendant(model, "Muzzle Smoke");
  p.shellEject = m.shellEjectPos ? m.shellEjectPos.get() : findDescendant(model, "Shell Eject");
  return p;
}

SceneObject* PlayerWeaponContext::sunLight() const { return inventory_->sunLightObj.get(); }

void PlayerWeaponContext::bulletTracers(Vec3 direction, Vec3 position, float tracerDist, float tracerDistSwim) {
  // The final true tells the effects that the player fired, the counterpart of the isPlayer
  // argument NPC shots pass through the view publisher.
  if (FPSPlayer* f = fps())
    if (WeaponEffects* e = f->WeaponEffectsComponent.get()) e->BulletTracers(direction, position, tracerDist, tracerDistSwim, true);
}

bool PlayerWeaponContext::initializeShell(SceneObject& shell, WeaponBehavior& weapon, bool dzAiming) {
  auto* ej = shell.getComponent<ShellEjection>();
  // False leaves the shell untouched, so the caller knows that nothing was set up.
  if (!ej) return false;
  // Every link is written on each call, so a shell used before keeps none from its previous
  // weapon. Player links may be null here when no player is found.
  ej->playerObj = playerObject();
  ej->dzAiming = dzAiming;
  ej->playerBody = playerObject() ? playerObject()->getComponent<RigidBody>() : nullptr;
  ej->WeaponBehaviorComponent = &weapon;
  ej->rigidBody = shell.getComponent<RigidBody>();
  ej->FPSPlayerComponent = fps();
  ej->weaponObj = &weapon.object();
  ej->poolIndex = weapon.shellRBPoolIndex;
  // Called last because the links, the aiming flag and the pool index have to be in place before
  // the shell starts.
  ej->InitializeShell();
  return true;
}

}  // namespace game
