#include "platform/localization/LocalizationInstall.h"

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Runtime.h"

namespace eng {

std::shared_ptr<LocalizationService> installLocalization(Runtime& runtime, const std::string& contentDir,
                                                         const LocalizationOptions& options,
                                                         std::vector<ContentError>& errors) {
  auto service = LocalizationService::create();
  std::vector<ContentError> found;
  service->loadFolder((std::filesystem::path(contentDir) / "locales").string(), found);
  for (auto& e : found) log::error(e.text());
  errors.insert(errors.end(), found.begin(), found.end());
  service->setRequestedLocale(options.requestedLocale);
  service->setStartupLocale(options.startupLocale);
  runtime.setService(service);
  service->initialize(runtime.mainThread());
  return service;
}

}  // namespace eng
