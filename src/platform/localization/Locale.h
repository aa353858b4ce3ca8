#pragma once
// A display language of the localization service: its code ("en", "pt",
// "zh-Hans"), the name shown to players and its writing direction.
#include <string>
#include <string_view>

namespace eng {

struct Locale {
  std::string code;          // as written in content; lookups ignore letter case
  std::string name;          // in the language itself ("Português")
  bool rightToLeft = false;  // Arabic, Persian, Hebrew, ...

  bool operator==(const Locale& o) const { return code == o.code; }
};

// ASCII-only comparison: locale codes are ASCII by construction.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace eng
