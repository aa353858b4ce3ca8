#pragma once
// The player's side of the weapon contract: every weapon of an inventory
// sees the player through this one object, which reads and writes the
// framework roles (motor, input, FPSPlayer, view, rig, inventory, HUD
// readouts, effects, pool, props and projectiles) on the weapon's behalf.
// The inventory owns it and hands it to each weapon it holds.
#include "platform/scene/Handle.h"
#include "weapons/WeaponContext.h"

namespace game {

class PlayerWeapons;
class FPSPlayer;
class PlayerMotor;
class InputControl;
class CameraControl;
class SmoothMouseLook;
class Ironsights;
class AmmoText;

class PlayerWeaponContext final : public WeaponContext {
 public:
  explicit PlayerWeaponContext(PlayerWeapons& inventory) : inventory_(&inventory) {}

  WeaponMotorView motor() const override;
  WeaponInputView input() const override;
  WeaponPlayerView player() const override;
  WeaponInventoryView inventory() const override;
  WeaponCameraView camera() const override;
  bool reloading() const override;

  eng::SceneObject* playerObject() const override;
  eng::SceneObject* weaponRoot() const override;
  eng::SceneObject* suppressorButton() const override;
  eng::Collider* capsule() const override;
  float capsuleRadius() const override;
  int audioSourceCount() const override;
  eng::AudioSource* audioSource(int index) const override;
  WeaponBehavior* weaponAt(int index) const override;
  int weaponCount() const override;

  void setHideWeapon(bool hide) override;
  void setReloading(bool reloading) override;
  void setClimbMove(float amount) override;
  void setZoomed(bool zoomed) override;
  void setSprintSwitchTime(float time) override;
  void setPullGrenadeState(bool on) override;
  void setGrenadeThrownState(bool on) override;
  void setOffhandThrowActive(bool on) override;
  void addViewRecoil(float yaw, float pitch) override;

  void updateHitTime() override;
  void impactEffects(eng::Collider* hitcol, eng::Vec3 hitPoint, bool meleeAttack, eng::Vec3 rayNormal) override;
  void bulletMarks(const eng::RaycastHit& hit, bool meleeAttack) override;
  bool damageProps(eng::SceneObject& object, float damage) override;
  eng::SceneObject* spawnPooled(int poolIndex, eng::Vec3 position, eng::Quat rotation) override;
  void repairPool(int poolIndex) override;
  void prepareProjectile(eng::SceneObject& projectile, const ProjectileLaunch& launch) override;
  bool hasAmmoReadout() const override;
  void setAmmoReadout(int magazine, int reserve, const bool* showReserve) override;
  void showAmmoReadout(bool shown) override;
  void showHudCanvas() override;
  void callPickUp() override;

  WeaponLookView look() const override;
  WeaponBodyPoints bodyPoints(int weaponNumber) const override;
  eng::SceneObject* sunLight() const override;
  void bulletTracers(eng::Vec3 direction, eng::Vec3 position, float tracerDist, float tracerDistSwim) override;
  bool initializeShell(eng::SceneObject& shell, WeaponBehavior& weapon, bool dzAiming) override;

 private:
  FPSPlayer* fps() const;
  PlayerMotor* motorRole() const;
  InputControl* inputRole() const;
  CameraControl* cameraRole() const;
  SmoothMouseLook* lookRole() const;
  Ironsights* rig() const;
  AmmoText* readout(int which) const;
  PlayerWeapons* inventory_;  // the owner; outlives this object
};

}  // namespace game
