// AdManager: [life] registration and start-up, [consent] the consent loop,
// [banner], [interstitial], [rewarded], [counter] the death counter,
// [privacy] the privacy-options form; then the small scene components.
#include "ads/AdManager.h"

#include "platform/core/Log.h"
#include "platform/device/Application.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace game {

using namespace eng;

// Runs the game's adverts by sending requests to the ad network and reacting in callbacks. awake()
// picks the one instance that stays, start() begins the consent chain, and update() turns the
// death counter into an interstitial. Callbacks that touch the manager hold a Ref and test it,
// because a reply may arrive after the object is gone. An interstitial is tracked by two pointers:
// interstitial holds the loaded one and onScreen_ the one being shown, so a request made during a
// show leaves the visible advert alone. The small components at the end reach the service through
// AdManagerComponent().
ENG_COMPONENT(AdManager) {
  t.field("bannerID", &AdManager::bannerID, "banner ad unit")
      .field("interstitialID", &AdManager::interstitialID, "interstitial ad unit")
      .field("RewardID", &AdManager::RewardID, "rewarded ad unit")
      .field("TargetCounter", &AdManager::TargetCounter, "deaths that make an interstitial due [>= 1]")
      .field("TextObject", &AdManager::TextObject, "shows the death count; may be empty")
      .field("EnableCounter", &AdManager::EnableCounter, "the death counter counts and triggers")
      .op("RequestBanner", &AdManager::RequestBanner)
      .op("DestroyBanner", &AdManager::DestroyBanner)
      .op("RequestInterstitial", &AdManager::RequestInterstitial)
      .op("ShowInterstitial", &AdManager::ShowInterstitial)
      .op("LoadRewardedAd", &AdManager::LoadRewardedAd)
      .op("ShowRewardedAd", &AdManager::ShowRewardedAd)
      .op("IncreaseCounter", &AdManager::IncreaseCounter)
      .op("DecreaseCounter", &AdManager::DecreaseCounter)
      .routine("ShowInterID", &AdManager::ShowInterID);
}

// ---- [life] ----------------------------------------------------------------------

AdNetwork& AdManager::net() { return AdNetwork::of(runtime()); }

void AdManager::awake() {
  // The flag is set before destruction is asked for, because start(), update() and onDestroy() may
  // still run on this copy and must do nothing.
  if (!AdManagerComponent().registerIfNone(this)) {
    duplicate_ = true;
    runtime().destroy(&object());
    return;
  }
  // Detached first, so that what is kept across loads is this object itself and not a child of
  // something in the scene.
  if (object().parent()) object().setParent(nullptr);
  runtime().keepAcrossLoads(&object());
}

void AdManager::onDestroy() {
  // A duplicate was never the registered instance, so it has no registration to give back.
  if (!duplicate_) AdManagerComponent().unregister(this);
}

void AdManager::start() {
  if (duplicate_) return;
  net().setIosAppPauseOnBackground(true);
  // The completion callback is empty: nothing here waits for the network to finish starting, and
  // the consent request follows at once.
  net().initialize([] {});
  // Until this is set, a trigger in update() would leave Counter at its threshold instead of
  // zeroing it.
  CounterToZero = true;
  Ref<AdManager> self = this;
  net().requestConsentInfoUpdate(false, [self](std::string error) {
    if (auto* m = self.get()) m->consentUpdated(error);
  });
}

void AdManager::update() {
  if (duplicate_) return;
  // For whole numbers this means Counter >= TargetCounter: with a target of 3, a count of 2 gives
  // 3 > 3 and waits, while 3 gives 4 > 3 and triggers. interstitialShowing keeps later frames from
  // starting a second routine during the wait.
  if (EnableCounter && !interstitialShowing && Counter + 1 > TargetCounter) {
    interstitialShowing = true;
    startRoutine("ShowInterID", ShowInterID());
    // The count restarts when the advert falls due, not when it closes, so deaths during the
    // one-second wait count towards the next one. It is spent even if no advert turns out to be
    // ready.
    if (CounterToZero) {
      Counter = 0;
      showCounter();
    }
  }
}

