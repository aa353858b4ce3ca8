// Builds without libFuzzer: every file under the folders given (the shipped
// content and the regression cases) goes once through the named target.
//   fuzz_replay TARGET FOLDER...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"

namespace fs = std::filesystem;

// Each target's entry point, renamed when built into this binary.
extern "C" {
// The names need C linkage to match the renamed entry points, and the signature must stay that of
// LLVMFuzzerTestOneInput, or the call through the pointer in the table below would be wrong.
int fuzzOne_scene(const uint8_t*, size_t);
int fuzzOne_prefab(const uint8_t*, size_t);
int fuzzOne_scene_list(const uint8_t*, size_t);
int fuzzOne_locale(const uint8_t*, size_t);
int fuzzOne_script(const uint8_t*, size_t);
}

int main(int argc, char** argv) {
  struct Target {
    const char* name;
    int (*one)(const uint8_t*, size_t);
  };
  static const Target targets[] = {{"scene", fuzzOne_scene},
                                   {"prefab", fuzzOne_prefab},
                                   {"scene_list", fuzzOne_scene_list},
                                   {"locale", fuzzOne_locale},
                                   {"script", fuzzOne_script}};
  int (*one)(const uint8_t*, size_t) = nullptr;
  // A missing or unknown target name leaves the pointer null and leads to the usage text. Checking
  // argc first matters, as argv[1] is null when no argument is given and cannot make a string.
  for (auto& t : targets)
    if (argc > 1 && std::string(argv[1]) == t.name) one = t.one;
  if (!one) {
    std::fprintf(stderr, "usage: %s scene|prefab|scene_list|locale|script FOLDER...\n", argv[0]);
    return 1;
  }
  size_t runs = 0;
  for (int i = 2; i < argc; ++i) {
    std::error_code ec;
    if (!fs::is_directory(argv[i], ec)) {
      std::fprintf(stderr, "%s: not a folder\n", argv[i]);
      return 1;
    }
    for (auto it = fs::recursive_directory_iterator(argv[i], ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      std::ifstream in(it->path(), std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration. Binary mode hands the target the file's exact bytes.
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The result is not read, because a target reports a broken rule by trapping, which ends the
      // replay at that input.
      one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++runs;
    }
  }
  std::printf("%zu inputs replayed\n", runs);
  // Zero inputs count as failure, so an empty folder cannot pass for a good run.
  return runs > 0 ? 0 : 1;
}
