/*
 * Runs the revive offer as a small state machine on PlayerRevive: Die() opens it, update() counts
 * it down, and Revive() or CancelDie() closes it through the shared leaveOffer(). While the offer
 * is open the fade's ReloadScene is off, so each way out has to restore it. The advert path is
 * indirect: a button calls ShowGiveRewardAD::ShowReward(), and the reward returns later through
 * GiveReward(), which calls Revive(). The components find each other through their registered
 * instances at the moment of use, so a missing one leads to a log line or to nothing happening.
 */
#include "flow/PlayerRevive.h"

#include <cmath>
#include <cstdio>

#include "ads/AdManager.h"
#include "platform/core/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/FPSPlayer.h"
#include "player/LevelLoadFade.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

namespace {
// Reads what the device reports about its connection. No server is contacted, so true does not
// promise that an advert will load.
bool online(Runtime& rt) { return DeviceInfo::of(rt).internetReachability != InternetReachability::NotReachable; }
}  // namespace

ENG_COMPONENT(PlayerRevive) {
  t.field("PlayerWeaponsComponent", &PlayerRevive::PlayerWeaponsComponent)
      .field("SmoothMouseLookComponent", &PlayerRevive::SmoothMouseLookComponent)
      .field("LevelLoadFadeComponent", &PlayerRevive::LevelLoadFadeComponent)
      .field("FPSPlayerComponent", &PlayerRevive::FPSPlayerComponent)
      .field("TouchPanel", &PlayerRevive::TouchPanel, "touch controls; may be empty")
      .field("GameOverUI", &PlayerRevive::GameOverUI, "the game-over screen; may be empty")
      .field("CanvasComponent", &PlayerRevive::CanvasComponent, "the HUD canvas")
      .field("TimerText", &PlayerRevive::TimerText, "the countdown")
      .field("PlayerHitPoints", &PlayerRevive::PlayerHitPoints, "given back on revive")
      .field("BlockRevive", &PlayerRevive::BlockRevive, "no offer while set")
      .field("BlockCounterAdManager", &PlayerRevive::BlockCounterAdManager, "switches the death counter off")
      .field("UseTimerToReward", &PlayerRevive::UseTimerToReward, "an offer starts the cooldown")
      .field("TimeToReward", &PlayerRevive::TimeToReward, "the cooldown [s]").range(0, eng::kMaxDuration)
      .op("Die", &PlayerRevive::Die)
      .op("Revive", &PlayerRevive::Revive)
      .op("CancelDie", &PlayerRevive::CancelDie)
      .routine("UpdateHeathtext", &PlayerRevive::UpdateHeathtext);
}

// Links left empty in the scene are taken from the player (the one this
// sits on, else the scene's).
void PlayerRevive::link() {
  // Fills only empty links, so anything set in the scene wins. Die() calls this again, which picks
  // up a player that did not exist yet at awake().
  if (!FPSPlayerComponent) FPSPlayerComponent = object().getComponent<FPSPlayer>();
  if (!FPSPlayerComponent) FPSPlayerComponent = runtime().findObjectOfType<FPSPlayer>(true);
  FPSPlayer* p = FPSPlayerComponent.get();
  if (!p) return;
  if (!CanvasComponent)
    if (auto* hud = p->canvasObj.get()) CanvasComponent = hud->getComponent<Canvas>();
  if (!PlayerWeaponsComponent) PlayerWeaponsComponent = p->PlayerWeaponsComponent;
  if (!SmoothMouseLookComponent) SmoothMouseLookComponent = p->MouseLookComponent;
  if (!LevelLoadFadeComponent) LevelLoadFadeComponent = p->LevelLoadFadeComponent;
}

void PlayerRevive::awake() {
  PlayerReviveComponent().registerIfNone(this);
  link();
  if (auto* ads = AdManager::AdManagerComponent().get()) {
    // The rewarded advert is requested ahead of time so that it can be ready at death. With
    // BlockRevive set at this point, no request is made here.
    if (!BlockRevive) ads->LoadRewardedAd();
    ads->EnableCounter = !BlockCounterAdManager;
  }
}

std::string PlayerRevive::timerTextFor(float t) {
  double u = double(t) + 1;
  if (!std::isfinite(u) || u < 0) u = 0;
  int seconds = int(std::floor(std::fmod(u, 60.0)));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", seconds);
  return buf;
}

void PlayerRevive::showTime(float t) {
  if (auto* text = TimerText.get()) text->text = timerTextFor(t);
}

