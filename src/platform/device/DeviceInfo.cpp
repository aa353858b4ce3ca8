/*
 * Describes the device by probing the system and then laying command-line options over the result.
 * The probes answer 0, nothing or Unknown when they learn nothing, which lets fromSystem() keep
 * the struct's defaults. installDeviceInfo() probes, applies the options, logs and installs.
 * DeviceInfo::of() probes without options when nothing is installed, so options count only if
 * installDeviceInfo() runs. The environment probe and the language option share one parser.
 */
#include "platform/device/DeviceInfo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/scene/Runtime.h"

#ifdef GAME_HAVE_SDL
#include <SDL_cpuinfo.h>
#endif

namespace eng {

namespace {

// Indexed by SystemLanguage, so the order must follow the enum. Unknown fixes the size: a language
// added to the enum but not here would leave a null entry at the end, which parseSystemLanguage()
// would read as a string.
constexpr std::array<const char*, size_t(SystemLanguage::Unknown) + 1> kNames = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Hindi",      "Unknown"};

struct IsoCode {
  const char* code;
  SystemLanguage language;
};
// ISO 639-1 codes (and the old ones some systems still report).
constexpr IsoCode kIso[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},        {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian},    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},       {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},     {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},       {"hr", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},    {"hi", SystemLanguage::Hindi},
};

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Dropping everything but letters and digits makes spellings comparable: "Chinese (Simplified)"
// and "ChineseSimplified" both become "chinesesimplified".
std::string alnumLower(std::string_view s) {
  std::string r;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c))) r += char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Succeeds only if the whole text is one number in range: "512" passes, "512MB" and "+512" fail. A
// failed parse may still have written to out, so check the result before using it.
bool parseInt(std::string_view s, long long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// from_chars also accepts "inf" and "nan", hence the extra finite check.
bool parseFloat(std::string_view s, float& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Scans key, number and unit triples for MemTotal and turns kB into whole MB: 8000000 kB gives
// 7812. The clamp keeps the value within an int, and 0 means no figure was found.
int memoryFromProc() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long kb = 0;
  std::string unit;
  while (in >> key >> kb >> unit)
    if (key == "MemTotal:") return int(std::clamp(kb / 1024, 1LL, 1LL << 20));
  return 0;
}

// A default route means some network is up; whether it reaches the
// internet is the ad network's business.
std::optional<bool> defaultRouteUp() {
  // Without a readable route table the answer is unknown, not offline, so fromSystem() leaves the
  // reachability default alone.
  std::ifstream in("/proc/net/route");
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string iface, dest;
    if (ls >> iface >> dest && dest == "00000000") return true;
  }
  return false;
}

// The variables are tried in this order and the first recognised language wins. An unrecognised
// value passes the turn on: with LANGUAGE="xx" and LANG="fr_FR" the result is French.
SystemLanguage languageFromEnvironment() {
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string s = v;
    if (auto colon = s.find(':'); colon != std::string::npos) s = s.substr(0, colon);  // LANGUAGE lists several
    if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) continue;
    if (auto l = parseSystemLanguage(s)) return *l;
  }
  return SystemLanguage::Unknown;
}

}  // namespace

const char* systemLanguageName(SystemLanguage l) {
  size_t i = size_t(l);
  return i < kNames.size() ? kNames[i] : "Unknown";
}

// Names are tried before codes. "pt_BR.UTF-8" matches no name, is cut at the dot, splits into "pt"
// and "br", and finds Portuguese in the code table; the region matters for Chinese alone. The text
// "Unknown" is itself a name and yields that value, which is not the same as no result.
std::optional<SystemLanguage> parseSystemLanguage(std::string_view text) {
  std::string key = alnumLower(text);
  if (key.empty()) return std::nullopt;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (alnumLower(kNames[i]) == key) return SystemLanguage(i);
  // A code: language, then script or region ("zh-Hans", "pt_BR.UTF-8").
  std::string s(text.substr(0, text.find_first_of(".@")));
  size_t sep = s.find_first_of("-_");
  std::string lang = lower(s.substr(0, sep));
  // Without a separator, sep + 1 would wrap round to 0 and the language would be taken as its own
  // region.
  std::string rest = sep == std::string::npos ? "" : lower(s.substr(sep + 1));
  if (lang == "zh") {
    if (rest.empty()) return SystemLanguage::Chinese;
    // Scripts match by prefix so that "zh-Hant-TW", whose rest is "hant-tw", still counts as
    // traditional; regions must match exactly.
    if (rest.rfind("hans", 0) == 0 || rest == "cn" || rest == "sg") return SystemLanguage::ChineseSimplified;
    if (rest.rfind("hant", 0) == 0 || rest == "tw" || rest == "hk" || rest == "mo")
      return SystemLanguage::ChineseTraditional;
    return SystemLanguage::Chinese;
  }
  for (const IsoCode& c : kIso)
    if (lang == c.code) return c.language;
  return std::nullopt;
}

