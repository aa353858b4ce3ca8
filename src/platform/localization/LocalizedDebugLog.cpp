/*
 * Logs the prefix and the translated text of one localized string. Enabling binds the string to
 * the service and adds a listener; disabling removes only that listener and leaves the string
 * bound.
 */
#include "platform/localization/LocalizedDebugLog.h"

#include "platform/core/Log.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(LocalizedDebugLog) {
  t.field("stringReference", &LocalizedDebugLog::stringReference, "[\"Table\", \"entry\"] to log")
      .field("prefix", &LocalizedDebugLog::prefix, "written before the text");
}

void LocalizedDebugLog::onEnable() {
  if (!stringReference) stringReference = std::make_shared<LocalizedString>();
  stringReference->bind(runtime().service<LocalizationService>());
  listener_ = stringReference->addStringChangedListener([this](const std::string& text) { log::info(prefix + text); });
  // Adding a listener delivers nothing, so this call logs the current text.
  stringReference->refresh();
}

void LocalizedDebugLog::onDisable() {
  if (stringReference) stringReference->removeStringChangedListener(listener_);
  listener_ = 0;
}

}  // namespace eng
