#pragma once
// What a weapon may know of the player who carries it, and what it may ask
// of the player's roles. The inventory (src/player) implements this and
// hands the same context to every weapon it holds, so nothing in
// src/weapons names a player role.
//
// Reads come as small snapshots taken at the call, so a weapon that writes
// a value (hideWeapon, the rig's reload flag) reads its own write back on
// the next call in the same frame. A context whose player is gone reads as
// an idle player: no input, nothing held, alive only when a player exists.
#include <cstdint>

#include "platform/math/Color4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"

namespace eng {
class SceneObject;
class Collider;
class AudioSource;
struct RaycastHit;
}

namespace game {

class WeaponBehavior;

// The motor's stance and movement state.
struct WeaponMotorView {
  float inputX = 0, inputY = 0;  // smoothed strafe and forward input [-1..1]
  bool moving = false, grounded = true, jumping = false;
  bool crouched = false, prone = false, proneRisen = false;
  bool holdingObject = false, holdingBreath = false;
  bool sprintActive = false, sprintReload = false, cancelSprint = false, forwardSprintOnly = false;
  bool hideWeapon = false, lowerGunForClimb = false, lowerGunForSwim = false;
  bool belowWater = false, climbing = false;  // the head under water; on a ladder
  float fallingDistance = 0;     // [m]
  float midPos = 1.6f;           // eye height above the feet [m]
  float standingCamHeight = 1.6f;
  float playerHeightMod = 0;     // [m]
};

// This frame's weapon controls.
struct WeaponInputView {
  bool fireHold = false, firePress = false, reloadPress = false;
  bool fireModePress = false, xboxDpadUpPress = false;
  bool zoomPress = false, meleePress = false, grenadeHold = false;
};

// The player's health and aim.
struct WeaponPlayerView {
  bool exists = false;
  float hitPoints = 0;           // below 1 the player is dead
  bool zoomed = false, showAmmo = true, canBackstab = false;
};

// The inventory's switching and grenade state.
struct WeaponInventoryView {
  bool switching = false, displayingGrenade = false;
  bool pullGrenadeState = false, grenadeThrownState = false, offhandThrowActive = false;
  int grenadeWeapon = 0;
};

// The camera rig and the view control.
struct WeaponCameraView {
  bool thirdPerson = false;      // the third-person view is in force
  bool rotating = false;         // the camera is swinging between views
  bool dzAiming = false;         // free aim: the weapon aims apart from the camera
  float zoomDistance = 0;        // third-person camera distance [m]
  float pitch = 0;               // view pitch [deg]; -70 or lower looks steeply down
};

// What a launched projectile is told (written only where the projectile
// carries the matching arrow or grenade component).
struct ProjectileLaunch {
  float pullShare = 0;           // 0..1 of a full pull
  int poolIndex = 0;
  float visibleDelay = 0;        // arrows: hidden this long after the launch [s]
  float fuseTime = 0;            // grenades: seconds to detonation
};

// What the weapon's looks follow: the view roles' sway and lag, the
// flashlight button and the inventory's shading inputs.
struct WeaponLookView {
  float swaySide = 0;                     // the rig's smoothed sideways sway
  eng::Vec3 weapAngleBobAmt{1, 1, 1};     // scale of the animated weapon angles
  eng::Vec3 animOffsetTarg;               // the pivot's lag angles (pitch, yaw, roll) [deg]
  bool deadzoneZooming = false;           // zooming in free-aim mode
  bool flashlightPress = false;
  eng::Color4 shadeColor{0.5f, 0.5f, 0.5f, 1};
  eng::Color4 waterMuzzleFlashColor{0.2f, 0.4f, 0.6f, 0.5f};
};

// Where the player's body holds the weapon in the third-person view; any
// of them may be missing.
struct WeaponBodyPoints {
  eng::SceneObject* body = nullptr;       // the body's root (faces where it looks)
  eng::SceneObject* muzzleFlash = nullptr;  // carries the third-person flash renderer
  eng::SceneObject* smoke = nullptr;      // smoke and tracer origin
  eng::SceneObject* shellEject = nullptr;
};

class WeaponContext : public eng::Handled {
 public:
  ~WeaponContext() override = default;

