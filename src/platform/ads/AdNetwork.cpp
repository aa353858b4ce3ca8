/*
 * Plays the ad and consent services against a clock. A request goes through after(), which queues
 * work in pending_; tick() runs it once its time has come, and the work hands its answer to
 * post(), which puts it on the main-thread queue. screen_ is the one slot for whatever covers the
 * game: openScreen() fills it and holds the frames, closeScreen() empties it and releases them, so
 * the two must stay paired.
 */
#include "platform/ads/AdNetwork.h"

#include <charconv>
#include <cmath>

#include "platform/core/Log.h"

namespace eng {

// ---- settings -----------------------------------------------------------------

namespace {

// The end-pointer test demands that the number fills the whole text, so "1.5s" fails. from_chars
// also accepts "inf" and "nan", which isfinite turns away.
bool toDouble(std::string_view s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}
bool toInt(std::string_view s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool AdSettings::parse(std::string_view text, AdSettings& out, std::string& error) {
  // The copy starts from out, so settings the text doesn't name keep their present values, and a
  // name given twice takes the later value.
  AdSettings s = out;
  size_t pos = 0;
  // The bound is <= so that a trailing comma, as in "fill=1,", leads to one last empty entry,
  // which ends the loop; empty entries elsewhere are skipped.
  while (pos <= text.size() && !text.empty()) {
    size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty()) {
      if (end >= text.size()) break;
      continue;
    }
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) {
      error = "--ads: \"" + std::string(entry) + "\" is not name=value";
      return false;
    }
    std::string_view name = entry.substr(0, eq), value = entry.substr(eq + 1);
    double d = 0;
    long long n = 0;
    auto bad = [&](const char* what) {
      error = "--ads: " + std::string(name) + " takes " + what + ", not \"" + std::string(value) + "\"";
      return false;
    };
    if (name == "fill" || name == "showfail") {
      if (!toDouble(value, d) || d < 0 || d > 1) return bad("a chance from 0 to 1");
      (name == "fill" ? s.fill : s.showFail) = d;
    } else if (name == "delay" || name == "length" || name == "formlength") {
      if (!toDouble(value, d) || d < 0 || d > 3600) return bad("seconds from 0 to 3600");
      (name == "delay" ? s.delay : name == "length" ? s.length : s.formLength) = d;
    } else if (name == "close") {
      if (value != "auto" && value != "user") return bad("auto or user");
      s.autoClose = value == "auto";
    } else if (name == "reward") {
      if (value.empty()) return bad("a reward type");
      s.rewardType = value;
    } else if (name == "amount") {
      if (!toDouble(value, d)) return bad("a number");
      s.rewardAmount = d;
    } else if (name == "consent") {
      if (!toInt(value, n) || n < 0 || n > 3) return bad("0, 1, 2 or 3");
      s.consentStatus = int(n);
    } else if (name == "form") {
      if (value != "0" && value != "1") return bad("0 or 1");
      s.formAvailable = value == "1";
    } else if (name == "consentafter") {
      if (!toInt(value, n) || n < 1 || n > 1000) return bad("a count from 1 to 1000");
      s.consentAfter = int(n);
    } else if (name == "privacy") {
      if (!toInt(value, n) || n < 0 || n > 2) return bad("0, 1 or 2");
      s.privacyRequirement = int(n);
    } else if (name == "updateerror") {
      s.updateError = value;
    } else if (name == "formerror") {
      s.formError = value;
    } else if (name == "privacyerror") {
      s.privacyError = value;
    } else if (name == "privacycode") {
      if (!toInt(value, n) || n < -100000 || n > 100000) return bad("a whole number");
      s.privacyErrorCode = int(n);
    } else if (name == "seed") {
      if (!toInt(value, n) || n < 0) return bad("a whole number >= 0");
      s.seed = uint64_t(n);
    } else {
      error = "--ads: unknown setting \"" + std::string(name) + "\"";
      return false;
    }
    if (end >= text.size()) break;
  }
  out = s;
  return true;
}

// ---- adverts --------------------------------------------------------------------

FullScreenAd::FullScreenAd(AdNetwork& net, Kind kind, std::string unit, int serial)
    : net_(&net), netAlive_(net.alive_), kind_(kind), unit_(std::move(unit)), serial_(serial) {}

bool FullScreenAd::canShow() const { return !shown_ && !destroyed_; }

std::string FullScreenAd::responseInfo() const {
  return std::string(kind_ == Kind::Interstitial ? "simulated interstitial #" : "simulated rewarded #") +
         std::to_string(serial_) + " for " + unit_;
}

void FullScreenAd::show() {
  // net_ is a plain pointer and an advert can outlive its network; the shared flag, cleared by the
  // destructor, tells whether net_ may still be used.
  if (!*netAlive_) return;
  if (!canShow()) {
    // The SDK answers a second show with a failure event, never a second advert.
    auto self = weak_from_this();
    net_->post([self] {
      if (auto ad = self.lock(); ad && !ad->destroyed_ && ad->onFailed) ad->onFailed("The ad has already been shown.");
    });
    return;
  }
  // Set before the attempt, so an advert whose opening fails is used up too: canShow() stays false
  // and a new one must be loaded.
  shown_ = true;
  net_->showAd(*this);
}

void FullScreenAd::destroy() {
  // An advert destroyed while it is up doesn't close the screen; that still ends by the player or
  // autoClose, without events.
  destroyed_ = true;
  onOpened = nullptr;
  onClosed = nullptr;
  onFailed = nullptr;
  reward_ = nullptr;
}

void RewardedAd::show(std::function<void(const std::string&, double)> onReward) {
  // Tested before the base show() sets shown_. A second call while the advert runs therefore can't
  // replace the handler of the first.
  if (canShow()) reward_ = std::move(onReward);
  FullScreenAd::show();
}

namespace {
// Events run on a copy: a handler may destroy its own advert (which clears
// the handlers) while it runs.
template <class F>
F copy(const F& f) {
  return f;
}
}  // namespace

// ---- the network ------------------------------------------------------------------

AdNetwork::AdNetwork(Runtime& rt) : runtime_(rt) {}

// Posted work may still sit in the runtime's queue; clearing the flag turns it into a no-op. Work
// in pending_ goes with the network.
AdNetwork::~AdNetwork() {
  *alive_ = false;
  // Without this a runtime that lives on would stay held with nothing left to release it.
  if (screen_ != Screen::None) runtime_.holdFrames(false);
}

double AdNetwork::now() const { return runtime_.time().unscaledTime(); }

void AdNetwork::post(std::function<void()> work) {
  auto alive = alive_;
  runtime_.mainThread().post([alive, work = std::move(work)] {
    if (*alive) work();
  });
}

// Negative delays count as 0, which still waits for a tick(). At clock 10.0 a delay of 0.5 runs in
// the first tick at or past 10.5.
void AdNetwork::after(double seconds, std::function<void()> work) {
  pending_.push_back({now() + std::max(0.0, seconds), std::move(work)});
}

void AdNetwork::tick() {
  double t = now();
  // Due work is moved out before any of it runs, so work that queues more can't upset the walk
  // over pending_. It runs in queue order, not by due time.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= t) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) p.work();
  if (settings.autoClose && screen_ != Screen::None && shownFor() >= screenLength_) {
    if (screen_ == Screen::ConsentForm) answerConsentForm(true);
    else closeScreen(true);
  }
}

bool AdNetwork::roll(double chance) {
  // Certain outcomes draw no number, so with fill at 1 and showFail at 0 the sequence doesn't
  // advance.
  if (chance >= 1) return true;
  if (chance <= 0) return false;
  // Seeding waits for the first real draw, and settings.seed has no effect after it. The added
  // constant gives seed 0 a non-zero state; the shifts below would keep a zero state at zero.
  if (!seeded_) {
    rng_ = settings.seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    seeded_ = true;
  }
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The top 53 bits over 2^53 give a value in [0, 1) that a double holds exactly, so a chance of
  // 0.8 passes for u below 0.8.
  double u = double((rng_ * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 53);
  return u < chance;
}

void AdNetwork::initialize(std::function<void()> done) {
  after(settings.delay, [this, done = std::move(done)] {
    initialized_ = true;
    if (done) post(done);
  });
}

std::shared_ptr<BannerView> AdNetwork::createBanner(std::string unit) {
  auto b = std::make_shared<BannerView>();
  b->unit = std::move(unit);
  banners_.push_back(b);
  return b;
}

void AdNetwork::loadBanner(const std::shared_ptr<BannerView>& banner) {
  std::weak_ptr<BannerView> weak = banner;
  // A null, released or destroyed banner is left alone and costs no draw. Loading again rolls
  // again, so a loaded banner can become unloaded.
  after(settings.delay, [this, weak] {
    if (auto b = weak.lock(); b && !b->destroyed) b->loaded = roll(settings.fill);
  });
}

void AdNetwork::destroyBanner(const std::shared_ptr<BannerView>& banner) {
  if (banner) banner->destroyed = true;
}

int AdNetwork::bannersShown() const {
  int n = 0;
  for (auto& w : banners_)
    if (auto b = w.lock(); b && b->loaded && !b->destroyed) ++n;
  return n;
}

void AdNetwork::loadInterstitial(std::string unit,
                                 std::function<void(std::shared_ptr<InterstitialAd>, std::string)> done) {
  // A failed roll hands over a null advert with an error text, a filled one an advert with an
  // empty text. done is called without a test, so it must be set.
  after(settings.delay, [this, unit = std::move(unit), done = std::move(done)] {
    std::shared_ptr<InterstitialAd> ad;
    if (roll(settings.fill)) ad = std::make_shared<InterstitialAd>(*this, FullScreenAd::Kind::Interstitial, unit, ++serial_);
    post([ad, done] { done(ad, ad ? std::string() : std::string("No fill.")); });
  });
}

void AdNetwork::loadRewarded(std::string unit, std::function<void(std::shared_ptr<RewardedAd>, std::string)> done) {
  after(settings.delay, [this, unit = std::move(unit), done = std::move(done)] {
    std::shared_ptr<RewardedAd> ad;
    if (roll(settings.fill)) ad = std::make_shared<RewardedAd>(*this, FullScreenAd::Kind::Rewarded, unit, ++serial_);
    post([ad, done] { done(ad, ad ? std::string() : std::string("No fill.")); });
  });
}

void AdNetwork::showAd(FullScreenAd& ad) {
  std::weak_ptr<FullScreenAd> weak = ad.weak_from_this();
  // Whether the screen is free is judged when this work runs, not at show(). Of two adverts shown
  // in one frame with showFail at 0, the first opens and the second gets onFailed.
  after(0, [this, weak] {
    auto a = weak.lock();
    if (!a || a->destroyed_) return;
    std::string why;
    if (screen_ != Screen::None) why = "Another full-screen item is showing.";
    else if (roll(settings.showFail)) why = "Simulated failure to show the ad.";
    if (!why.empty()) {
      post([weak, why] {
        if (auto x = weak.lock(); x && !x->destroyed_ && x->onFailed) copy(x->onFailed)(why);
      });
      return;
    }
    screenAd_ = weak;
    openScreen(a->kind_ == FullScreenAd::Kind::Interstitial ? Screen::Interstitial : Screen::Rewarded, settings.length);
    post([weak] {
      if (auto x = weak.lock(); x && !x->destroyed_ && x->onOpened) copy(x->onOpened)();
    });
  });
}

// Callers must find screen_ at None first: closeScreen() reports only the item that opened last.
void AdNetwork::openScreen(Screen s, double length) {
  screen_ = s;
  screenOpenedAt_ = now();
  screenLength_ = length;
  runtime_.holdFrames(true);
}

double AdNetwork::shownFor() const { return screen_ == Screen::None ? 0 : now() - screenOpenedAt_; }

// finished matters only to a rewarded advert. The slot is cleared and the frames are released
// before the callbacks are posted, so a handler may show the next item.
void AdNetwork::closeScreen(bool finished) {
  Screen was = screen_;
  screen_ = Screen::None;
  runtime_.holdFrames(false);
  if (was == Screen::Interstitial || was == Screen::Rewarded) {
    std::weak_ptr<FullScreenAd> weak = screenAd_;
    screenAd_.reset();
    std::string type = settings.rewardType;
    double amount = settings.rewardAmount;
    // The reward comes before the closed event, as the phone SDKs do it.
    if (was == Screen::Rewarded && finished)
      post([weak, type, amount] {
        if (auto x = weak.lock(); x && !x->destroyed_ && x->reward_) copy(x->reward_)(type, amount);
      });
    post([weak] {
      if (auto x = weak.lock(); x && !x->destroyed_ && x->onClosed) copy(x->onClosed)();
    });
  } else if (was == Screen::PrivacyForm) {
    auto done = std::move(privacyDismissed_);
    privacyDismissed_ = nullptr;
    if (done) post([done] { done(std::nullopt); });
  } else if (was == Screen::ConsentForm) {
    auto done = std::move(formDismissed_);
    formDismissed_ = nullptr;
    if (done) post([done] { done(std::string()); });
  }
}

// A 5 second rewarded advert closed at 3 seconds posts onClosed alone. A consent form closed here
// is dismissed without an answer: formDismissals_ and the status stay as they were.
void AdNetwork::closeFullScreen() {
  if (screen_ == Screen::None) return;
  // Indexed by Screen, so the order must follow the enum; the empty first entry stands for None,
  // which returned above.
  static const char* const names[] = {"", "interstitial", "rewarded advert", "consent form", "privacy-options form"};
  log::info("Ad network: the player closed the {}", names[int(screen_)]);
  // An advert closed before its end gives no reward.
  closeScreen(shownFor() >= screenLength_);
}

void AdNetwork::answerConsentForm(bool consent) {
  if (screen_ != Screen::ConsentForm) return;
  log::info("Ad network: the player answered the consent form: {}", consent ? "consent" : "no consent");
  // A refusal counts as well, but only a consenting answer can set status 3. With consentAfter at
  // 2, a refusal followed by consent obtains it. The status is set before closeScreen(), so the
  // dismissed callback sees it.
  ++formDismissals_;
  if (consent && formDismissals_ >= settings.consentAfter) settings.consentStatus = 3;
  closeScreen(true);
}

// ---- consent -------------------------------------------------------------------------

void AdNetwork::requestConsentInfoUpdate(bool /*underAgeOfConsent*/, std::function<void(std::string)> done) {
  after(settings.delay, [this, done = std::move(done)] {
    std::string error = settings.updateError;
    post([done, error] { done(error); });
  });
}

void AdNetwork::loadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::string)> done) {
  after(settings.delay, [this, done = std::move(done)] {
    std::string error = settings.formError;
    std::shared_ptr<ConsentForm> form;
    if (error.empty()) {
      form = std::make_shared<ConsentForm>();
      form->serial = ++serial_;
    }
    post([done, form, error] { done(form, error); });
  });
}

void AdNetwork::showConsentForm(const std::shared_ptr<ConsentForm>& form, std::function<void(std::string)> dismissed) {
  after(0, [this, ok = bool(form), dismissed = std::move(dismissed)] {
    if (!ok || screen_ != Screen::None) {
      std::string why = ok ? "Another full-screen item is showing." : "No consent form.";
      if (dismissed) post([dismissed, why] { dismissed(why); });
      return;
    }
    formDismissed_ = dismissed;
    openScreen(Screen::ConsentForm, settings.formLength);
  });
}

void AdNetwork::showPrivacyOptionsForm(std::function<void(std::optional<FormError>)> dismissed) {
  after(0, [this, dismissed = std::move(dismissed)] {
    std::optional<FormError> error;
    // A configured error wins over a busy screen, which fails with code 2 instead.
    if (!settings.privacyError.empty()) error = FormError{settings.privacyErrorCode, settings.privacyError};
    else if (screen_ != Screen::None) error = FormError{2, "Another full-screen item is showing."};
    if (error) {
      if (dismissed) post([dismissed, error] { dismissed(error); });
      return;
    }
    privacyDismissed_ = dismissed;
    openScreen(Screen::PrivacyForm, settings.formLength);
  });
}

}  // namespace eng
