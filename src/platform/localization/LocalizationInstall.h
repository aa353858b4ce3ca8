#pragma once
// Sets up the game's localization service on a runtime: loads the string
// tables under <content>/locales, installs the service and starts its
// initialisation (it completes at the start of the next frame).
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Desc.h"

namespace eng {

class Runtime;
class LocalizationService;

struct LocalizationOptions {
  // A locale to select as soon as initialisation completes (the command
  // line's --locale); empty for none.
  std::string requestedLocale;
  // Selected on completion when nothing else was; the game's locale
  // selector usually replaces it at once. Empty for none.
  std::string startupLocale = "en";
};

// Content problems are logged as errors and appended to `errors`; the
// service is installed with whatever loaded (possibly no locales).
std::shared_ptr<LocalizationService> installLocalization(Runtime& runtime, const std::string& contentDir,
                                                         const LocalizationOptions& options,
                                                         std::vector<ContentError>& errors);

// The same in two steps, for a caller that refuses broken tables before it
// builds anything: the tables of <content>/locales (problems appended to
// `errors`, not logged), then the service installed on a runtime.
std::shared_ptr<LocalizationService> loadLocalization(const std::string& contentDir, std::vector<ContentError>& errors);
void installLocalization(Runtime& runtime, std::shared_ptr<LocalizationService> service,
                         const LocalizationOptions& options);

}  // namespace eng
