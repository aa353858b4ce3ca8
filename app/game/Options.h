#pragma once
// Command line of the game binary.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  bool help = false;
  std::string scene;           // name, number or path; empty: the first scene
  std::optional<double> seconds;  // stop after this much game time
  unsigned long long seed = 1;
  std::string dataDir;
  std::string contentDir;
  std::string logLevel = "info";
  // Anything the game's own subsystems read (--locale, --device-memory, ...).
  std::vector<std::pair<std::string, std::string>> extra;
};

// Parses argv; false with a message in `error` on bad input.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
const char* usage();

}  // namespace app
