#pragma once
// The locale code the game looks up for each device language: "pt" for
// Portuguese, "zh-hans" for Chinese (Simplified) (found as "zh-Hans", as
// lookups ignore letter case). Languages without a code give "".
#include <string>

#include "platform/device/DeviceInfo.h"

namespace game {

std::string localeCodeForLanguage(eng::SystemLanguage language);

}  // namespace game