void PlayerRevive::Die() {
  // Leaves before anything is changed, so without an offer the fade keeps its ReloadScene setting
  // and the death runs its usual course.
  if (BlockRevive || !online(runtime())) return;
  link();
  // Noted now because the weapon in hand may change before the reward arrives. Without
  // PlayerWeapons the earlier number stays, 0 at first.
  if (auto* pw = PlayerWeaponsComponent.get()) WeaponToRestore = pw->currentWeapon;
  else log::warning("{}: PlayerRevive has no PlayerWeapons; the revive gives back weapon {}", object().name(), WeaponToRestore);
  // Keeps the death fade from reloading the level under the open offer. leaveOffer() sets it back.
  if (auto* fade = LevelLoadFadeComponent.get()) fade->ReloadScene = false;
  if (auto* o = TouchPanel.get()) o->setActive(false);
  if (auto* o = GameOverUI.get()) o->setActive(true);
  if (auto* c = CanvasComponent.get()) c->setEnabled(false);
  timeRemaining = 10;
  timerIsRunning = true;
  showTime(timeRemaining - 1e-3f);  // what the countdown's first frame shows: "10", not "11"
  startRoutine("HideFadeLater", HideFadeLater());
  // BlockRevive now refuses offers until Cooldown() ends: with TimeToReward at 180, a second death
  // 60 seconds later gets none. Clearing UseTimerToReward marks the cooldown as running.
  if (UseTimerToReward) {
    startRoutine("Cooldown", Cooldown());
    BlockRevive = true;
    UseTimerToReward = false;
  }
}

// Gives the fade two seconds on screen before the game-over screen is left uncovered. Revive() and
// CancelDie() both stop this routine if it is still waiting.
Routine PlayerRevive::HideFadeLater() {
  co_await waitSeconds(2);
  if (auto* fade = LevelLoadFadeComponent.get()) fade->object().setActive(false);
}

// Restores both flags together, so the next offer starts a new cooldown.
Routine PlayerRevive::Cooldown() {
  co_await waitSeconds(TimeToReward);
  BlockRevive = false;
  UseTimerToReward = true;
}

void PlayerRevive::update() {
  if (!timerIsRunning) return;
  // The frame that crosses zero still shows its time and returns; the offer ends on the next
  // frame. With 0.01 left and a frame of 0.02 seconds, the text reads "00" for one frame before
  // CancelDie() runs.
  if (timeRemaining > 0) {
    timeRemaining -= time().deltaTime();
    showTime(timeRemaining);
    return;
  }
  log::info("Time has run out!");
  timeRemaining = 0;
  timerIsRunning = false;
  CancelDie();
}

// Leaves the offer's screen: view turning back on, the fade hidden and
// reloading again, the countdown stopped, the HUD back.
void PlayerRevive::leaveOffer() {
  // Every link is optional here, and repeating these steps does no harm. CancelDie() can therefore
  // call this even when no offer is open.
  if (auto* look = SmoothMouseLookComponent.get()) look->setEnabled(true);
  if (auto* fade = LevelLoadFadeComponent.get()) {
    fade->object().setActive(false);
    fade->ReloadScene = true;
  }
  if (auto* o = GameOverUI.get()) o->setActive(false);
  timerIsRunning = false;
  timeRemaining = 10;
  if (auto* c = CanvasComponent.get()) c->setEnabled(true);
}

// Closes the offer first, then restores the player. Only HideFadeLater is stopped, so a running
// cooldown goes on and still blocks the next offer.
void PlayerRevive::Revive() {
  leaveOffer();
  if (auto* o = TouchPanel.get()) o->setActive(true);
  // A death soon after this one must fade and reload as usual.
  stopRoutine("HideFadeLater");
  FPSPlayer* player = FPSPlayerComponent.get();
  if (!player) {
    log::warning("{}: PlayerRevive has no FPSPlayer to revive", object().name());
    return;
  }
  player->hitPoints = PlayerHitPoints;
  // Ends the player's restarting state along with the hit points, so the revived player no longer
  // counts as on the way to a restart.
  player->restarting = false;
  player->UpdateHealthText();
  startRoutine("UpdateHeathtext", UpdateHeathtext());
  PlayerWeapons* pw = PlayerWeaponsComponent.get();
  if (!pw) {
    log::warning("{}: PlayerRevive has no PlayerWeapons; no weapon is given back", object().name());
    return;
  }
  for (auto& ref : pw->weaponOrder) {
    SceneObject* o = ref.get();
    WeaponBehavior* w = o ? o->getComponent<WeaponBehavior>() : nullptr;
    // The weapon is matched by its weaponNumber and not by its position in weaponOrder. Empty
    // entries and objects without a WeaponBehavior are passed over.
    if (!w || w->weaponNumber != WeaponToRestore) continue;
    // Ownership is set before the selection, so the weapon counts as carried even if it was lost
    // at death.
    w->haveWeapon = true;
    // SelectWeapon() runs as a routine of this component, so stopAllRoutines() in CancelDie()
    // would end it too.
    startRoutine("SelectWeapon", pw->SelectWeapon(WeaponToRestore, false, false));
  }
  log::info("{}: revived with {} hit points, weapon {} back in hand", player->object().name(), player->hitPoints,
            WeaponToRestore);
}

// One second after the revive, one more hit point is given through the player's own HealPlayer(),
// in addition to the value Revive() set directly.
Routine PlayerRevive::UpdateHeathtext() {
  co_await waitSeconds(1);
  if (auto* p = FPSPlayerComponent.get()) p->HealPlayer(1, false);
}

