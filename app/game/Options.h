#pragma once
// Command line of the game binary. Every option is known here, those the
// game's subsystems read included, so that a misspelt one ("--sceen") is a
// usage error and not a silent run of the wrong thing.
#include <optional>
#include <string>
#include <vector>

namespace app {

// Exit codes of the game binary.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // anything else: no window, a screenshot not written
inline constexpr int kExitContent = 2;  // a content file refused ("FILE: JSON_PATH: message")
inline constexpr int kExitUsage = 64;   // the command line: unknown option, missing or bad value

// Longest run asked for with --seconds: a day of game time.
inline constexpr double kMaxRunSeconds = 86400;

struct Options {
  bool headless = false;
  bool help = false;
  std::string scene;           // name, number or path; empty: the first scene
  std::optional<double> seconds;  // stop after this much game time
  unsigned long long seed = 1;
  std::string dataDir;
  std::string contentDir;
  std::string logLevel = "info";
  // Options the game's own subsystems read (--locale, --device-memory, ...),
  // names without "--"; a flag given without a value has an empty one.
  std::vector<std::pair<std::string, std::string>> extra;

  // The value of the last `name` in `extra`, if given.
  const std::string* find(const std::string& name) const;
};

// Parses argv; false with a message naming the option in `error` on an
// unknown option, a missing value or a malformed one.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
const char* usage();

}  // namespace app
