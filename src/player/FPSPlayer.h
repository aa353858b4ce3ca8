#pragma once
// The player: health, damage and healing, the use action, bullet time, the
// pause toggle, restart and death, and the links the other roles are found
// by. Sections of FPSPlayer.cpp:
//   [links]   finding the roles at start-up
//   [damage]  ApplyDamage, HealPlayer, the health readout, "Die"
//   [use]     the use ray: taps on "Usable" objects, carrying, orders to NPCs
//   [time]    bullet time, pause, RestartMap
#include <cstdint>
#include <string>

#include "platform/math/Color4.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
class Collider;
}

namespace game {

class PlayerMotor;
class InputControl;
class PlayerWeapons;
class SmoothMouseLook;
class Ironsights;
class WeaponPivot;
class WeaponEffects;
class CameraControl;
class NPCRegistry;
class LevelLoadFade;
class WeaponBehavior;
class PlayerHud;
class MainMenu;

class FPSPlayer : public eng::SceneComponent {
 public:
  // ---- health ---------------------------------------------------------
  float hitPoints = 100;        // below 1 the player is dead
  float maximumHitPoints = 100;
  bool invulnerable = false;    // hits give feedback but take nothing
  bool showHpUnderZero = false; // when clear, a hit on a dead player sets hitPoints to 0
  eng::Color4 PainColor{0.75f, 0, 0, 0.45f};  // pain flash tint
  float painScreenKickAmt = 0.016f;           // view kick per hit [share of a 180 deg swing]
  eng::Color4 healthTextColor = eng::Color4::white();  // readout above 40 hit points
  std::string painLittle, painBig, painDrown, dieSnd, dieSndDrown;  // clip names
  float timeLastDamaged = -16;
  float gotHitTimer = -16;      // no pain sound before this time

  // ---- weapon and HUD -----------------------------------------------------
  bool zoomed = false;          // zoom (or block) held
  bool canBackstab = false;
  bool showAmmo = true;
  eng::Ref<eng::SceneObject> ammoUiObj, ammoUiObjShadow, canvasObj;
  eng::Ref<eng::SceneObject> waveUiObj, waveUiObjShadow, warmupUiObj, warmupUiObjShadow;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;  // current weapon
  eng::Ref<PlayerHud> HudComponent;
  float hitTime = -16;          // last hit the player scored
  bool hitMarkerShown = true;   // the marker for hitTime has been shown

  // ---- use action ---------------------------------------------------------
  float reachDistance = 2.1f;   // [m]
  uint32_t rayMask = 0xFFFFFFFFu & ~(1u << 2) & ~(1u << 11);  // not "ignore ray" or the player
  float useTapTime = 0.4f;      // a use released within this is a tap [s]

  // ---- level and death hooks --------------------------------------------------
  bool loadSaveOnStart = true;
  bool BlockReviveReward = false;
  eng::SceneEvent OnDie, onSaveStart, onSaveEnd, onLoadStart, onLoadEnd, onSaveDataApplied, onSceneLoad;

  // ---- pause ------------------------------------------------------------
  bool menuDisplayed = false;
  float menuTime = 1;           // time scale stored while the menu is open
  bool paused = false;

  // ---- bullet time -------------------------------------------------------
  bool allowBulletTime = true;
  bool bulletTimeActive = false;
  float bulletTimeSpeed = 0.35f;  // target time scale [0..1]
  float sloMoMoveSpeed = 1.5f;    // movement multiplier while slowed
  std::string enterBulletTimeFx, exitBulletTimeFx;  // clip names
  float audioPitch = 1;           // pitch of the player's own sources (follows the time scale)

  // ---- links ------------------------------------------------------------
  eng::Ref<PlayerMotor> PlayerMotorComponent;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;
  eng::Ref<Ironsights> IronsightsComponent;
  eng::Ref<WeaponPivot> WeaponPivotComponent;
  eng::Ref<WeaponEffects> WeaponEffectsComponent;
  eng::Ref<CameraControl> CameraControlComponent;
  eng::Ref<NPCRegistry> NPCRegistryComponent;
  eng::Ref<LevelLoadFade> LevelLoadFadeComponent;
  eng::Ref<MainMenu> MainMenuComponent;

  // ---- state ------------------------------------------------------------
  bool restarting = false;
  bool dead() const { return hitPoints < 1; }
  int deathCount = 0;           // "Die" handled this level

  // ---- operations -------------------------------------------------------
  // attacker may be null (contact damage, falls, drowning).
  void ApplyDamage(float damage, eng::SceneObject* attacker, bool isMeleeAttack);
  void HealPlayer(float healAmt, bool isHungryThirsty);
  void UpdateHitTime();
  // Starts the "ActivateBulletTime" routine.
  void StartBulletTime(float duration);
  eng::Routine ActivateBulletTime(float duration);
  void RestartMap();
  // The death hook, reached by the message "Die".
  void Die();
  // Opens or closes the pause menu.
  void TogglePause();
  // Refreshes the health readout from hitPoints.
  void UpdateHealthText();
  // The readout's text and colour for a hit point value.
  static std::string healthTextFor(float hp);
  eng::Color4 healthColorFor(float hp) const;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;
  void update() override;

 private:
  void link();
  void updateUse();
  void updateBackstab();
  void updateBulletTime();
  void updateZoom();
  void updateHud();
  bool blockHolds(eng::SceneObject* attacker, bool isMeleeAttack) const;
  void sendDie();

  float initialFixedTime_ = 0.02f;
  float nextSceneSearch_ = 0;
  bool bulletTimeEnterPlayed_ = false;
  // The pending use press: when, and what the ray rested on then.
  float usePressTime_ = -16;
  eng::Ref<eng::Collider> usePressCollider_;
  bool usePending_ = false;
  bool useCarryStarted_ = false;
  // A zoom ended by a hit on the guard or by a reload needs a new press.
  bool zoomBlockedUntilRelease_ = false;
  bool zoomSetLastFrame_ = false;
};

}  // namespace game
