#pragma once
// The ad network and its consent service, simulated: the phone SDKs cannot
// run here, so this module answers as they do, by settings a test or the
// command line scripts (AdSettings).
//
// Every answer (a load, a full-screen event, a reward, a consent step) is
// posted to the runtime's main-thread queue, so it arrives at the start of
// a later frame, never inside the call that asked for it. Loads answer after
// `delay` seconds of unscaled time, with an advert at the chance `fill`.
//
// Full screen: a shown interstitial or rewarded advert, and the consent and
// privacy-options forms, cover the screen. While one is up the runtime's
// frames are held (no game frame runs; the main-thread queue still drains),
// as a phone suspends the game under an advert. fullScreen() tells the front
// end what to draw; the player closes it (closeFullScreen, or
// answerConsentForm for the consent form), or, with `autoClose` (the default
// of headless runs), it closes itself `length` seconds after it opened. A
// rewarded advert rewards only when it ran its whole length.
//
// Ad objects are shared handles owned by whoever loaded them; the network
// keeps only weak links, so a destroyed or forgotten advert gets no events.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Runtime.h"

namespace eng {

struct AdSettings {
  double fill = 1;             // chance that a load brings an advert [0..1]
  double delay = 0.5;          // from a load to its answer [s, >= 0]
  double showFail = 0;         // chance that a show fails to open [0..1]
  double length = 5;           // an advert's running time [s, >= 0]
  bool autoClose = true;       // full-screen items close themselves after their length
  std::string rewardType = "revive";
  double rewardAmount = 1;
  // Consent: status 0 unknown, 1 not required, 2 required, 3 obtained.
  int consentStatus = 1;
  bool formAvailable = false;  // a consent form can be loaded
  int consentAfter = 1;        // dismissals of the form until consent is obtained [>= 1]
  int privacyRequirement = 1;  // 0 unknown, 1 not required, 2 required
  double formLength = 2;       // a form's time on screen before it closes itself [s]
  std::string updateError;     // when set, the consent update fails with it
  std::string formError;       // when set, loading the consent form fails with it
  std::string privacyError;    // when set, the privacy form fails with it (code privacyErrorCode)
  int privacyErrorCode = 1;
  uint64_t seed = 1;           // the network's own random source

  // "fill=0.8,delay=1.5,showfail=0,length=3,close=auto|user,reward=coins,
  // amount=10,consent=2,form=1,consentafter=2,privacy=2,formlength=1,
  // updateerror=TEXT,formerror=TEXT,privacyerror=TEXT,privacycode=N,seed=N".
  // False with a message naming the bad entry; `out` is then unchanged.
  static bool parse(std::string_view text, AdSettings& out, std::string& error);
};

class AdNetwork;

// One full-screen advert (interstitial or rewarded).
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  enum class Kind { Interstitial, Rewarded };
  FullScreenAd(AdNetwork& net, Kind kind, std::string unit, int serial);
  virtual ~FullScreenAd() = default;
  Kind kind() const { return kind_; }
  const std::string& unit() const { return unit_; }
  // True until it was shown or destroyed.
  bool canShow() const;
  void show();
  void destroy();
  bool destroyed() const { return destroyed_; }
  std::string responseInfo() const;

  // Events, run on the main thread; any may be empty.
  std::function<void()> onOpened;
  std::function<void()> onClosed;
  std::function<void(const std::string& error)> onFailed;

 protected:
  friend class AdNetwork;
  AdNetwork* net_;
  std::shared_ptr<bool> netAlive_;
  Kind kind_;
  std::string unit_;
  int serial_;
  bool shown_ = false, destroyed_ = false;
  std::function<void(const std::string& type, double amount)> reward_;
};

class InterstitialAd : public FullScreenAd {
 public:
  using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
 public:
  using FullScreenAd::FullScreenAd;
  // Shows it; `onReward` runs when the player watched it to the end.
  void show(std::function<void(const std::string& type, double amount)> onReward);
};

class BannerView {
 public:
  std::string unit;
  bool loaded = false, destroyed = false;
  std::string responseInfo() const { return "simulated banner for " + unit; }
};

struct ConsentForm {
  int serial = 0;
};

struct FormError {
  int code = 0;
  std::string message;
};

class AdNetwork : public RuntimeModule {
 public:
  explicit AdNetwork(Runtime& rt);
  ~AdNetwork() override;
  static AdNetwork& of(Runtime& rt) { return rt.module<AdNetwork>(); }
  static AdNetwork* find(const Runtime& rt) { return rt.findModule<AdNetwork>(); }

  AdSettings settings;

  // ---- the ad SDK ---------------------------------------------------------
  void setIosAppPauseOnBackground(bool on) { iosPause_ = on; }
  void initialize(std::function<void()> done);
  bool initialized() const { return initialized_; }
  std::shared_ptr<BannerView> createBanner(std::string unit);  // standard size, top of the screen
  void loadBanner(const std::shared_ptr<BannerView>& banner);
  void destroyBanner(const std::shared_ptr<BannerView>& banner);
  void loadInterstitial(std::string unit, std::function<void(std::shared_ptr<InterstitialAd>, std::string error)> done);
  void loadRewarded(std::string unit, std::function<void(std::shared_ptr<RewardedAd>, std::string error)> done);

  // ---- the consent SDK ------------------------------------------------------
  void requestConsentInfoUpdate(bool underAgeOfConsent, std::function<void(std::string error)> done);
  bool isConsentFormAvailable() const { return settings.formAvailable; }
  int consentStatus() const { return settings.consentStatus; }
  void loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::string error)> done);
  void showConsentForm(const std::shared_ptr<ConsentForm>& form, std::function<void(std::string error)> dismissed);
  int privacyOptionsRequirementStatus() const { return settings.privacyRequirement; }
  void showPrivacyOptionsForm(std::function<void(std::optional<FormError>)> dismissed);

  // ---- what covers the screen (for the front end) ----------------------------
  enum class Screen { None, Interstitial, Rewarded, ConsentForm, PrivacyForm };
  Screen fullScreen() const { return screen_; }
  // Seconds the current item has been up, and its length.
  double shownFor() const;
  double shownLength() const { return screenLength_; }
  // The player closes the advert or form on screen (a click, Esc, the pad).
  void closeFullScreen();
  // The player answers the consent form.
  void answerConsentForm(bool consent);
  // Banners currently shown.
  int bannersShown() const;

  // RuntimeModule: answers come due on the unscaled clock, also while held.
  void input() override { tick(); }
  void whileHeld() override { tick(); }

 private:
  friend class FullScreenAd;
  void tick();
  void after(double seconds, std::function<void()> work);
  void post(std::function<void()> work);
  bool roll(double chance);
  void showAd(FullScreenAd& ad);
  void openScreen(Screen s, double length);
  void closeScreen(bool finished);
  double now() const;

  Runtime& runtime_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool initialized_ = false, iosPause_ = false;
  uint64_t rng_ = 0;
  bool seeded_ = false;
  int serial_ = 0;
  struct Pending {
    double due;
    std::function<void()> work;
  };
  std::vector<Pending> pending_;
  std::vector<std::weak_ptr<BannerView>> banners_;

  Screen screen_ = Screen::None;
  double screenOpenedAt_ = 0, screenLength_ = 0;
  std::weak_ptr<FullScreenAd> screenAd_;
  std::function<void(std::string)> formDismissed_;
  std::function<void(std::optional<FormError>)> privacyDismissed_;
  int formDismissals_ = 0;
};

}  // namespace eng
