// Death and revive: the offer and its countdown, the revive through a
// rewarded advert with the weapon in hand, giving up, the cooldown, the
// no-revive volume, the reward table and the death counter's interstitial.
#include <gtest/gtest.h>

#include "FlowWorld.h"
#include "PlayerRig.h"
#include "ads/AdManager.h"
#include "flow/PlayerRevive.h"
#include "platform/device/DeviceInfo.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "player/FPSPlayer.h"
#include "player/LevelLoadFade.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

struct ReviveOptions {
  bool blockRevive = false;
  bool useTimer = true;
  bool counter = false;  // the ad service's death counter on
};

// Scene 4: the ad service, the player with three weapons, the game-over
// screen with its two buttons, and the revive components as a designer
// sets them (fields set before the objects wake up).
class ReviveWorld : public FlowWorld {
 public:
  explicit ReviveWorld(ReviveOptions o = {}) {
    enterScene(4);
    ads = addAdService();
    rig = buildRig(rt(), {.fade = true});
    rig.fps->maximumHitPoints = 500;
    pistol = rig.addWeapon("Pistol", true);
    rifle = rig.addWeapon("Rifle", true);
    SceneObject* hud = create("HUD Canvas");
    hudCanvas = hud->addComponent<Canvas>();
    rig.fps->canvasObj = hud;
    gameOver = create("Game Over");
    gameOver->setActive(false);
    timer = create("Countdown", gameOver)->addComponent<Text>();
    reviveButton = create("Revive Button", gameOver)->addComponent<Button>();
    reviveButton->object().addComponent<ButtonShowRewardRevive>();
    giveUpButton = create("Give Up Button", gameOver)->addComponent<Button>();
    giveUpButton->object().addComponent<ButtonCancelRewardRevive>();
    touch = create("Touch Panel");

    SceneObject* r = create("Revive");
    r->setActive(false);
    revive = r->addComponent<PlayerRevive>();
    give = r->addComponent<ShowGiveRewardAD>();
    revive->BlockRevive = o.blockRevive;
    revive->UseTimerToReward = o.useTimer;
    revive->BlockCounterAdManager = !o.counter;
    revive->GameOverUI = gameOver;
    revive->TimerText = timer;
    revive->TouchPanel = touch;
    step();  // the ad service's first frame
    r->setActive(true);
    step(2);
    rig.inventory->StartSelect(2);
    simulate(1);  // the rewarded advert and the interstitial have loaded; the rifle is drawn
  }
  void die() { rig.fps->ApplyDamage(1000, nullptr, false); }
  bool offerShown() const { return gameOver->activeSelf(); }
  // The level reloaded: everything built in code is gone.
  bool reloaded() const { return !playerRef; }

  AdManager* ads = nullptr;
  PlayerRig rig;
  WeaponBehavior *pistol = nullptr, *rifle = nullptr;
  Canvas* hudCanvas = nullptr;
  SceneObject *gameOver = nullptr, *touch = nullptr;
  Text* timer = nullptr;
  Button *reviveButton = nullptr, *giveUpButton = nullptr;
  PlayerRevive* revive = nullptr;
  ShowGiveRewardAD* give = nullptr;
  Ref<SceneObject> playerRef;
};

class Revive : public ::testing::Test {};

TEST_F(Revive, TheOfferCountsDownFromTenAndRestartsTheLevelWhenTimeRunsOut) {
  ReviveWorld w;
  w.playerRef = w.rig.player;
  w.die();
  EXPECT_TRUE(w.offerShown());
  EXPECT_FALSE(w.touch->activeSelf());
  EXPECT_FALSE(w.hudCanvas->enabled());
  EXPECT_FALSE(w.rig.fade->ReloadScene) << "the death fade ends on black";
  EXPECT_EQ(w.timer->text, "10");
  std::vector<std::string> shown{w.timer->text};
  while (w.rt().time().now() < 40 && !w.reloaded()) {
    w.step();
    if (!w.reloaded() && shown.back() != w.timer->text) shown.push_back(w.timer->text);
  }
  ASSERT_TRUE(w.reloaded());
  std::vector<std::string> expected{"10", "09", "08", "07", "06", "05", "04", "03", "02", "01"};
  ASSERT_GE(shown.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 10), expected);
  EXPECT_TRUE(w.log().contains("Time has run out!"));
  EXPECT_EQ(w.scene(), 4);
}

