#pragma once
// Writes a localized string to the log whenever it is delivered: when the
// component is enabled and on every change of the selected locale. A tool
// for headless runs that show which language the texts are in.
#include <string>

#include "platform/localization/LocalizedString.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class LocalizedDebugLog : public SceneComponent {
 public:
  LocalizedStringRef stringReference = std::make_shared<LocalizedString>();  // ["Table", "entry"]
  std::string prefix;  // written before the text ("Play button: ")

  void onEnable() override;
  void onDisable() override;

 private:
  int listener_ = 0;
};

}  // namespace eng
