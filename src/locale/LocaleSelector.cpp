/*
 * Chooses the language at start-up and from the settings buttons, and offers a debug step through
 * the loaded locales. LocaleSelector's StartUp waits for the service, resolves the locales behind
 * its two buttons, then takes the first that exists of the requested, stored, device and English
 * locales. StartUp and the button handlers all go through SetLocale, which selects, stores and
 * highlights, with the active flag keeping changes from overlapping. LocaleDebugSwitcher keeps its
 * own index and selects directly, so its steps are not stored here.
 */
#include "locale/LocaleSelector.h"

#include "locale/LocaleCodes.h"
#include "platform/core/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/localization/LocalizationService.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(LocaleSelector) {
  t.field("englishButton", &LocaleSelector::englishButton, "the English choice")
      .field("systemButton", &LocaleSelector::systemButton, "the device-language choice")
      .field("messageText", &LocaleSelector::messageText, "status line; empty: messages go to the log")
      .field("englishLocaleCode", &LocaleSelector::englishLocaleCode, "code of the English locale")
      .op("SelectEnglish", &LocaleSelector::SelectEnglish)
      .op("SelectSystemLanguage", &LocaleSelector::SelectSystemLanguage)
      .op("ClearMessage", &LocaleSelector::ClearMessage)
      .routine("StartUp", &LocaleSelector::StartUp);
}

ENG_COMPONENT(LocaleDebugSwitcher) {
  t.field("switchKey", &LocaleDebugSwitcher::switchKey, "key that advances the locale")
      .op("Advance", &LocaleDebugSwitcher::Advance)
      .routine("StartUp", &LocaleDebugSwitcher::StartUp);
}

namespace {
eng::LocalizationService* serviceOf(eng::Runtime& rt) { return rt.service<eng::LocalizationService>(); }
}  // namespace

// ---- LocaleSelector -----------------------------------------------------------

eng::LocalizationService* LocaleSelector::service() const { return serviceOf(runtime()); }

// Hands out a copy, so a caller that waits between frames does not hold a pointer into the
// service's list.
std::optional<eng::Locale> LocaleSelector::find(const std::string& code) const {
  auto* s = service();
  const eng::Locale* l = s ? s->findLocale(code) : nullptr;
  if (!l) return std::nullopt;
  return *l;
}

void LocaleSelector::start() { startRoutine("StartUp", StartUp()); }

// A change cut short by deactivation must not block every later one.
void LocaleSelector::onDisable() { active = false; }

eng::Routine LocaleSelector::StartUp() {
  if (!service()) {
    eng::log::warning("LocaleSelector on \"{}\": no localization service; the language stays as it is",
                      object().name());
    co_return;
  }
  // The wait also ends when the service disappears, so the routine cannot hang on it; that is why
  // the service is fetched and checked again afterwards.
  co_await eng::waitUntil([this] {
    auto* s = service();
    return !s || s->initialized();
  });
  auto* s = service();
  if (!s) co_return;

  // Both locales are resolved before any SetLocale call, which compares them with the choice to
  // light the buttons.
  englishLocale = find(englishLocaleCode);
  systemLocale = find(localeCodeForLanguage(eng::DeviceInfo::of(runtime()).systemLanguage));
  // With no locale for the English code, the first available one takes its place: a list of "fr",
  // "de" puts "fr" behind the English button.
  if (!englishLocale && !s->availableLocales().empty()) englishLocale = s->availableLocales().front();

  // A language given on the command line wins over the stored one, so a
  // tester can start the game in any language.
  if (auto requested = find(s->requestedLocale())) {
    co_await SetLocale(requested);
    co_return;
  }
  auto* prefs = runtime().service<eng::PrefsStore>();
  if (prefs && prefs->hasKey(LocalePrefKey)) {
    // A stored code that no longer names a locale falls through to the device language.
    if (auto stored = find(prefs->getString(LocalePrefKey))) {
      co_await SetLocale(stored);
      co_return;
    }
  }
  if (systemLocale)
    co_await SetLocale(systemLocale);
  else if (englishLocale)
    co_await SetLocale(englishLocale);
}

