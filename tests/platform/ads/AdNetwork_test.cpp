/*
 * Drives the advert network in a test scene through load, show and close, and checks the parsing
 * of its settings text. A scene test asks for an ad and runs simulate() past the load delay; the
 * load callback then hands over an ad object, on which the test sets handlers before show().
 * Events come back while step() or simulate() runs, not inside the call that causes them, so a
 * check straight after a call shows that nothing has arrived yet. The handlers capture locals by
 * reference, which must outlive the frames that run them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "SceneFixture.h"
#include "platform/ads/AdNetwork.h"

using namespace eng;

namespace {
struct AdNet : ::testing::Test, test::SceneFixture {
  AdNetwork& net = AdNetwork::of(rt());
  // Loads answer after half a second: one step falls short of it, simulate(0.6) passes it.
  AdNet() { net.settings.delay = 0.5; }
};
}  // namespace

TEST(AdSettingsParse, CommandLineSettingsAndTheirErrors) {
  AdSettings s;
  std::string error;
  ASSERT_TRUE(AdSettings::parse("fill=0.8,delay=1.5,showfail=0.25,close=user,reward=coins,amount=10,consent=2,form=1,"
                                "consentafter=3,privacy=2,privacyerror=offline,privacycode=7",
                                s, error))
      << error;
  EXPECT_DOUBLE_EQ(s.fill, 0.8);
  EXPECT_DOUBLE_EQ(s.delay, 1.5);
  EXPECT_DOUBLE_EQ(s.showFail, 0.25);
  EXPECT_FALSE(s.autoClose);
  EXPECT_EQ(s.rewardType, "coins");
  EXPECT_EQ(s.consentStatus, 2);
  EXPECT_TRUE(s.formAvailable);
  EXPECT_EQ(s.consentAfter, 3);
  EXPECT_EQ(s.privacyErrorCode, 7);
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"fill=2", "--ads: fill takes a chance from 0 to 1, not \"2\""},
      {"delay=-1", "--ads: delay takes seconds from 0 to 3600, not \"-1\""},
      {"fill", "--ads: \"fill\" is not name=value"},
      {"colour=red", "--ads: unknown setting \"colour\""},
      {"consent=5", "--ads: consent takes 0, 1, 2 or 3, not \"5\""},
  };
  for (auto& b : bad) {
    // A new object for each case keeps the default fill of 1 as the mark of an untouched result;
    // after "fill=2" a stored value would show as 2.
    AdSettings t;
    EXPECT_FALSE(AdSettings::parse(b.text, t, error)) << b.text;
    EXPECT_EQ(error, b.message);
    EXPECT_DOUBLE_EQ(t.fill, 1) << "a refused text changes nothing";
  }
}

TEST_F(AdNet, LoadsAnswerAfterTheirDelayThroughTheQueueAndFillByChance) {
  std::shared_ptr<InterstitialAd> got;
  std::string error = "unset";
  net.loadInterstitial("unit", [&](std::shared_ptr<InterstitialAd> ad, std::string e) {
    got = ad;
    error = e;
  });
  step();
  EXPECT_EQ(error, "unset");
  simulate(0.6);
  ASSERT_TRUE(got);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(got->canShow());
  // With no chance of a fill the callback gets a null ad. It must overwrite got, which still holds
  // the first ad.
  net.settings.fill = 0;
  net.loadInterstitial("unit", [&](std::shared_ptr<InterstitialAd> ad, std::string e) {
    got = ad;
    error = e;
  });
  simulate(0.6);
  EXPECT_FALSE(got);
  EXPECT_EQ(error, "No fill.");
}

TEST_F(AdNet, AShownAdvertHoldsTheGameUntilItClosesAndRewardsOnlyAFullWatch) {
  std::shared_ptr<RewardedAd> ad;
  net.loadRewarded("r", [&](std::shared_ptr<RewardedAd> a, std::string) { ad = a; });
  simulate(0.6);
  ASSERT_TRUE(ad);
  std::vector<std::string> events;
  ad->onOpened = [&] { events.push_back("opened"); };
  ad->onClosed = [&] { events.push_back("closed"); };
  // The cast to int makes the text "revive 1"; to_string on the double would give "1.000000".
  ad->show([&](const std::string& type, double amount) { events.push_back(type + " " + std::to_string(int(amount))); });
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(ad->canShow());
  step(2);
  EXPECT_EQ(net.fullScreen(), AdNetwork::Screen::Rewarded);
  ASSERT_EQ(events, std::vector<std::string>{"opened"});
  int frame = rt().frame();
  double gameTime = rt().time().now(), wall = rt().time().unscaledTime();
  // The bound of 1000 steps makes an advert that never closes fail the test instead of hanging it.
  for (int i = 0; i < 1000 && net.fullScreen() != AdNetwork::Screen::None; ++i) step();
  EXPECT_NEAR(rt().time().unscaledTime() - wall, 5, 0.1);
  EXPECT_LE(rt().frame(), frame + 1) << "no game frames ran under the advert";
  EXPECT_LT(rt().time().now(), gameTime + 0.05);
  step();
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "revive 1", "closed"}));

  // Closed early by the player: no reward.
  net.settings.autoClose = false;
  net.loadRewarded("r", [&](std::shared_ptr<RewardedAd> a, std::string) { ad = a; });
  simulate(0.6);
  events.clear();
  ad->onClosed = [&] { events.push_back("closed"); };
  ad->show([&](const std::string&, double) { events.push_back("reward"); });
  step(2);
  net.closeFullScreen();
  step();
  EXPECT_EQ(events, std::vector<std::string>{"closed"});
}

TEST_F(AdNet, AForgottenAdvertGetsNoEventsAndASecondShowFails) {
  std::shared_ptr<InterstitialAd> ad;
  net.loadInterstitial("i", [&](std::shared_ptr<InterstitialAd> a, std::string) { ad = a; });
  simulate(0.6);
  int opened = 0;
  std::string failed;
  ad->onOpened = [&] { ++opened; };
  ad->onFailed = [&](const std::string& e) { failed = e; };
  ad->show();
  // Called before the first show has opened, so the ad must already count as used: it opens once
  // and the second call ends in onFailed.
  ad->show();
  step(2);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(failed, "The ad has already been shown.");
  ad.reset();  // the owner let go while it is on screen
  simulate(6);
  EXPECT_EQ(net.fullScreen(), AdNetwork::Screen::None);
  EXPECT_FALSE(rt().framesHeld());
}

TEST_F(AdNet, ACallbackPostedFromAnotherThreadArrivesAtTheNextFrame) {
  bool arrived = false;
  // The thread is joined before the check, so the post has surely happened and a false flag means
  // it is still queued.
  std::thread other([&] { rt().mainThread().post([&] { arrived = true; }); });
  other.join();
  EXPECT_FALSE(arrived);
  step();
  EXPECT_TRUE(arrived);
}