// ---- [consent] -------------------------------------------------------------------

void AdManager::consentUpdated(const std::string& error) {
  if (!error.empty()) {
    log::error("{}", error);
    return;
  }
  if (net().isConsentFormAvailable()) loadConsentForm();
}

// One turn of the consent loop: load a form, show it if the status asks for it, and load again
// once it is dismissed. The loop ends on an error or when the status is no longer 2.
void AdManager::loadConsentForm() {
  Ref<AdManager> self = this;
  net().loadConsentForm([self](std::shared_ptr<ConsentForm> form, std::string error) {
    if (auto* m = self.get()) m->consentFormLoaded(std::move(form), error);
  });
}

void AdManager::consentFormLoaded(std::shared_ptr<ConsentForm> form, const std::string& error) {
  // A missing form counts as a failure even without an error text, and then gets a message of its
  // own.
  if (!error.empty() || !form) {
    log::error("{}", error.empty() ? std::string("The consent form did not load.") : error);
    return;
  }
  // Stored before the status test, so the form is held even when it is not shown.
  _consentForm = std::move(form);
  if (net().consentStatus() != 2) return;
  Ref<AdManager> self = this;
  net().showConsentForm(_consentForm, [self](std::string error) {
    if (auto* m = self.get()) m->consentFormDismissed(error);
  });
}

void AdManager::consentFormDismissed(const std::string& error) {
  if (!error.empty()) {
    log::error("{}", error);
    return;
  }
  // The form comes back for as long as consent is still required.
  loadConsentForm();
}

// ---- [banner] ----------------------------------------------------------------------

void AdManager::RequestBanner() {
  // Drops the previous banner first, so the manager never holds more than one.
  DestroyBanner();
  bannerView = net().createBanner(bannerID);
  net().loadBanner(bannerView);
}

void AdManager::DestroyBanner() {
  // The reference goes with the banner, so destroying twice does nothing.
  if (!bannerView) return;
  net().destroyBanner(bannerView);
  bannerView.reset();
}

// ---- [interstitial] ------------------------------------------------------------------

void AdManager::RequestInterstitial() {
  // A spent advert is dropped and replaced, a usable one is kept and the request skipped. With
  // none held, the load goes straight out.
  if (interstitial && !interstitial->canShow()) {
    // A spent advert still on screen is left to finish: onScreen_ keeps it
    // until its closed or failed event, which then destroys it.
    if (interstitial != onScreen_) interstitial->destroy();
    interstitial.reset();
  } else if (interstitial) {
    log::info("Já existe um interstitial carregado, pulando nova requisição.");
    return;
  }
  Ref<AdManager> self = this;
  net().loadInterstitial(interstitialID, [self](std::shared_ptr<InterstitialAd> ad, std::string error) {
    AdManager* m = self.get();
    if (!m) return;
    if (!ad || !error.empty()) {
      log::error("interstitial ad failed to load an ad with error : {}", error);
      return;
    }
    log::info("Interstitial ad loaded with response : {}", ad->responseInfo());
    // Nothing marks a load as pending, so two requests can both deliver. The later arrival
    // replaces the earlier one, which is destroyed here unless it is on screen; in that case
    // showEnded() destroys it.
    if (m->interstitial && m->interstitial != m->onScreen_) m->interstitial->destroy();
    m->interstitial = std::move(ad);
  });
}

void AdManager::watchShow(const std::shared_ptr<InterstitialAd>& ad) { onScreen_ = ad; }

// Only the advert recorded by watchShow() is accepted, so a repeated or late end event does
// nothing. If the advert is still the held one it is not destroyed here; the next
// RequestInterstitial() does that once it can no longer be shown.
void AdManager::showEnded(const std::shared_ptr<InterstitialAd>& ad) {
  if (onScreen_ != ad) return;
  onScreen_.reset();
  if (interstitial != ad) ad->destroy();  // already replaced by a newer request
}

