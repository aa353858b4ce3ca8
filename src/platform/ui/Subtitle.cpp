/*
 * Supplies a subtitle's speaker name from a localized entry, bound to the runtime's
 * LocalizationService on enable, and its line from the text component beside it.
 */
#include "platform/ui/Subtitle.h"

#include "platform/localization/LocalizationService.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Text.h"

namespace eng {

ENG_COMPONENT(Subtitle) { t.field("speaker", &Subtitle::speaker, "[\"Table\", \"entry\"] of the speaker's name"); }

void Subtitle::onEnable() {
  if (speaker) speaker->bind(runtime().service<LocalizationService>());
}

std::string Subtitle::speakerName() const {
  if (!speaker || speaker->isEmpty()) return {};
  return speaker->currentText();
}

std::string Subtitle::line() const {
  // AdvancedText wins when the object carries both kinds.
  if (auto* t = object().getComponent<AdvancedText>()) return t->text;
  if (auto* t = object().getComponent<Text>()) return t->text;
  return {};
}

}  // namespace eng
