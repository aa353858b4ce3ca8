// The ad service over the simulated network: safe and plain interstitials,
// a request while one is on screen, the banner, the consent loop, the
// privacy-options form and answers that find their caller gone.
#include <gtest/gtest.h>

#include "FlowWorld.h"
#include "ads/AdManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"

namespace game::test {
namespace {

using namespace eng;

// Drives the ad service through requests, shows and forms, and lets simulated time pass so that
// the network's answers arrive. Tests then check the callbacks, the time scale and audio pause,
// and the log text. The fixture starts the service in scene 0 with default network settings; the
// cases that need other settings at start-up, or several games in a row, build their own
// FlowWorld. Settings the service reads when it starts have to be made before addAdService().
class AdService : public ::testing::Test, public FlowWorld {
 protected:
  void SetUp() override {
    enterScene(0);
    ads = addAdService();
    step();
  }
  // The 0.6 seconds cover the simulated loading time. ASSERT_TRUE returns only from this helper,
  // so after a failure the calling test still goes on.
  void loadInterstitial() {
    ads->RequestInterstitial();
    simulate(0.6);
    ASSERT_TRUE(ads->interstitial && ads->interstitial->canShow()) << log().dump();
  }
  AdManager* ads = nullptr;
};

// Each case builds its own game: the ad service is one per process.
TEST(AdServiceCases, ASafeInterstitialPausesPlayAndCallsBackOnceItEnds) {
  struct Case {
    const char* name;
    bool loaded;
    double showFail;
    const char* logged;
  } cases[] = {
      {"none ready", false, 0, "Nenhum interstitial pronto. Continuando o jogo..."},
      {"shown and closed", true, 0, "Interstitial fechado."},
      {"failed to open", true, 1, "Falha ao abrir interstitial: Simulated failure to show the ad."},
  };
  for (auto& c : cases) {
    FlowWorld w;
    w.enterScene(0);
    AdManager* m = w.addAdService();
    w.step();
    if (c.loaded) {
      m->RequestInterstitial();
      w.simulate(0.6);
    }
    // Set after loading, so the advert arrives normally and only opening it fails.
    w.net().settings.showFail = c.showFail;
    // Not the usual 1, so the final check tells restoring the earlier time scale from simply
    // resetting it.
    w.rt().time().setTimeScale(0.5f);
    int called = 0;
    m->ShowInterstitialSafe([&] { ++called; });
    EXPECT_EQ(called, c.loaded ? 0 : 1) << c.name << ": with none ready the callback runs before the call returns";
    // Adding 100 tells the two callers apart: the final 101 means one call each, where a doubled
    // first callback would give 102. With none ready both run at once, 1 and then 101; otherwise
    // this one runs first.
    m->ShowInterstitialSafe([&] { called += 100; });  // a second show before the first opened
    w.step();
    if (c.loaded && c.showFail == 0) {
      // The advert needs a second frame to open, and only then are time and audio paused.
      w.step();
      EXPECT_EQ(w.rt().time().timeScale(), 0) << c.name;
      EXPECT_TRUE(w.rt().time().audioPaused()) << c.name;
      EXPECT_TRUE(w.log().contains("Interstitial aberto. Pausando jogo.")) << c.name;
    }
    w.simulate(1.2);
    EXPECT_TRUE(w.log().contains(c.logged)) << c.name << "\n" << w.log().dump();
    EXPECT_FLOAT_EQ(w.rt().time().timeScale(), 0.5f) << c.name;
    EXPECT_FALSE(w.rt().time().audioPaused()) << c.name;
    // The second show found nothing ready: it went on at once, and the
    // first caller is called back exactly once.
    EXPECT_EQ(called, 101) << c.name;
    // The second call must not start another show while the first is waiting to open.
    EXPECT_EQ(w.log().count("Mostrando interstitial..."), c.loaded ? 1 : 0) << c.name;
  }
}

TEST_F(AdService, ARequestWhileAnAdvertIsOnScreenLetsItFinish) {
  loadInterstitial();
  int closed = 0;
  ads->ShowInterstitialSafe([&] { ++closed; });
  step(2);
  ASSERT_EQ(net().fullScreen(), AdNetwork::Screen::Interstitial);
  ads->RequestInterstitial();  // a level start while the advert is up
  // Long enough for the advert on screen to close and for the new one to load.
  simulate(1.2);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(rt().time().timeScale(), 1);
  EXPECT_FALSE(rt().time().audioPaused());
  EXPECT_TRUE(ads->interstitial && ads->interstitial->canShow()) << "the new request brought a fresh advert";
  // With an advert now loaded and none on screen, a further request is skipped and only logged.
  ads->RequestInterstitial();
  EXPECT_TRUE(log().contains("Já existe um interstitial carregado, pulando nova requisição."));
}

TEST_F(AdService, PlainShowsAndTheBanner) {
  ads->ShowInterstitial();
  EXPECT_TRUE(log().contains("Interstitial ad is not ready yet.", LogLevel::Error));
  loadInterstitial();
  ads->ShowInterstitial();
  EXPECT_TRUE(log().contains("Showing interstitial ad."));
  EXPECT_EQ(rt().time().timeScale(), 1) << "a plain show pauses nothing";
  // Lets the advert close before the banner is requested.
  simulate(1.2);

  ads->RequestBanner();
  simulate(0.6);
  EXPECT_EQ(net().bannersShown(), 1);
  ads->DestroyBanner();
  ads->DestroyBanner();  // twice is harmless
  EXPECT_EQ(net().bannersShown(), 0);
  // Destroying the banner does not rule out a new one.
  ads->RequestBanner();
  simulate(0.6);
  EXPECT_EQ(net().bannersShown(), 1);
}

TEST(AdServiceCases, TheConsentFormComesBackUntilConsentIsGiven) {
  {
  // Kept in its own block so that this game is gone before the next one starts its ad service.
  FlowWorld w;
  w.net().settings.consentStatus = 2;
  w.net().settings.formAvailable = true;
  // The form stays open until answerConsentForm() is called, so the loop decides each answer.
  w.net().settings.autoClose = false;
  w.enterScene(0);
  w.addAdService();
  int shown = 0;
  AdNetwork::Screen last = AdNetwork::Screen::None;
  for (int answer = 0; answer < 3; ++answer) {
    // Waits at most 200 frames for the form. If it does not come, shown is not raised and the
    // count of 3 fails, so the test cannot hang.
    for (int i = 0; i < 200 && w.net().fullScreen() != AdNetwork::Screen::ConsentForm; ++i) w.step();
    last = w.net().fullScreen();
    if (last == AdNetwork::Screen::ConsentForm) ++shown;
    w.net().answerConsentForm(answer == 2);  // declined twice, then consent
  }
  EXPECT_EQ(shown, 3);
  // Leaves time for another form to appear, so that its absence means something.
  w.simulate(3);
  EXPECT_EQ(w.net().fullScreen(), AdNetwork::Screen::None) << "consent obtained: the form stays away";
  EXPECT_EQ(w.net().consentStatus(), 3);
  }

  FlowWorld broken;
  // A failed consent update must reach the log as an error with the network's own text.
  broken.net().settings.updateError = "Consent update failed.";
  broken.enterScene(0);
  broken.addAdService();
  broken.simulate(1);
  EXPECT_TRUE(broken.log().contains("Consent update failed.", LogLevel::Error));
}

TEST_F(AdService, PrivacyOptionsOpenOnceAndReportErrorsWithCodeAndMessage) {
  net().settings.privacyRequirement = 2;
  int first = 0, second = 0;
  ads->ShowPrivacyOptions([&] { ++first; });
  // Asked for while the first form is still open, so it is ignored and its callback never runs.
  ads->ShowPrivacyOptions([&] { ++second; });
  simulate(2.5);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // Were this still set, the request below would be turned away like the second one.
  EXPECT_FALSE(ads->privacyFormOpen);

  net().settings.privacyError = "No network";
  net().settings.privacyErrorCode = 7;
  ads->ShowPrivacyOptions([&] { ++first; });
  simulate(2.5);
  EXPECT_TRUE(log().contains("Erro ao abrir opções de privacidade. Código: 7 | Mensagem: No network", LogLevel::Error))
      << log().dump();
  // The callback runs after an error too, so a caller waiting for it is not left hanging.
  EXPECT_EQ(first, 2);
}

TEST(AdServiceCases, ThePrivacyButtonShowsOnlyWhereTheFormIsRequired) {
  for (int requirement : {1, 2}) {
    FlowWorld w;
    w.net().settings.privacyRequirement = requirement;
    w.enterScene(0);
    SceneObject* o = w.create("Privacy");
    // Inactive until privacyButton is set, because the component decides as soon as it is enabled:
    // the checks below run without a single frame.
    o->setActive(false);
    auto* b = o->addComponent<Button>();
    o->addComponent<PrivacyOptionsButton>()->privacyButton = b;
    o->setActive(true);
    // With a requirement of 1 the component switches off its own object as well as the button.
    EXPECT_EQ(o->activeSelf(), requirement == 2) << requirement;
    EXPECT_EQ(b->interactable, requirement == 2) << requirement;
  }
}

TEST_F(AdService, AnAnswerThatFindsItsCallerGoneIsDropped) {
  ads->RequestInterstitial();
  ads->LoadRewardedAd();
  // Both answers are still on their way, as no time has passed since the requests.
  rt().destroy(&ads->object());
  step();
  simulate(1);  // the answers arrive for a service that is gone
  // The static accessor must come back empty and not point at the destroyed service.
  EXPECT_FALSE(AdManager::AdManagerComponent().get());
  EXPECT_FALSE(log().contains("Interstitial ad loaded"));
}

TEST_F(AdService, ALaterCopyDestroysItselfAndTheFirstSurvivesSceneLoads) {
  // SetUp has already started a service, so this is the second one in the same game.
  AdManager* copy = addAdService();
  Ref<AdManager> copyRef = copy;
  step();
  EXPECT_FALSE(copyRef);
  rt().loadScene(2);
  step();
  EXPECT_EQ(scene(), 2);
  // Still the service from SetUp: neither the copy's removal nor the scene change replaced it.
  EXPECT_EQ(AdManager::AdManagerComponent().get(), ads);
}

}  // namespace
}  // namespace game::test
