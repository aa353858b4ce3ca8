#include "locale/LocaleOptions.h"

#include "platform/core/Log.h"
#include "platform/localization/LocalizationInstall.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Runtime.h"

namespace game {

bool installLocalization(eng::Runtime& runtime, const std::string& contentDir,
                         const std::vector<std::pair<std::string, std::string>>& options) {
  std::vector<eng::ContentError> errors;
  eng::installLocalization(runtime, contentDir, {}, errors);
  bool ok = errors.empty();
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
  if (s->initialized()) s->selectLocale(exact);
  eng::log::info("Locale from the command line: {} ({})", exact, l->name);
  return true;
}

}  // namespace game
