#pragma once
// The content folder the benchmarks load: GAME_CONTENT_DIR, or the
// content folder above the binary (build/bin/..).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

inline std::string contentDir() {
  if (const char* env = std::getenv("GAME_CONTENT_DIR"); env && *env) return env;
  std::error_code ec;
  for (auto p = std::filesystem::canonical("/proc/self/exe", ec).parent_path(); !ec && p != p.root_path();
       p = p.parent_path())
    if (std::filesystem::exists(p / "content" / "scenes.json", ec)) return (p / "content").string();
  return "content";
}

}  // namespace bench