void AdManager::ShowInterstitial() {
  if (!interstitial || !interstitial->canShow()) {
    log::error("Interstitial ad is not ready yet.");
    return;
  }
  log::info("Showing interstitial ad.");
  std::shared_ptr<InterstitialAd> ad = interstitial;
  Ref<AdManager> self = this;
  // The handlers are stored inside the advert, so a shared_ptr captured in them would make it own
  // itself and never be freed.
  std::weak_ptr<InterstitialAd> weak = ad;
  auto ended = [self, weak] {
    if (auto* m = self.get())
      if (auto a = weak.lock()) m->showEnded(a);
  };
  ad->onClosed = ended;
  ad->onFailed = [ended](const std::string&) { ended(); };
  // Recorded before show(), so an end event raised from within show() already finds onScreen_ set.
  watchShow(ad);
  ad->show();
}

// onAdClosed is called on each way out: at once when no advert is ready, otherwise after the
// advert closes or fails. The pause starts in onOpened, so the game keeps running until the advert
// really opens.
void AdManager::ShowInterstitialSafe(std::function<void()> onAdClosed) {
  if (!interstitial || !interstitial->canShow()) {
    log::warning("Nenhum interstitial pronto. Continuando o jogo...");
    if (onAdClosed) onAdClosed();
    return;
  }
  log::info("Mostrando interstitial...");
  std::shared_ptr<InterstitialAd> ad = interstitial;
  // The values found now are put back later, rather than fixed defaults: a time scale of 0.5
  // becomes 0 on opening and 0.5 again on closing, and a game that was already paused stays
  // paused.
  float previousTimeScale = time().timeScale();
  bool previousAudioPaused = time().audioPaused();
  Ref<AdManager> self = this;
  std::weak_ptr<InterstitialAd> weak = ad;
  // The three handlers share what this call captured. The service lives
  // across loads, but the handlers still check it: a test or a quit may
  // have destroyed it.
  auto restore = [self, previousTimeScale, previousAudioPaused] {
    if (auto* m = self.get()) {
      m->time().setTimeScale(previousTimeScale);
      m->time().setAudioPaused(previousAudioPaused);
    }
  };
  // The caller's callback lies outside the manager check, so the caller can carry on even if the
  // service is gone.
  auto finish = [self, weak, onAdClosed] {
    if (auto* m = self.get())
      if (auto a = weak.lock()) m->showEnded(a);
    if (onAdClosed) onAdClosed();
  };
  ad->onOpened = [self] {
    if (auto* m = self.get()) {
      log::info("Interstitial aberto. Pausando jogo.");
      m->time().setTimeScale(0);
      m->time().setAudioPaused(true);
    }
  };
  ad->onClosed = [restore, finish] {
    log::info("Interstitial fechado.");
    // Restoring comes before finish(), so that onAdClosed sees the earlier time scale and any
    // change it makes is not overwritten.
    restore();
    finish();
  };
  ad->onFailed = [restore, finish](const std::string& error) {
    log::error("Falha ao abrir interstitial: {}", error);
    restore();
    finish();
  };
  watchShow(ad);
  ad->show();  // from here on it cannot be shown again: a second safe show finds none ready
}

// ---- [rewarded] ------------------------------------------------------------------------

void AdManager::LoadRewardedAd() {
  if (_rewardedAd && _rewardedAd->canShow()) {
    log::info("Rewarded ad já carregado, pulando nova requisição.");
    return;
  }
  if (_rewardedAd) {
    _rewardedAd->destroy();
    _rewardedAd.reset();
  }
  log::info("Loading the rewarded ad.");
  Ref<AdManager> self = this;
  net().loadRewarded(RewardID, [self](std::shared_ptr<RewardedAd> ad, std::string error) {
    AdManager* m = self.get();
    if (!m) return;
    if (!ad || !error.empty()) {
      log::error("Rewarded ad failed to load an ad with error : {}", error);
      return;
    }
    log::info("Rewarded ad loaded with response : {}", ad->responseInfo());
    m->_rewardedAd = std::move(ad);
  });
}

