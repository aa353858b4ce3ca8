/*
 * Gives the fuzz targets the loaded shipped content, a scratch folder for this process and a way
 * to write files there. Each of the shared values is a function-local static, built on the first
 * call and then reused for later inputs. Loading the content asks for its folder first, and a
 * refused file ends the process with the errors printed.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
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
    // An empty variable counts as unset, and the path compiled in is used. The choice is made
    // once, so changing the variable after the first call has no effect.
    const char* d = std::getenv("GAME_CONTENT_DIR");
    return std::string(d && *d ? d : GAME_TEST_CONTENT_DIR);
  }();
  return dir;
}

namespace {
[[noreturn]] void shippedContentRefused(const std::vector<eng::ContentError>& errors) {
  for (auto& e : errors) std::fprintf(stderr, "%s\n", e.text().c_str());
  std::fprintf(stderr,
               "the shipped content must load here, or the fuzzers start from refused files "
               "(is a library that registers components left out of this binary?)\n");
  std::abort();
}
}  // namespace

eng::Content& shippedContent() {
  static std::shared_ptr<eng::Content> content = [] {
    std::vector<eng::ContentError> errors;
    auto c = eng::Content::open(shippedContentDir(), errors);
    if (!c) shippedContentRefused(errors);
    // Opening the index is not enough: each scene and prefab is asked for too, so a refused one
    // shows up before fuzzing starts.
    for (int i = 0; i < c->sceneCount(); ++i)
      if (!c->scene(i, errors)) shippedContentRefused(errors);
    for (auto& name : c->prefabNames())
      if (!c->prefab(name, errors)) shippedContentRefused(errors);
    return c;
  }();
  return *content;
}

const std::string& scratchDir() {
  static const std::string dir = [] {
    fs::path p = fs::temp_directory_path() / ("game-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    // Runs on every exit but a crash, whose input is kept elsewhere anyway.
    std::atexit([] {
      // An atexit handler cannot capture, so the path is built again. It must match the one above.
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("game-fuzz-" + std::to_string(::getpid())), ec);
    });
    return p.string();
  }();
  return dir;
}

void writeFile(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
}

}  // namespace fuzz