DeviceInfo DeviceInfo::fromSystem() {
  DeviceInfo d;
  int mb = 0;
#ifdef GAME_HAVE_SDL
  mb = SDL_GetSystemRAM();
#endif
  if (mb <= 0) mb = memoryFromProc();
  if (mb > 0) d.systemMemoryMB = mb;
  // Any default route is reported as a local-area link; carrier data is not told apart here.
  if (auto up = defaultRouteUp())
    d.internetReachability = *up ? InternetReachability::ViaLocalArea : InternetReachability::NotReachable;
  d.systemLanguage = languageFromEnvironment();
  return d;
}

DeviceInfo& DeviceInfo::of(Runtime& runtime) {
  if (auto* d = runtime.service<DeviceInfo>()) return *d;
  auto d = std::make_shared<DeviceInfo>(fromSystem());
  log::info("Device: {} MB, shader level {}, {} dpi, language {} (read from the system)", d->systemMemoryMB,
            d->graphicsShaderLevel, d->screenDpi, systemLanguageName(d->systemLanguage));
  runtime.setService(d);
  return *d;
}

// Options apply in order, so a repeated one overrides the earlier value, and a bad value does not
// undo the good ones around it. Comparing with the error count on entry keeps older messages from
// making this call fail.
bool DeviceInfo::applyOptions(const std::vector<std::pair<std::string, std::string>>& options,
                              std::vector<std::string>& errors) {
  size_t before = errors.size();
  for (const auto& [name, value] : options) {
    if (name == "device-memory") {
      long long mb = 0;
      // Checked as a long long before narrowing, so a value too large for an int is refused
      // instead of being cut down.
      if (!parseInt(value, mb) || mb < 1 || mb > (1LL << 20))
        errors.push_back("--device-memory takes whole megabytes 1..1048576, not \"" + value + "\"");
      else
        systemMemoryMB = int(mb);
    } else if (name == "device-dpi") {
      float dpi = 0;
      if (!parseFloat(value, dpi) || dpi < 1 || dpi > 2000)
        errors.push_back("--device-dpi takes dots per inch 1..2000, not \"" + value + "\"");
      else
        screenDpi = dpi;
    } else if (name == "device-shader-level") {
      long long level = 0;
      if (!parseInt(value, level) || level < 10 || level > 100)
        errors.push_back("--device-shader-level takes a shader level 10..100 (45 for GLES 3.1), not \"" + value + "\"");
      else
        graphicsShaderLevel = int(level);
    } else if (name == "device-language") {
      auto l = parseSystemLanguage(value);
      if (!l)
        errors.push_back("--device-language takes a language name (Portuguese) or code (pt), not \"" + value + "\"");
      else
        systemLanguage = *l;
    } else if (name == "offline") {
      std::string v = lower(value);
      // An empty value stands for the bare flag and counts as true. An explicit no sets a
      // local-area link even if the probe found no route.
      if (v.empty() || v == "true" || v == "1" || v == "yes")
        internetReachability = InternetReachability::NotReachable;
      else if (v == "false" || v == "0" || v == "no")
        internetReachability = InternetReachability::ViaLocalArea;
      else
        errors.push_back("--offline takes nothing, true or false, not \"" + value + "\"");
    }
  }
  return errors.size() == before;
}

DeviceInfo& installDeviceInfo(Runtime& runtime, const std::vector<std::pair<std::string, std::string>>& options,
                              std::vector<std::string>& errors) {
  auto d = std::make_shared<DeviceInfo>(DeviceInfo::fromSystem());
  // Collected apart from errors so that messages the caller already had are not logged again. The
  // device is installed even when options were refused.
  std::vector<std::string> found;
  d->applyOptions(options, found);
  for (auto& e : found) log::error(e);
  errors.insert(errors.end(), found.begin(), found.end());
  log::info("Device: {} MB, shader level {}, {} dpi, language {}, {}", d->systemMemoryMB, d->graphicsShaderLevel,
            d->screenDpi, systemLanguageName(d->systemLanguage),
            d->internetReachability == InternetReachability::NotReachable ? "offline" : "online");
  runtime.setService(d);
  return *d;
}

}  // namespace eng
