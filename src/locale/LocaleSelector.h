#pragma once
// The settings screen's language choice. On its first frame it waits for
// the localization service, then restores the stored choice (PrefsStore
// "LocaleCode") or picks the device's language, else English, else the first
// locale. Its two buttons switch between English and the device language;
// the highlighted button shows the current choice.
//
// LocaleDebugSwitcher, a development aid, cycles through every locale.
#include <optional>
#include <string>

#include "platform/localization/Locale.h"
#include "platform/scene/SceneComponent.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace eng {
class LocalizationService;
}

namespace game {

class LocaleSelector : public eng::SceneComponent {
 public:
  static constexpr const char* LocalePrefKey = "LocaleCode";

  eng::Ref<eng::Button> englishButton;  // the "English" choice; may be empty
  eng::Ref<eng::Button> systemButton;   // the device-language choice; may be empty
  eng::Ref<eng::Text> messageText;      // status line; without it messages go to the log
  std::string englishLocaleCode = "en";

  void start() override;
  void onDisable() override;

  void SelectEnglish();
  void SelectSystemLanguage();
  void ClearMessage();

  eng::Routine StartUp();
  eng::Routine SetLocale(std::optional<eng::Locale> locale);

  // For the settings screen and tests.
  bool changing() const { return active; }
  const std::optional<eng::Locale>& englishChoice() const { return englishLocale; }
  const std::optional<eng::Locale>& systemChoice() const { return systemLocale; }

 private:
  eng::LocalizationService* service() const;
  std::optional<eng::Locale> find(const std::string& code) const;
  // `key` of the UI table, `english` when no table has it; `suffix` is
  // appended as is; `inLocale`: the locale code to speak (empty: the
  // selected one). Without messageText the English goes to the log.
  void showMessage(const char* key, const std::string& english, const std::string& suffix,
                   const std::string& inLocale);
  void highlight(const eng::Ref<eng::Button>& button, bool chosen);

  bool active = false;                       // a locale change is in progress
  std::optional<eng::Locale> systemLocale;   // the device language's locale, or none
  std::optional<eng::Locale> englishLocale;  // English, or the first locale, or none
};

class LocaleDebugSwitcher : public eng::SceneComponent {
 public:
  std::string switchKey = "B";  // the key that advances (see Advance)

  void start() override;
  // What a press of switchKey does: the next available locale (the first
  // after the last) becomes selected. The choice is not stored. Until the
  // input layer reports keys by name, the desktop's debug keys call this.
  void Advance();
  eng::Routine StartUp();

  int index() const { return currentIndex; }
  bool isReady() const { return ready; }

 private:
  int currentIndex = 0;  // position of the current locale in the available list
  bool ready = false;    // start-up finished
};

}  // namespace game
