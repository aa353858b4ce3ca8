/*
 * Turns the command line into an Options value, or into one message that names the option at
 * fault. parseOptions walks the words in order, looks each name up in two tables and learns there
 * whether it takes a value. It converts the runner's own options on the spot and appends the rest
 * as name and text to Options::extra, where find reads them back later. A false return leaves the
 * Options half filled, so the caller must not go on with it.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace app {

// Written by hand beside the two option tables below, so a new option has to be added in both
// places. main prints it to stdout for --help and to stderr after a usage error.
const char* usage() {
  return "usage: game [--headless] [--scene NAME|NUMBER|PATH] [--seconds N] [--seed N]\n"
         "            [--data-dir DIR] [--content DIR] [--log-level info|warning|error]\n"
         "            [--script FILE]                 a scripted player (in a window: over the real controls)\n"
         "            [--camera-trace FILE]           each frame's camera, one line a frame\n"
         "            [--locale CODE]                 start in this language (en, pt, ...)\n"
         "            [--device-memory MB] [--device-dpi DPI] [--device-shader-level N]\n"
         "            [--device-language NAME] [--offline [true|false]]\n"
         "            [--screenshot FILE.png [--after SECONDS]] [--fullscreen]\n"
         "            [--window WIDTHxHEIGHT] [--vsync 0|1] [--touch]  on-screen touch controls\n"
         "            [--ads fill=0.8,delay=1.5,...]  the simulated ad network\n"
         "exit codes: 0 success, 1 failure, 2 content errors, 64 a bad command line\n";
}

// Scans to the end so that a repeated option's last value wins: "--locale en --locale pt" yields
// "pt". The pointer goes into `extra`, so adding an option afterwards can invalidate it; null
// means the option was not given.
const std::string* Options::find(const std::string& name) const {
  const std::string* found = nullptr;
  for (auto& [n, v] : extra)
    if (n == name) found = &v;
  return found;
}

namespace {

enum class Arg { None, Required, Optional };
struct OptionInfo {
  std::string_view name;
  Arg arg;
};

// The options of the runner itself (parsed below) and of the subsystems
// (kept in Options::extra for them to read and check).
constexpr OptionInfo kRunnerOptions[] = {
    {"headless", Arg::None}, {"help", Arg::None},     {"scene", Arg::Required},   {"seconds", Arg::Required},
    {"seed", Arg::Required}, {"data-dir", Arg::Required}, {"content", Arg::Required}, {"log-level", Arg::Required},
};
// A name listed in either table without a branch of its own in parseOptions lands in
// Options::extra, so a new runner option needs both a table entry and a branch.
constexpr OptionInfo kSubsystemOptions[] = {
    {"script", Arg::Required},          {"locale", Arg::Required},          {"device-memory", Arg::Required},
    {"device-dpi", Arg::Required},      {"device-shader-level", Arg::Required},
    {"device-language", Arg::Required}, {"offline", Arg::Optional},         {"screenshot", Arg::Required},
    {"after", Arg::Required},           {"fullscreen", Arg::None},          {"window", Arg::Required},
    {"vsync", Arg::Required},           {"ads", Arg::Required},             {"touch", Arg::None},
    {"camera-trace", Arg::Required},
};

const OptionInfo* findOption(std::string_view name) {
  for (auto& o : kRunnerOptions)
    if (o.name == name) return &o;
  for (auto& o : kSubsystemOptions)
    if (o.name == name) return &o;
  return nullptr;
}

// Levenshtein distance kept in a single row: before row[j] is overwritten, `up` saves it to serve
// as the diagonal of the next column.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

std::string unknownOption(std::string_view name) {
  std::string msg = "unknown option --" + std::string(name);
  std::string_view best;
  // Only a strictly smaller distance replaces the best, so the table order settles ties: "sceen"
  // is 2 edits from both "scene" and "seed", and "scene" is listed first.
  size_t bestDistance = 3;  // suggest only near misses
  auto consider = [&](std::string_view n) {
    size_t d = editDistance(name, n);
    if (d < bestDistance) {
      bestDistance = d;
      best = n;
    }
  };
  for (auto& o : kRunnerOptions) consider(o.name);
  for (auto& o : kSubsystemOptions) consider(o.name);
  if (!best.empty()) msg += " (did you mean --" + std::string(best) + "?)";
  return msg;
}

// The whole text must be consumed, so "10s" fails, and so does an empty string. from_chars also
// reads "inf" and "nan", which the isfinite test turns away.
bool toDouble(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}
// Parsing into an unsigned type refuses a minus sign, and a number past 64 bits comes back as a
// range error instead of wrapping.
bool toUll(const std::string& s, unsigned long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool isOptionWord(const char* w) { return std::strncmp(w, "--", 2) == 0; }

}  // namespace

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h") a = "--help";
    // The length test also catches a bare "--", which has the prefix but no name.
    if (a.size() <= 2 || !isOptionWord(a.c_str())) {
      error = a.rfind("-", 0) == 0 ? "unknown option " + a : "unexpected argument \"" + a + "\"";
      return false;
    }
    std::string name = a.substr(2), v;
    // "--name=value" reads as "--name value".
    bool inlineValue = false;
    // Splits at the first '=' only, so "--ads=fill=0.8" gives the name "ads" and the value
    // "fill=0.8". The value is copied out before the name is cut short.
    if (auto eq = name.find('='); eq != std::string::npos) {
      v = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    const OptionInfo* info = findOption(name);
    if (!info) {
      error = unknownOption(name);
      return false;
    }
    a = "--" + name;
    switch (info->arg) {
      case Arg::None:
        if (inlineValue) {
          error = a + " takes no value";
          return false;
        }
        break;
      case Arg::Required:
        if (!inlineValue) {
          // A following word that starts with "--" is taken as the next option, so "--seed
          // --headless" reports a missing value. A single dash passes: "--seconds -5" reaches the
          // range check.
          if (i + 1 >= argc || isOptionWord(argv[i + 1])) {
            error = a + " needs a value";
            return false;
          }
          v = argv[++i];
        }
        if (v.empty()) {
          error = a + " needs a value";
          return false;
        }
        break;
      case Arg::Optional:
        // An optional value takes the next word unless it starts with "--"; with nothing to take,
        // `v` stays empty.
        if (!inlineValue && i + 1 < argc && !isOptionWord(argv[i + 1])) v = argv[++i];
        break;
    }
    if (name == "headless") {
      o.headless = true;
    } else if (name == "help") {
      o.help = true;
    } else if (name == "scene") {
      o.scene = v;
    } else if (name == "seconds") {
      double d = 0;
      if (!toDouble(v, d) || d < 0 || d > kMaxRunSeconds) {
        error = "--seconds takes a number of seconds 0..86400, not \"" + v + "\"";
        return false;
      }
      o.seconds = d;
    } else if (name == "seed") {
      if (!toUll(v, o.seed)) {
        error = "--seed takes a whole number 0..18446744073709551615, not \"" + v + "\"";
        return false;
      }
    } else if (name == "data-dir") {
      o.dataDir = v;
    } else if (name == "content") {
      o.contentDir = v;
    } else if (name == "log-level") {
      if (v != "info" && v != "warning" && v != "error") {
        error = "--log-level takes info, warning or error, not \"" + v + "\"";
        return false;
      }
      o.logLevel = v;
    } else {
      o.extra.emplace_back(name, v);
    }
  }
  return true;
}

}  // namespace app
