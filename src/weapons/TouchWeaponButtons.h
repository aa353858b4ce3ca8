#pragma once
// The touch controls of the weapons: the weapon wheel (a ring of weapon
// icons that opens, closes and reports the icon chosen), the grenade
// button's count, the silencer button and the zoom button's holder. Each
// takes its class-wide slot when created, if the slot is free, so the
// inventory finds the first one a scene holds; the inventory does the
// selecting, showing and counting.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class Button;
class Image;
}

namespace game {

class WeaponBehavior;

class WeaponWheel : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  std::vector<eng::Ref<eng::Button>> weaponIcons;  // icon i stands for inventory slot i + 15
  float wheelRadius = 100;                         // ring radius [canvas units, > 0]
  // ---- state ------------------------------------------------------------
  bool Toggle = false;                             // the wheel is open
  int GunIndex = -1;                               // the icon last chosen, for 0.1 s; -1 none

  static eng::ClassInstance<WeaponWheel>& WeaponWheelComponent() { return eng::classInstance<WeaponWheel>(); }

  void OnButtonPressed(int index);
  // Opens or closes the wheel (the wheel's own touch button calls it).
  void DisableAllChildren();
  // Kept for scenes that wire it; does nothing.
  void PerformActionBasedOnButtonIndex(int index);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  eng::Routine ReturnGunindex();
  std::vector<std::pair<eng::Ref<eng::Button>, int>> listeners_;
};

class GrenadeButtonInstance : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> GrenadeButton;   // its second child is the count text object
  eng::Ref<eng::Image> GrenadeImage, SilencerImage;
  eng::Ref<eng::SceneObject> grenadeAmmoTextObject;
  bool lastGrenadeImageState = false;

  static eng::ClassInstance<GrenadeButtonInstance>& GrenadeButtonInstanceComponent() {
    return eng::classInstance<GrenadeButtonInstance>();
  }

  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void follow(bool shown);
  bool warned_ = false;
};

class SilencerButtonInstance : public eng::SceneComponent {
 public:
  eng::Ref<eng::Button> Button;                         // the silencer touch button
  eng::Ref<WeaponBehavior> CurrentWeaponBehaviorComponent;  // the weapon the last press applied to
  eng::Ref<eng::SceneComponent> FPSPlayerComponent;     // linked on the first frame
  eng::Ref<eng::Image> image;

  static eng::ClassInstance<SilencerButtonInstance>& SilencerButtonInstanceComponent() {
    return eng::classInstance<SilencerButtonInstance>();
  }

  void GetCurretWeapon();
  void actionToMaterial(int idx);
  void ChangeGunsState();
  // Takes the press handler back off the button.
  void Destroy();

  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  int listener_ = -1;
};

class ZoomButtonInstance : public eng::SceneComponent {
 public:
  static eng::ClassInstance<ZoomButtonInstance>& ZoomButtonInstanceComponent() {
    return eng::classInstance<ZoomButtonInstance>();
  }
  void awake() override;
  void onDestroy() override;
};

}  // namespace game