// A request made while another change is running is dropped, not queued. The locale is taken by
// value because the routine may outlive the caller's variable while it waits. Each exit after
// active is set clears it again, or later changes would be refused.
eng::Routine LocaleSelector::SetLocale(std::optional<eng::Locale> locale) {
  if (active || !locale) co_return;
  active = true;
  co_await eng::waitUntil([this] {
    auto* s = service();
    return !s || s->initialized();
  });
  auto* s = service();
  // A failed selection leaves the stored choice and the highlights as they were.
  if (!s || !s->selectLocale(locale->code)) {
    active = false;
    co_return;
  }
  if (auto* prefs = runtime().service<eng::PrefsStore>()) {
    // Every write is committed at once: nothing is left to flush.
    prefs->setString(LocalePrefKey, locale->code);
  }
  // When the device language is the English locale too, both buttons light up.
  highlight(englishButton, englishLocale && *locale == *englishLocale);
  highlight(systemButton, systemLocale && *locale == *systemLocale);
  active = false;
}

void LocaleSelector::highlight(const eng::Ref<eng::Button>& button, bool chosen) {
  // The chosen button gets a white tint at alpha 120/255, about 0.47; the other becomes fully
  // transparent.
  if (auto* b = button.get()) b->setImageColor({1, 1, 1, chosen ? 120.0f / 255.0f : 0.0f});
}

void LocaleSelector::SelectEnglish() {
  // Empty until StartUp has resolved it, so an earlier press does nothing.
  if (!englishLocale) return;
  std::string code = englishLocale->code;
  startRoutine("SetLocale", SetLocale(englishLocale));
  // The message does not wait for the routine; passing the code lets it appear in the new language
  // even if the switch is still pending.
  showMessage("settings.setEnglish", "Language set to English.", "", code);
}

void LocaleSelector::SelectSystemLanguage() {
  if (!systemLocale) {
    showMessage("settings.unsupported", "Your system language is not supported.", "", "");
    return;
  }
  std::string code = systemLocale->code;
  startRoutine("SetLocale", SetLocale(systemLocale));
  // The code is also the suffix: for "pt" the built-in English reads "Language set to system
  // language: pt".
  showMessage("settings.setSystem", "Language set to system language: ", code, code);
}

void LocaleSelector::showMessage(const char* key, const std::string& english, const std::string& suffix,
                                 const std::string& inLocale) {
  eng::Text* t = messageText.get();
  if (!t) {
    eng::log::info(english + suffix);
    return;
  }
  // On screen the message speaks the language being switched to (the one
  // shown, for a refusal), from the string tables; the built-in English
  // stands in where no table has the message.
  std::string text = english;
  if (auto* s = service(); s && s->hasEntryAnywhere("UI", key)) {
    // If the target locale lacks this entry, the service's ordinary translation is used instead.
    auto in = inLocale.empty() ? std::nullopt : s->lookupIn(inLocale, "UI", key);
    text = in ? *in : s->translate("UI", key);
  }
  t->text = text + suffix;
  // A clear still pending from an earlier message would otherwise wipe this one early.
  cancelInvoke("ClearMessage");
  invoke("ClearMessage", 3);
}

void LocaleSelector::ClearMessage() {
  if (auto* t = messageText.get()) t->text.clear();
}

// ---- LocaleDebugSwitcher -----------------------------------------------------------

void LocaleDebugSwitcher::start() { startRoutine("StartUp", StartUp()); }

eng::Routine LocaleDebugSwitcher::StartUp() {
  auto* s = serviceOf(runtime());
  if (!s) {
    eng::log::warning("LocaleDebugSwitcher on \"{}\": no localization service", object().name());
    co_return;
  }
  co_await eng::waitUntil([this] {
    auto* svc = serviceOf(runtime());
    return !svc || svc->initialized();
  });
  s = serviceOf(runtime());
  if (!s) co_return;
  const eng::Locale* selected = s->selectedLocale();
  // With nothing selected, or a negative index for a locale not in the list, counting starts at 0,
  // so the first step goes to the second locale if there is one.
  currentIndex = selected ? std::max(0, s->indexOf(selected->code)) : 0;
  ready = true;
}

// Does nothing until StartUp has matched the index to the selected locale. With three locales,
// steps from index 1 go to 2 and then back to 0.
void LocaleDebugSwitcher::Advance() {
  if (!ready) return;
  auto* s = serviceOf(runtime());
  if (!s || s->availableLocales().empty()) return;
  int count = int(s->availableLocales().size());
  // The list may have shrunk since the last press: wrap whenever the next
  // position is at or past its end.
  currentIndex = currentIndex + 1 >= count || currentIndex < 0 ? 0 : currentIndex + 1;
  // Copied out of the list, so the log line does not depend on the list staying unchanged during
  // the selection.
  std::string code = s->availableLocales()[size_t(currentIndex)].code;
  s->selectLocale(code);
  eng::log::info("Locale changed to: " + code);
}

}  // namespace game