  // ---- snapshots ----------------------------------------------------------
  virtual WeaponMotorView motor() const = 0;
  virtual WeaponInputView input() const = 0;
  virtual WeaponPlayerView player() const = 0;
  virtual WeaponInventoryView inventory() const = 0;
  virtual WeaponCameraView camera() const = 0;
  virtual bool reloading() const = 0;  // the rig-wide reload flag

  // ---- objects ---------------------------------------------------------------
  virtual eng::SceneObject* playerObject() const = 0;
  virtual eng::SceneObject* weaponRoot() const = 0;       // the framework's weapon container
  virtual eng::SceneObject* suppressorButton() const = 0;
  virtual eng::Collider* capsule() const = 0;
  virtual float capsuleRadius() const = 0;                 // [m]
  // The audio sources of the weapon container, in order (0 fire, 1 other, 2 alternate fire).
  virtual int audioSourceCount() const = 0;
  virtual eng::AudioSource* audioSource(int index) const = 0;
  // The weapon at `index` of the inventory's weaponOrder; null when there is none.
  virtual WeaponBehavior* weaponAt(int index) const = 0;
  virtual int weaponCount() const = 0;

  // ---- writes -------------------------------------------------------------------
  virtual void setHideWeapon(bool hide) = 0;
  virtual void setReloading(bool reloading) = 0;
  virtual void setClimbMove(float amount) = 0;
  virtual void setZoomed(bool zoomed) = 0;
  virtual void setSprintSwitchTime(float time) = 0;
  virtual void setPullGrenadeState(bool on) = 0;
  virtual void setGrenadeThrownState(bool on) = 0;
  virtual void setOffhandThrowActive(bool on) = 0;
  virtual void addViewRecoil(float yaw, float pitch) = 0;  // [deg]

  // ---- services --------------------------------------------------------------
  // Hit marker: the player has just hit something.
  virtual void updateHitTime() = 0;
  virtual void impactEffects(eng::Collider* hitcol, eng::Vec3 hitPoint, bool meleeAttack, eng::Vec3 rayNormal) = 0;
  virtual void bulletMarks(const eng::RaycastHit& hit, bool meleeAttack) = 0;
  // Damages the props of the hit object by its layer's rule; whether anything took it.
  virtual bool damageProps(eng::SceneObject& object, float damage) = 0;
  virtual eng::SceneObject* spawnPooled(int poolIndex, eng::Vec3 position, eng::Quat rotation) = 0;
  virtual void repairPool(int poolIndex) = 0;
  virtual void prepareProjectile(eng::SceneObject& projectile, const ProjectileLaunch& launch) = 0;
  // The ammunition readouts (both of them).
  virtual bool hasAmmoReadout() const = 0;
  virtual void setAmmoReadout(int magazine, int reserve, const bool* showReserve) = 0;
  virtual void showAmmoReadout(bool shown) = 0;
  virtual void showHudCanvas() = 0;
  // The player body's pick-up animation.
  virtual void callPickUp() = 0;

  // ---- presentation ----------------------------------------------------------
  virtual WeaponLookView look() const = 0;
  // The body's points for the weapon of that slot.
  virtual WeaponBodyPoints bodyPoints(int weaponNumber) const = 0;
  virtual eng::SceneObject* sunLight() const = 0;
  virtual void bulletTracers(eng::Vec3 direction, eng::Vec3 position, float tracerDist, float tracerDistSwim) = 0;
  // Links a freshly spawned shell's ejection to the player and the weapon
  // and starts its life; false when the shell has no ejection to link.
  virtual bool initializeShell(eng::SceneObject& shell, WeaponBehavior& weapon, bool dzAiming) = 0;
};

}  // namespace game
