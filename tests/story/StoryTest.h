#pragma once
// Helpers shared by the story tests.
#include <string_view>

#include "platform/core/Log.h"

namespace eng::test {

// A line of the log holds `part` somewhere.
inline bool logHas(const LogCapture& log, std::string_view part) {
  for (auto& l : log.lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace eng::test