TEST_F(Revive, TheRewardedAdvertRevivesWithTheWeaponInHandAndASecondDeathReloads) {
  ReviveWorld w;
  ASSERT_EQ(w.rig.inventory->currentWeapon, 2);
  w.playerRef = w.rig.player;
  w.die();
  w.rifle->haveWeapon = false;  // lost in the fall
  w.simulate(2.1);
  EXPECT_FALSE(w.rig.fade->object().activeSelf()) << "the black screen gives way to the game-over screen";
  ASSERT_TRUE(w.reviveButton->click());
  EXPECT_EQ(w.give->RewardNumber, 1);
  w.simulate(1.2);  // the advert runs its second to the end, the reward comes back
  EXPECT_TRUE(w.log().contains("Rewarded ad rewarded the user. Type: revive, amount: 1.")) << w.log().dump();
  EXPECT_FALSE(w.offerShown());
  EXPECT_TRUE(w.touch->activeSelf());
  EXPECT_TRUE(w.hudCanvas->enabled());
  EXPECT_TRUE(w.rig.fade->ReloadScene);
  EXPECT_FLOAT_EQ(w.rig.fps->hitPoints, 300);
  EXPECT_TRUE(w.rifle->haveWeapon);
  EXPECT_TRUE(w.pistol->haveWeapon);
  w.simulate(1.1);
  EXPECT_FLOAT_EQ(w.rig.fps->hitPoints, 301) << "the heal a second later";
  EXPECT_EQ(w.rig.inventory->currentWeapon, 2);
  EXPECT_EQ(w.log().count("Loading the rewarded ad."), 2) << "a new rewarded advert after the reward";

  // Within the cooldown a death gets no offer: the fade reloads the level.
  w.die();
  EXPECT_FALSE(w.offerShown());
  w.simulate(1.0);
  EXPECT_FALSE(w.reloaded());
  w.simulate(0.5);
  EXPECT_TRUE(w.reloaded());
}

TEST_F(Revive, ADeathWithinTwoSecondsOfARevivedOneStillReloads) {
  ReviveWorld w({.useTimer = false});
  w.playerRef = w.rig.player;
  w.die();
  w.simulate(1.0);
  w.revive->Revive();
  w.revive->BlockRevive = true;  // the next death makes no offer
  w.die();  // its fade ends 2.2 s after the first death, after that death's 2-second wait
  w.simulate(1.5);
  EXPECT_TRUE(w.reloaded()) << "the first death's fade-hiding wait was stopped";
}

TEST_F(Revive, GivingUpRestartsTheLevel) {
  ReviveWorld w;
  w.playerRef = w.rig.player;
  w.die();
  w.simulate(0.5);
  ASSERT_TRUE(w.giveUpButton->click());
  w.step();
  EXPECT_TRUE(w.reloaded());
  EXPECT_EQ(w.scene(), 4);
}

TEST_F(Revive, ANoReviveVolumeEndsTheOfferAndRestarts) {
  ReviveWorld w;
  w.playerRef = w.rig.player;
  w.die();
  SceneObject* pit = w.create("Pit");
  auto* block = pit->addComponent<BlockReviveOnContact>();
  block->onTriggerEnter(*w.rig.capsule);
  EXPECT_FALSE(w.offerShown());
  EXPECT_FALSE(w.touch->activeSelf());
  w.simulate(1.3);
  EXPECT_TRUE(w.reloaded());
}

TEST_F(Revive, WhichDeathsMakeAnOffer) {
  struct Case {
    const char* name;
    ReviveOptions options;
    bool online;
    std::vector<bool> offers;  // per death, revived in between
  } cases[] = {
      {"cooldown", {}, true, {true, false}},
      {"no cooldown", {.useTimer = false}, true, {true, true, true}},
      {"blocked", {.blockRevive = true}, true, {false}},
      {"offline", {}, false, {false}},
  };
  for (auto& c : cases) {
    ReviveWorld w(c.options);
    if (!c.online) DeviceInfo::of(w.rt()).internetReachability = InternetReachability::NotReachable;
    for (size_t i = 0; i < c.offers.size(); ++i) {
      w.die();
      EXPECT_EQ(w.offerShown(), c.offers[i]) << c.name << ", death " << i + 1;
      w.revive->Revive();
      w.step();
    }
  }
}

TEST_F(Revive, WhatARewardGives) {
  struct Case {
    int rewardNumber;
    bool online;
    bool revived, eventFired;
  } cases[] = {{1, true, true, false}, {2, true, false, true}, {2, false, false, false}, {3, true, false, false}};
  for (auto& c : cases) {
    ReviveWorld w({.useTimer = false});
    int fired = 0;
    w.give->OnGiveReward.addListener([&] { ++fired; });
    w.die();
    if (!c.online) DeviceInfo::of(w.rt()).internetReachability = InternetReachability::NotReachable;
    w.give->RewardValue(c.rewardNumber);
    w.ads->_rewardedAd->show({});  // spent, so a new one is loaded after the reward
    w.give->GiveReward();
    EXPECT_EQ(!w.offerShown(), c.revived) << "reward " << c.rewardNumber << (c.online ? " online" : " offline");
    EXPECT_EQ(fired, c.eventFired ? 1 : 0) << "reward " << c.rewardNumber;
    EXPECT_EQ(w.log().count("Loading the rewarded ad."), 2) << "reward " << c.rewardNumber;
  }
}

TEST_F(Revive, EveryThirdDeathShowsAnInterstitialASecondLater) {
  ReviveWorld w({.blockRevive = true, .counter = true});
  ASSERT_TRUE(w.ads->EnableCounter);
  for (int death = 1; death <= 2; ++death) {
    w.die();
    w.rig.fps->hitPoints = 100;
    w.step();
    EXPECT_EQ(w.ads->Counter, death);
  }
  w.die();
  w.step();
  EXPECT_EQ(w.ads->Counter, 0);
  EXPECT_FALSE(w.log().contains("Mostrando interstitial..."));
  w.simulate(1.05);
  EXPECT_TRUE(w.log().contains("Mostrando interstitial...")) << w.log().dump();
}

}  // namespace
}  // namespace game::test