// Reached from the expired countdown, from BlockReviveOnContact and as a scene operation. The
// player's RestartMap() does the restart; only without a player is the scene loaded directly.
void PlayerRevive::CancelDie() {
  leaveOffer();
  if (auto* o = TouchPanel.get()) o->setActive(false);
  if (auto* p = FPSPlayerComponent.get()) {
    p->RestartMap();
  } else {
    log::warning("{}: PlayerRevive has no FPSPlayer; the level reloads at once", object().name());
    runtime().loadScene(runtime().activeSceneName());
  }
  // A HideFadeLater still waiting could otherwise hide the fade during the restart. This also ends
  // a running cooldown, whose flags then stay as they are on this component.
  stopAllRoutines();
}

// ---- ShowGiveRewardAD -----------------------------------------------------------------

ENG_COMPONENT(ShowGiveRewardAD) {
  t.field("OnGiveReward", &ShowGiveRewardAD::OnGiveReward, "reward number 2")
      .field("RewardNumber", &ShowGiveRewardAD::RewardNumber, "1 revive, 2 OnGiveReward")
      .op("ShowReward", &ShowGiveRewardAD::ShowReward)
      .op("GiveReward", &ShowGiveRewardAD::GiveReward)
      .op("RewardValue", &ShowGiveRewardAD::RewardValue)
      .op("CancelReward", &ShowGiveRewardAD::CancelReward);
}

void ShowGiveRewardAD::awake() { ShowGiveRewardADComponent().registerIfNone(this); }

int ShowGiveRewardAD::GetSceneNumber() const { return runtime().activeSceneNumber(); }

// Only asks for the advert. The reward arrives separately through GiveReward(), and without an
// AdManager nothing happens.
void ShowGiveRewardAD::ShowReward() {
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowRewardedAd();
}

// RewardNumber picks the effect at the time the reward arrives. A number other than 1 or 2 gives
// nothing, yet the next advert is still requested.
void ShowGiveRewardAD::GiveReward() {
  if (RewardNumber == 1) {
    if (auto* r = PlayerRevive::PlayerReviveComponent().get()) r->Revive();
    else log::warning("{}: a revive was earned but no PlayerRevive is registered", object().name());
  }
  // This reward needs a connection at the moment it is given, while the revive above does not.
  if (RewardNumber == 2 && online(runtime())) OnGiveReward.invoke();
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->LoadRewardedAd();
}

void ShowGiveRewardAD::CancelReward() {
  // Loading the slot would only apply it to the running level; the restart
  // is the reload, whose level start applies this scene's slot when it has one.
  runtime().loadScene(runtime().activeSceneName());
}

// ---- buttons and volumes -----------------------------------------------------------------

ENG_COMPONENT(ButtonShowRewardRevive) { t.field("index", &ButtonShowRewardRevive::index); }
ENG_COMPONENT(ButtonCancelRewardRevive) { t.field("index", &ButtonCancelRewardRevive::index); }

void ButtonShowRewardRevive::start() {
  Button = object().getComponent<eng::Button>();
  auto* b = Button.get();
  if (!b) {
    log::warning("{}: ButtonShowRewardRevive has no Button on its object", object().name());
    return;
  }
  // The listener captures nothing and looks up ShowGiveRewardAD at each click, so it does not
  // depend on which object started first.
  b->onClick.addListener([] {
    auto* give = ShowGiveRewardAD::ShowGiveRewardADComponent().get();
    if (!give) {
      log::warning("The revive button found no ShowGiveRewardAD");
      return;
    }
    give->ShowReward();
    give->RewardNumber = 1;
  });
}

// Giving up goes through CancelReward(), which loads the scene directly without passing through
// PlayerRevive::CancelDie().
void ButtonCancelRewardRevive::start() {
  Button = object().getComponent<eng::Button>();
  auto* b = Button.get();
  if (!b) {
    log::warning("{}: ButtonCancelRewardRevive has no Button on its object", object().name());
    return;
  }
  b->onClick.addListener([] {
    if (auto* give = ShowGiveRewardAD::ShowGiveRewardADComponent().get()) give->CancelReward();
    else log::warning("The give-up button found no ShowGiveRewardAD");
  });
}

ENG_COMPONENT(ShowRewardID) { t.op("ShowReward", &ShowRewardID::ShowReward); }

// Unlike the revive button, this leaves RewardNumber alone, so the advert gives whatever was
// chosen last.
void ShowRewardID::ShowReward() {
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowRewardedAd();
}

ENG_COMPONENT(BlockReviveOnContact) {}

// Works whether or not an offer is open: touching the volume restarts the level even for a living
// player. Objects without the "Player" tag are ignored.
void BlockReviveOnContact::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Player")) return;
  if (auto* r = PlayerRevive::PlayerReviveComponent().get()) r->CancelDie();
}

ENG_COMPONENT(GameOverUI) {}

void GameOverUI::start() { log::info("GameOverUI"); }

}  // namespace game
