// A string table, and the same bytes as the index of the shipped tables.
#include <filesystem>
#include <vector>

#include "FuzzSupport.h"
#include "platform/localization/LocalizationService.h"

namespace fs = std::filesystem;

// Both passes keep one rule: success comes with no errors and failure with at least one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<eng::ContentError> errors;
  auto table = eng::LocalizationService::create();
  bool ok = table->addLocaleJson(fuzz::text(data, size), "fuzz.json", errors);
  if (ok != errors.empty()) __builtin_trap();

  // The shipped tables are copied once per process, so between inputs only the index changes.
  static const std::string folder = [] {
    std::string f = fuzz::scratchDir() + "/locales";
    fs::create_directories(f);
    for (auto& e : fs::directory_iterator(fuzz::shippedContentDir() + "/locales"))
      fs::copy_file(e.path(), f + "/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
    return f;
  }();
  fuzz::writeFile(folder + "/locales.json", fuzz::text(data, size));
  // Without this, errors left by the first pass would make a successful folder load trap.
  errors.clear();
  ok = eng::LocalizationService::create()->loadFolder(folder, errors);
  if (ok != errors.empty()) __builtin_trap();
  return 0;
}
