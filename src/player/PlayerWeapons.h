#pragma once
// The inventory: the carried weapon objects in weaponOrder (index =
// weaponNumber), exactly one of them active. Selecting lowers the weapon in
// hand, swaps the objects and raises the new one (SelectWeapon, a routine);
// next/previous cycling, dropping and the grenade and touch-control duties
// live here too.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class Button;
class Text;
}

namespace game {

class WeaponBehavior;
class FPSPlayer;
class InputControl;
class PlayerWeaponContext;

class PlayerWeapons : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  std::vector<eng::Ref<eng::SceneObject>> weaponOrder;  // index = weaponNumber
  int firstWeapon = 0;             // drawn at level start
  int maxWeapons = 10;             // carried weapons that count, hands excluded
  float switchDelay = 0.45f;       // lowering plus raising [s]
  eng::Vec3 loweredAngles{60, 0, 0};  // weapon angles while switched out [deg]
  float dropDistance = 1;          // a dropped weapon lands this far ahead [m]

  // ---- state ----------------------------------------------------------
  int currentWeapon = 0;
  eng::Ref<WeaponBehavior> CurrentWeaponBehaviorComponent;
  bool switching = false;
  float switchTime = -16;          // last weapon change started
  float sprintSwitchTime = 0;      // last sprint pose change (written by the weapon)
  bool displayingGrenade = false, pullGrenadeState = false, grenadeThrownState = false, offhandThrowActive = false;
  int grenadeWeapon = 0;           // weaponOrder index of the grenades; 0 = none
  eng::Ref<WeaponBehavior> GrenadeWeaponBehaviorComponent;
  int totalWeapons = 0;            // carried weapons that count

  // ---- touch controls and shading inputs -------------------------------------
  std::vector<eng::Ref<WeaponBehavior>> WeaponsWheel;  // entry i: the weapon of wheel icon i (slot i + wheelSlotOffset)
  int wheelSlotOffset = 15;        // weaponOrder slot of wheel icon 0 [>= 0]
  eng::Ref<eng::SceneObject> GrenadeButton, ButtonSupressed;
  eng::Ref<eng::Text> grenadeAmmoText;
  eng::Color4 shadeColor{0.5f, 0.5f, 0.5f, 1};
  eng::Ref<eng::SceneObject> sunLightObj;
  eng::Color4 waterMuzzleFlashColor{0.2f, 0.4f, 0.6f, 0.5f};

  eng::Ref<FPSPlayer> FPSPlayerComponent;

  // ---- operations -------------------------------------------------------
  // Makes weaponOrder[index] current. A routine: start it with StartSelect
  // or startRoutine("SelectWeapon", SelectWeapon(...)).
  eng::Routine SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow);
  void StartSelect(int index);
  // Selects the next (or previous) carried weapon that takes part in
  // cycling; false when there is none.
  bool CycleWeapon(int direction);
  void DropCurrentWeapon();
  // The weapon at `index`, or null (logged) when out of range or unset.
  WeaponBehavior* weaponAt(int index, bool logMissing = true) const;
  // Grenade button: shown while the grenades have ammunition, with the count.
  void CheckGrenadeButton();
  // Touch wheel: icon i selects slot i + wheelSlotOffset; icons follow haveWeapon.
  void WheelIconSelected(int icon);
  void UpdateWheelIcons();
  // The on-screen buttons that follow the held weapon refresh.
  void CheckListButtons();

  // The context every weapon of this inventory sees the player through.
  PlayerWeaponContext& weaponContext();

  PlayerWeapons();
  ~PlayerWeapons() override;
  void start() override;
  void update() override;

 private:
  void handContext(WeaponBehavior* w);
  void offhandGrenade(const InputControl& in);
  void linkTouchButtons();
  void pollWheel();
  bool grenadeHeldLast_ = false;
  int wheelHandled_ = -1;   // the wheel's choice already acted on; -1 none
  int offhandReturn_ = -1;  // the weapon to go back to after an off-hand throw; -1 none
  std::unique_ptr<PlayerWeaponContext> context_;
  void link();
  void countWeapons();
  float levelLoadGrace() const;
  eng::Ref<InputControl> input_;
};

}  // namespace game
