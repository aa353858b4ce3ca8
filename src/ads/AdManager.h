#pragma once
// The game's one ad service. The first AdManager created registers, moves to
// the scene root and survives every scene load; later copies destroy
// themselves, so each scene may carry one. Everything else reaches it through
// AdManagerComponent() and skips its call when there is none.
//
// It drives the ad network (platform/ads): SDK start-up and the consent
// loop on its first frame, the top banner, interstitials (plain, or safe:
// play and audio paused while one is open, the caller called back once it
// closes), rewarded adverts (the reward goes to the level flow through the
// AdRewardHook service), the death counter that shows an interstitial every
// TargetCounter deaths, and the privacy-options form.
//
// Also here: the small scene components that call it (interID, interID2,
// PrivacyOptionsButton) and the store-page buttons (RateGame, MoreGames).
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdNetwork.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class Text;
class Button;
}  // namespace eng

namespace game {

// Where an earned reward goes. The level flow installs it on the runtime and
// routes it to its registered ShowGiveRewardAD.
struct AdRewardHook {
  std::function<void()> giveReward;
};

class AdManager : public eng::SceneComponent {
 public:
  static eng::ClassInstance<AdManager>& AdManagerComponent() { return eng::classInstance<AdManager>(); }

  // ---- settings -----------------------------------------------------------
  // The network's published test units; a release scene sets its own.
  std::string bannerID = "ca-app-pub-3940256099942544/6300978111";
  std::string interstitialID = "ca-app-pub-3940256099942544/1033173712";
  std::string RewardID = "ca-app-pub-3940256099942544/5224354917";
  int TargetCounter = 3;               // deaths that make an interstitial due [>= 1]
  eng::Ref<eng::Text> TextObject;      // shows Counter; may be empty
  bool EnableCounter = false;          // the death counter counts and triggers

  // ---- state ----------------------------------------------------------------
  std::shared_ptr<eng::BannerView> bannerView;
  std::shared_ptr<eng::InterstitialAd> interstitial;
  std::shared_ptr<eng::RewardedAd> _rewardedAd;
  std::shared_ptr<eng::ConsentForm> _consentForm;
  int Counter = 0;
  bool CounterToZero = false;          // set on the first frame
  bool interstitialShowing = false;    // a counter-triggered interstitial is pending
  bool privacyFormOpen = false;

  // ---- operations -------------------------------------------------------------
  void RequestBanner();
  void DestroyBanner();
  void RequestInterstitial();
  void ShowInterstitial();
  void ShowInterstitialSafe(std::function<void()> onAdClosed);
  void LoadRewardedAd();
  void ShowRewardedAd();
  void IncreaseCounter();
  void DecreaseCounter();
  void ShowPrivacyOptions(std::function<void()> onClosed);
  // True while an interstitial this service showed is on screen.
  bool interstitialOnScreen() const { return bool(onScreen_); }

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
  eng::Routine ShowInterID();  // the counter's interstitial, 1 s after it became due

 private:
  eng::AdNetwork& net();
  void showCounter();
  // Consent steps.
  void consentUpdated(const std::string& error);
  void loadConsentForm();
  void consentFormLoaded(std::shared_ptr<eng::ConsentForm> form, const std::string& error);
  void consentFormDismissed(const std::string& error);
  // The interstitial on screen: kept until it closed or failed, so a new
  // request never destroys an advert that still has its closed event to send.
  void watchShow(const std::shared_ptr<eng::InterstitialAd>& ad);
  void showEnded(const std::shared_ptr<eng::InterstitialAd>& ad);

  bool duplicate_ = false;
  std::shared_ptr<eng::InterstitialAd> onScreen_;
};

// On its first frame asks the ad service to load an interstitial.
class interID : public eng::SceneComponent {
 public:
  void start() override;
};

// On its first frame shows the held interstitial (no pause).
class interID2 : public eng::SceneComponent {
 public:
  void start() override;
};

// The privacy-options button: shown only where the network requires the form.
class PrivacyOptionsButton : public eng::SceneComponent {
 public:
  eng::Ref<eng::Button> privacyButton;  // may be empty
  void onEnable() override;
  void OpenPrivacyOptions();
  void UpdateVisibility();
};

class RateGame : public eng::SceneComponent {
 public:
  void PressedRateButton();
};

class MoreGames : public eng::SceneComponent {
 public:
  void Moregames();
};

}  // namespace game
