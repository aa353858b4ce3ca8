#include "locale/LocaleOptions.h"

#include "locale/LocaleCodes.h"
#include "locale/LocaleSelector.h"
#include "platform/core/Log.h"
#include "platform/device/DeviceInfo.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/localization/LocalizationInstall.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Runtime.h"

namespace game {

namespace {

// What the settings screen's selector would choose (the stored choice, else
// the device's language, else English), chosen before the first scene is
// built so that its first frame is already in that language. The selector
// still runs its own start-up in scenes that have one and stores the
// choice; scenes without one keep this.
std::string startupChoice(eng::Runtime& runtime, const eng::LocalizationService& s) {
  if (auto* prefs = runtime.service<eng::PrefsStore>(); prefs && prefs->hasKey(LocaleSelector::LocalePrefKey))
    if (const eng::Locale* l = s.findLocale(prefs->getString(LocaleSelector::LocalePrefKey))) return l->code;
  if (const eng::Locale* l = s.findLocale(localeCodeForLanguage(eng::DeviceInfo::of(runtime).systemLanguage)))
    return l->code;
  const eng::Locale* english = s.fallbackLocale();
  return english ? english->code : std::string();
}

}  // namespace

bool installLocalization(eng::Runtime& runtime, const std::string& contentDir,
                         const std::vector<std::pair<std::string, std::string>>& options) {
  std::vector<eng::ContentError> errors;
  auto service = eng::loadLocalization(contentDir, errors);
  for (auto& e : errors) eng::log::error(e.text());
  return installLocalization(runtime, service, options) && errors.empty();
}

bool installLocalization(eng::Runtime& runtime, std::shared_ptr<eng::LocalizationService> service,
                         const std::vector<std::pair<std::string, std::string>>& options) {
  eng::installLocalization(runtime, service, {});
  bool ok = true;
  std::string choice = startupChoice(runtime, *service);
  service->setStartupLocale(choice);
  if (!choice.empty()) service->selectLocale(choice);
  for (const auto& [name, value] : options)
    if (name == "locale") ok = applyLocaleOption(runtime, value) && ok;
  return ok;
}

bool applyLocaleOption(eng::Runtime& runtime, const std::string& code) {
  auto* s = runtime.service<eng::LocalizationService>();
  if (!s) {
    eng::log::error("--locale {}: there is no localization service", code);
    return false;
  }
  const eng::Locale* l = s->findLocale(code);
  if (!l) {
    std::string known;
    for (auto& a : s->availableLocales()) known += (known.empty() ? "" : ", ") + a.code;
    eng::log::error("--locale: no locale \"{}\"; available: {}", code, known.empty() ? "none" : known);
    return false;
  }
  std::string exact = l->code;
  s->setRequestedLocale(exact);
  // At once, also before initialisation completes: no frame shows another
  // language first.
  s->selectLocale(exact);
  eng::log::info("Locale from the command line: {} ({})", exact, l->name);
  return true;
}

}  // namespace game
