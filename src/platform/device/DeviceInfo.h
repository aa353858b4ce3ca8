#pragma once
// What the game knows about the device it runs on: total memory, graphics
// shader level, screen density, internet reachability and the device's
// language. Read from the system once (SDL when it is linked in,
// /proc/meminfo and the locale environment otherwise) and overridable from
// the command line so every quality tier and language can be tried:
//
//   --device-memory MB    total memory [MB, 1..1048576]
//   --device-dpi DPI      screen density [dots per inch, 1..2000]
//   --device-shader-level N   graphics shader level [10..100], e.g. 45
//   --device-language L   a language name ("Portuguese") or code ("pt", "pt_BR")
//   --offline [true|false]    internet unreachable
//
// Install it as a runtime service; DeviceInfo::of(runtime) reads it (and
// installs one read from the system when there is none).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class Runtime;

// Device languages, as the system reports them.
enum class SystemLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Hindi,
  Unknown
};

// "Portuguese", "SerboCroatian", "ChineseSimplified", "Unknown".
const char* systemLanguageName(SystemLanguage l);
// A name (letter case, spaces and brackets ignored: "Chinese (Simplified)"),
// an ISO 639 code ("pt", "zh-Hans", "zh-TW") or a POSIX locale
// ("pt_BR.UTF-8"); none when not recognised.
std::optional<SystemLanguage> parseSystemLanguage(std::string_view text);

enum class InternetReachability { NotReachable, ViaCarrierData, ViaLocalArea };

struct DeviceInfo {
  int systemMemoryMB = 4096;     // total memory [MB]
  int graphicsShaderLevel = 45;  // 45: the desktop GL 3.3 / GLES 3.1 class
  float screenDpi = 160;         // [dots per inch]
  InternetReachability internetReachability = InternetReachability::ViaLocalArea;
  SystemLanguage systemLanguage = SystemLanguage::Unknown;

  // Read from the system; values it cannot read keep the defaults above.
  static DeviceInfo fromSystem();
  // The runtime's device info; installs one from the system (logged) when
  // none was installed.
  static DeviceInfo& of(Runtime& runtime);

  // Applies the device options among `options` (name without "--", value;
  // others are ignored). Each bad value is appended to `errors` and leaves
  // its field unchanged. False when anything was refused.
  bool applyOptions(const std::vector<std::pair<std::string, std::string>>& options, std::vector<std::string>& errors);
};

// Reads the device from the system, applies the options and installs it on
// the runtime (replacing any installed one). Bad options are logged as errors
// and appended to `errors`.
DeviceInfo& installDeviceInfo(Runtime& runtime, const std::vector<std::pair<std::string, std::string>>& options,
                              std::vector<std::string>& errors);

}  // namespace eng
