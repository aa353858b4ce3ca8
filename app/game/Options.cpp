#include "Options.h"

#include <charconv>
#include <cstring>

namespace app {

const char* usage() {
  return "usage: game [--headless] [--scene NAME|NUMBER|PATH] [--seconds N] [--seed N]\n"
         "            [--data-dir DIR] [--content DIR] [--log-level info|warning|error]\n"
         "            [--script FILE]      (the scripted player of headless runs)\n"
         "            [--OPTION VALUE ...]   (options of the game's subsystems)\n";
}

namespace {
bool toDouble(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool toUll(const std::string& s, unsigned long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return false;
    } else if (a == "--seconds") {
      double d;
      if (!value(v)) return false;
      if (!toDouble(v, d) || d < 0) {
        error = "--seconds takes a number of seconds >= 0, not \"" + v + "\"";
        return false;
      }
      o.seconds = d;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!toUll(v, o.seed)) {
        error = "--seed takes a whole number, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--content") {
      if (!value(o.contentDir)) return false;
    } else if (a == "--log-level") {
      if (!value(o.logLevel)) return false;
      if (o.logLevel != "info" && o.logLevel != "warning" && o.logLevel != "error") {
        error = "--log-level takes info, warning or error";
        return false;
      }
    } else if (a.rfind("--", 0) == 0 && a.size() > 2) {
      // Flags of subsystems: "--name value", or "--flag" alone when the next
      // word is another option.
      std::string name = a.substr(2);
      if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) o.extra.emplace_back(name, argv[++i]);
      else o.extra.emplace_back(name, "");
    } else {
      error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace app
