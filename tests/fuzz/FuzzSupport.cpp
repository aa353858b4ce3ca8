#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/Content.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {
// Content errors are the expected answer to nearly every input; printing
// them would only slow the fuzzer down.
struct QuietLog {
  QuietLog() { eng::log::setMinimumLevel(eng::LogLevel::Error); }
} quiet;
}  // namespace

const std::string& shippedContentDir() {
  static const std::string dir = [] {
    const char* d = std::getenv("GAME_CONTENT_DIR");
    return std::string(d && *d ? d : GAME_TEST_CONTENT_DIR);
  }();
  return dir;
}

eng::Content& shippedContent() {
  static std::shared_ptr<eng::Content> content = [] {
    std::vector<eng::ContentError> errors;
    auto c = eng::Content::open(shippedContentDir(), errors);
    if (!c) std::abort();  // the shipped content must open
    return c;
  }();
  return *content;
}

const std::string& scratchDir() {
  static const std::string dir = [] {
    fs::path p = fs::temp_directory_path() / ("game-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

void writeFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
}

}  // namespace fuzz