void AdManager::ShowRewardedAd() {
  if (!_rewardedAd || !_rewardedAd->canShow()) return;
  Ref<AdManager> self = this;
  // The hook is looked up when the reward is earned, not when the advert starts. Type and amount
  // are only logged; giveReward receives neither.
  _rewardedAd->show([self](const std::string& type, double amount) {
    log::info("Rewarded ad rewarded the user. Type: {}, amount: {}.", type, amount);
    AdManager* m = self.get();
    if (!m) return;
    auto* hook = m->runtime().service<AdRewardHook>();
    if (!hook || !hook->giveReward) {
      log::warning("AdManager: a reward was earned but no ShowGiveRewardAD takes it");
      return;
    }
    hook->giveReward();
  });
}

// ---- [counter] --------------------------------------------------------------------------

void AdManager::showCounter() {
  if (auto* t = TextObject.get()) t->text = std::to_string(Counter);
}

void AdManager::IncreaseCounter() {
  if (!EnableCounter) return;
  ++Counter;
  log::info("{}", Counter);
  showCounter();
}

void AdManager::DecreaseCounter() {
  if (!EnableCounter) return;
  --Counter;
  log::info("{}", Counter);
  showCounter();
}

// The flag is cleared right after the show is requested, so it covers the wait and not the time on
// screen, for which interstitialOnScreen() is the test.
Routine AdManager::ShowInterID() {
  co_await waitSeconds(1);
  ShowInterstitialSafe({});
  interstitialShowing = false;
}

// ---- [privacy] ---------------------------------------------------------------------------

void AdManager::ShowPrivacyOptions(std::function<void()> onClosed) {
  // A call made while the form is open is dropped, and its onClosed is not called.
  if (privacyFormOpen) return;
  privacyFormOpen = true;
  Ref<AdManager> self = this;
  net().showPrivacyOptionsForm([self, onClosed](std::optional<FormError> error) {
    // Cleared before onClosed runs, so that callback may open the form again. onClosed runs after
    // an error too.
    if (auto* m = self.get()) m->privacyFormOpen = false;
    if (error)
      log::error("Erro ao abrir opções de privacidade. Código: {} | Mensagem: {}", error->code, error->message);
    if (onClosed) onClosed();
  });
}

// ---- scene components ---------------------------------------------------------------------

ENG_COMPONENT(interID) {}
ENG_COMPONENT(interID2) {}

// The advert is held by the service, which survives scene loads, so it can be requested in one
// scene and shown by interID2 in a later one.
void interID::start() {
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->RequestInterstitial();
}

void interID2::start() {
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowInterstitial();
}

ENG_COMPONENT(PrivacyOptionsButton) {
  t.field("privacyButton", &PrivacyOptionsButton::privacyButton, "may be empty")
      .op("OpenPrivacyOptions", &PrivacyOptionsButton::OpenPrivacyOptions);
}

void PrivacyOptionsButton::onEnable() { UpdateVisibility(); }

void PrivacyOptionsButton::UpdateVisibility() {
  bool required = AdNetwork::of(runtime()).privacyOptionsRequirementStatus() == 2;
  if (auto* b = privacyButton.get()) b->interactable = required;
  // Because onEnable() calls this, each activation reads the status afresh and switches the object
  // off again when the form is not required.
  object().setActive(required);
}

void PrivacyOptionsButton::OpenPrivacyOptions() {
  auto* ads = AdManager::AdManagerComponent().get();
  if (!ads) return;
  // Disabled while the form is open. UpdateVisibility() then decides from the current status
  // whether it comes back, since the requirement may have changed meanwhile.
  if (auto* b = privacyButton.get()) b->interactable = false;
  Ref<PrivacyOptionsButton> self = this;
  ads->ShowPrivacyOptions([self] {
    if (auto* p = self.get()) p->UpdateVisibility();
  });
}

ENG_COMPONENT(RateGame) { t.op("PressedRateButton", &RateGame::PressedRateButton); }
ENG_COMPONENT(MoreGames) { t.op("Moregames", &MoreGames::Moregames); }

void RateGame::PressedRateButton() {
  Application& app = Application::of(runtime());
  app.openURL("market://details?id=" + app.identifier);
}

void MoreGames::Moregames() { Application::of(runtime()).openURL("market://search?q=pub:Quorvel+Games"); }

}  // namespace game
