#pragma once
// Texts that follow the selected locale. AutoLocalizedText drives a basic UI
// text; AutoLocalizedFontText drives an advanced text and also keeps the
// right script font in its main font's fallback list (Chinese, Japanese,
// Korean, Thai, Arabic) and lays Arabic and Persian out right to left.
//
// The fallback list belongs to the font asset, shared by every text using
// it: the last component to apply the rule decides its script font.
#include <string>

#include "platform/localization/Locale.h"
#include "platform/localization/LocalizedString.h"
#include "platform/scene/SceneComponent.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

namespace game {

class AutoLocalizedText : public eng::SceneComponent {
 public:
  eng::LocalizedStringRef stringReference = std::make_shared<eng::LocalizedString>();  // table and entry to show
  eng::Ref<eng::Text> targetText;  // the text on this object, found on creation

  void awake() override;
  void onEnable() override;
  void onDisable() override;

  void SetEntry(const std::string& entryKey);
  void SetTable(const std::string& tableName);

 private:
  void updateText(const std::string& text);
  int listener_ = 0;
};

class AutoLocalizedFontText : public eng::SceneComponent {
 public:
  eng::LocalizedStringRef stringReference = std::make_shared<eng::LocalizedString>();
  eng::Ref<eng::AdvancedText> targetText;  // the advanced text on this object, found on creation
  eng::FontRef mainFont;                   // the font whose fallback list is managed; the text's font
  eng::FontRef chineseSimplified, chineseTraditional, japanese, korean, thai, arabic;  // may be empty

  void awake() override;
  void onEnable() override;
  void onDisable() override;

  void SetEntry(const std::string& entryKey);
  void SetTable(const std::string& tableName);
  void ApplyFallbackForCurrentLocale();

  // The script font for a locale code (exact, letter case included), or
  // null; "ja" gives `japanese`.
  eng::FontRef scriptFontFor(const std::string& code) const;

 private:
  void updateText(const std::string& text);
  const eng::Locale* selectedLocale() const;
  int listener_ = 0;
};

}  // namespace game
