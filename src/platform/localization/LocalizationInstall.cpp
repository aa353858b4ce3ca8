/*
 * Loads the string tables, gives the service its two locale choices and queues its initialisation.
 * The one-call form runs both steps and also logs the content problems. The choices are set before
 * initialize(), because the completion it queues is what reads them.
 */
#include "platform/localization/LocalizationInstall.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Runtime.h"

namespace eng {

std::shared_ptr<LocalizationService> installLocalization(Runtime& runtime, const std::string& contentDir,
                                                         const LocalizationOptions& options,
                                                         std::vector<ContentError>& errors) {
  std::vector<ContentError> found;
  auto service = loadLocalization(contentDir, found);
  // Problems are gathered in a local list first, so errors the caller already had in `errors` are
  // not logged a second time.
  for (auto& e : found) log::error(e.text());
  errors.insert(errors.end(), found.begin(), found.end());
  installLocalization(runtime, service, options);
  return service;
}

std::shared_ptr<LocalizationService> loadLocalization(const std::string& contentDir, std::vector<ContentError>& errors) {
  auto service = LocalizationService::create();
  service->loadFolder((std::filesystem::path(contentDir) / "locales").string(), errors);
  return service;
}

void installLocalization(Runtime& runtime, std::shared_ptr<LocalizationService> service,
                         const LocalizationOptions& options) {
  service->setRequestedLocale(options.requestedLocale);
  service->setStartupLocale(options.startupLocale);
  runtime.setService(service);
  // The queued completion holds the service only weakly, so it does nothing unless some owner
  // still keeps the service alive at the drain.
  service->initialize(runtime.mainThread());
}

}  // namespace eng
