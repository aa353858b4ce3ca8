#pragma once
// Death and revive. At death (the player's death hook) PlayerRevive offers a
// revive when no cooldown blocks it and the device is online: the game-over
// screen with a 10-second countdown, a button that shows a rewarded advert
// (ButtonShowRewardRevive) and one that gives up (ButtonCancelRewardRevive).
// The earned reward comes back from the ad service to ShowGiveRewardAD,
// which revives the player on the spot with PlayerHitPoints and the weapon
// that was in hand. Giving up, the countdown running out or a no-revive
// volume (BlockReviveOnContact) restarts the level.
#include <string>

#include "platform/scene/Handle.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class Button;
class Canvas;
class Text;
}  // namespace eng

namespace game {

class PlayerWeapons;
class SmoothMouseLook;
class LevelLoadFade;
class FPSPlayer;

class PlayerRevive : public eng::SceneComponent {
 public:
  static eng::ClassInstance<PlayerRevive>& PlayerReviveComponent() { return eng::classInstance<PlayerRevive>(); }

  // ---- scene links --------------------------------------------------------------
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<SmoothMouseLook> SmoothMouseLookComponent;
  eng::Ref<LevelLoadFade> LevelLoadFadeComponent;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<eng::SceneObject> TouchPanel;    // on-screen touch controls; may be empty
  eng::Ref<eng::SceneObject> GameOverUI;    // the game-over screen; may be empty
  eng::Ref<eng::Canvas> CanvasComponent;    // the HUD, off while the offer shows
  eng::Ref<eng::Text> TimerText;            // the countdown

  // ---- settings -----------------------------------------------------------------
  float PlayerHitPoints = 300;        // given back on revive
  bool BlockRevive = true;            // no offer while set
  bool BlockCounterAdManager = true;  // switches the ad service's death counter off
  bool UseTimerToReward = true;       // an offer starts the cooldown
  float TimeToReward = 180;           // the cooldown [s]

  // ---- state ----------------------------------------------------------------------
  int WeaponToRestore = 0;            // weapon number in hand at death
  float timeRemaining = 10;           // countdown of the offer [s]
  bool timerIsRunning = false;

  void Die();
  void Revive();
  void CancelDie();
  // The countdown's text for a remaining time: whole seconds of t + 1, two digits.
  static std::string timerTextFor(float t);

  void awake() override;
  void update() override;
  eng::Routine HideFadeLater();
  eng::Routine Cooldown();
  eng::Routine UpdateHeathtext();

 private:
  void showTime(float t);
  void leaveOffer();
  void link();
};

class ShowGiveRewardAD : public eng::SceneComponent {
 public:
  static eng::ClassInstance<ShowGiveRewardAD>& ShowGiveRewardADComponent() {
    return eng::classInstance<ShowGiveRewardAD>();
  }
  eng::SceneEvent OnGiveReward;  // reward number 2
  int RewardNumber = 1;          // what the next reward gives: 1 revive, 2 OnGiveReward

  void ShowReward();
  void GiveReward();
  void RewardValue(int NewRewardNumber) { RewardNumber = NewRewardNumber; }
  void CancelReward();
  int GetSceneNumber() const;
  void awake() override;
};

class ButtonShowRewardRevive : public eng::SceneComponent {
 public:
  int index = 0;
  eng::Ref<eng::Button> Button;
  void start() override;
};

class ButtonCancelRewardRevive : public eng::SceneComponent {
 public:
  int index = 0;
  eng::Ref<eng::Button> Button;
  void start() override;
};

class ShowRewardID : public eng::SceneComponent {
 public:
  void ShowReward();
};

class BlockReviveOnContact : public eng::SceneComponent {
 public:
  void onTriggerEnter(eng::Collider& other) override;
};

class GameOverUI : public eng::SceneComponent {
 public:
  void start() override;
};

}  // namespace game
