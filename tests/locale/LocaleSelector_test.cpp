// Choosing, switching and storing the display language.
#include <gtest/gtest.h>

#include "LocaleFixture.h"
#include "locale/LocaleCodes.h"
#include "locale/LocaleSelector.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace eng;
using namespace game;

namespace {

// The screen is not built in the constructor: the selector chooses a language in its first frames,
// so each test must set the device, locales and stored code before calling screen().
struct Selector : ::testing::Test, game::test::LocaleFixture {
  LocaleSelector* selector = nullptr;
  Button* english = nullptr;
  Button* system = nullptr;
  Text* message = nullptr;

  Button* button(const char* name) {
    SceneObject* o = create(name);
    // Opaque red to begin with, so white, the highlight alpha or an alpha of 0 can only have been
    // set by the selector.
    o->addComponent<Image>()->color = Color4::red();
    return o->addComponent<Button>();
  }
  // The settings screen, wired as in the scenes; its first frame runs.
  void screen(bool withMessageText = true) {
    english = button("English");
    system = button("System");
    SceneObject* o = create("Settings");
    selector = o->addComponent<LocaleSelector>();
    selector->englishButton = english;
    selector->systemButton = system;
    if (withMessageText) {
      message = create("Message")->addComponent<Text>();
      selector->messageText = message;
    }
  }
  float alpha(Button* b) { return b->imageColor().a; }
};

// About 0.47, the alpha of the chosen button; the other button is expected at 0.
constexpr float kHighlight = 120.0f / 255.0f;

}  // namespace

// The codes need not match a locale's spelling: simplified Chinese gives "zh-hans", while a locale
// may be called "zh-Hans". An unknown language gives an empty code.
TEST(LocaleCodes, DeviceLanguagesMapToTheGamesCodes) {
  EXPECT_EQ(localeCodeForLanguage(SystemLanguage::Portuguese), "pt");
  EXPECT_EQ(localeCodeForLanguage(SystemLanguage::Chinese), "zh-CN");
  EXPECT_EQ(localeCodeForLanguage(SystemLanguage::ChineseSimplified), "zh-hans");
  EXPECT_EQ(localeCodeForLanguage(SystemLanguage::ChineseTraditional), "zh-hant");
  EXPECT_EQ(localeCodeForLanguage(SystemLanguage::SerboCroatian), "hr");
  EXPECT_EQ(localeCodeForLanguage(SystemLanguage::Hindi), "hi");
  EXPECT_EQ(localeCodeForLanguage(SystemLanguage::Unknown), "");
}

// The order of preference is stored code, device language, English, then the first locale. For
// example, a stored "de" is not among en and fr, so a French device decides and "fr" is selected
// and stored.
TEST_F(Selector, FirstStartChoice) {
  const struct {
    const char* name;
    const char* stored;  // null: nothing stored
    SystemLanguage device;
    std::initializer_list<const char*> available;
    const char* expected;  // "none": nothing selected
  } cases[] = {
      {"stored code wins", "pt", SystemLanguage::English, {"en", "pt"}, "pt"},
      {"device language", nullptr, SystemLanguage::Portuguese, {"en", "pt"}, "pt"},
      {"device language, letter case ignored",
       nullptr,
       SystemLanguage::ChineseSimplified,
       {"en", "zh-Hans"},
       "zh-Hans"},
      {"unsupported device language: English", nullptr, SystemLanguage::Korean, {"en", "pt"}, "en"},
      {"stale stored code: device language", "de", SystemLanguage::French, {"en", "fr"}, "fr"},
      {"unknown language, no English: the first locale", nullptr, SystemLanguage::Unknown, {"fr", "pt"}, "fr"},
      {"no locales at all", "pt", SystemLanguage::Portuguese, {}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Everything is rebuilt for each case, since a code stored by one would win in the next. The
    // runtime comes first because the services are then set on the new one.
    runtime_ = std::make_unique<Runtime>(1);
    service = LocalizationService::create();
    prefs = std::make_shared<PrefsStore>(":memory:");
    rt().setService(service);
    rt().setService(prefs);
    language(c.device);
    locales(c.available);
    // Null leaves the key absent, which is what a first start looks like. It must be written
    // before screen() runs the selector.
    if (c.stored) prefs->setString("LocaleCode", c.stored);
    initialize();
    screen();
    simulate(0.2);
    EXPECT_EQ(selected(), c.expected);
    EXPECT_FALSE(selector->changing());
    if (std::string(c.expected) == "none") {
      // With nothing to choose, the preferences stay untouched: the stored "pt" survives, and
      // without one the fallback "nothing" comes back.
      EXPECT_EQ(prefs->getString("LocaleCode", "nothing"), c.stored ? c.stored : "nothing");
    } else {
      EXPECT_EQ(prefs->getString("LocaleCode"), c.expected) << "the choice is stored";
    }
  }
}

// Portuguese is both the device language and the selection, so the system button is the one lit.
// Choosing English must move the highlight and store the new code.
TEST_F(Selector, TheCurrentChoiceIsHighlighted) {
  language(SystemLanguage::Portuguese);
  locales({"en", "pt"});
  initialize();
  screen();
  simulate(0.2);
  EXPECT_EQ(selected(), "pt");
  EXPECT_FLOAT_EQ(alpha(system), kHighlight);
  EXPECT_FLOAT_EQ(alpha(english), 0);
  EXPECT_EQ(system->imageColor().r, 1) << "white";

  selector->SelectEnglish();
  simulate(0.1);
  EXPECT_EQ(selected(), "en");
  EXPECT_EQ(prefs->getString("LocaleCode"), "en");
  EXPECT_FLOAT_EQ(alpha(english), kHighlight);
  EXPECT_FLOAT_EQ(alpha(system), 0);
}

// A whole second passes before the service is initialized. The selector has to keep waiting
// through it and then choose, without giving up or needing a new screen.
TEST_F(Selector, WaitsForTheServiceBeforeChoosing) {
  language(SystemLanguage::Portuguese);
  locales({"en", "pt"});
  screen();
  simulate(1);
  EXPECT_EQ(selected(), "none");
  initialize();
  simulate(0.1);
  EXPECT_EQ(selected(), "pt");
}

// The first message would clear at 3 s. The second is written at 2 s and so clears at 5 s; the
// checks fall at 4.9 s and 5.05 s.
TEST_F(Selector, MessagesClearThreeSecondsAfterTheLastOne) {
  language(SystemLanguage::Portuguese);
  locales({"en", "pt"});
  initialize();
  screen();
  simulate(0.2);
  selector->SelectEnglish();
  EXPECT_EQ(message->text, "Language set to English.");
  simulate(2);
  selector->SelectSystemLanguage();
  EXPECT_EQ(message->text, "Language set to system language: pt");
  simulate(2.9);
  EXPECT_EQ(message->text, "Language set to system language: pt") << "the first clear was cancelled";
  simulate(0.15);
  EXPECT_EQ(message->text, "");
}

// Each call writes its message at once, while the locale itself changes later. A change asked for
// while changing() is true is dropped.
TEST_F(Selector, SameFrameEnglishThenSystemKeepsEnglishAndShowsBothMessages) {
  language(SystemLanguage::Portuguese);
  locales({"en", "pt"});
  initialize();
  screen();
  simulate(0.2);
  ASSERT_EQ(selected(), "pt");
  selector->SelectEnglish();
  selector->SelectSystemLanguage();  // while the English change still waits
  EXPECT_TRUE(selector->changing());
  EXPECT_EQ(message->text, "Language set to system language: pt");
  simulate(0.2);
  EXPECT_EQ(selected(), "en") << "the second change was ignored";
  EXPECT_EQ(prefs->getString("LocaleCode"), "en");
  EXPECT_FALSE(selector->changing());
}

TEST_F(Selector, WithoutAMessageTextMessagesGoToTheLog) {
  // Korean is not among the locales added below, so choosing the system language takes the
  // unsupported path.
  language(SystemLanguage::Korean);
  locales({"en", "pt"});
  initialize();
  screen(false);
  simulate(0.2);
  selector->SelectSystemLanguage();
  EXPECT_TRUE(log().contains("Your system language is not supported.", LogLevel::Info));
  selector->SelectEnglish();
  EXPECT_TRUE(log().contains("Language set to English.", LogLevel::Info));
  // Longer than the 3 s after which messages clear, so a clear scheduled despite the missing text
  // would run here.
  simulate(4);  // no clear is due without a text
}

// The routine is cut off before it finishes, so the busy state has to be reset some other way. If
// it stayed set, all later choices would be dropped like the second one in the same-frame test.
TEST_F(Selector, DeactivatedDuringAChangeItStillAcceptsLaterChanges) {
  language(SystemLanguage::Portuguese);
  locales({"en", "pt"});
  initialize();
  screen();
  simulate(0.2);
  selector->SelectEnglish();
  selector->object().setActive(false);  // the change's routine ends unfinished
  selector->object().setActive(true);
  EXPECT_FALSE(selector->changing());
  step();
  selector->SelectEnglish();
  simulate(0.1);
  EXPECT_EQ(selected(), "en") << "the later change is not ignored";
}

// The requested locale must be set before initialize(). It also replaces the stored "pt", so the
// next start without the option would find "fr".
TEST_F(Selector, TheCommandLineLocaleWinsOverTheStoredOne) {
  language(SystemLanguage::English);
  locales({"en", "pt", "fr"});
  prefs->setString("LocaleCode", "pt");
  service->setRequestedLocale("fr");
  initialize();
  screen();
  simulate(0.2);
  EXPECT_EQ(selected(), "fr");
  EXPECT_EQ(prefs->getString("LocaleCode"), "fr");
}

TEST_F(Selector, WithoutAServiceItLogsAndLeavesTheLanguageAlone) {
  // A null pointer of the service's type takes out the one the fixture's constructor installed.
  rt().setService(std::shared_ptr<LocalizationService>());
  screen();
  simulate(0.1);
  EXPECT_TRUE(log().contains("LocaleSelector on \"Settings\": no localization service; the language stays as it is",
                             LogLevel::Warning));
  selector->SelectEnglish();  // nothing to select
  // No message appears either, because no language was selected.
  EXPECT_EQ(message->text, "");
}

// ---- debug switcher ---------------------------------------------------------

TEST_F(Selector, DebugSwitcherCyclesThroughEveryLocaleWithoutStoringIt) {
  // The index starts at 1, on pt. Three advances give ja at 2, wrap to en at 0 and come back to pt
  // at 1.
  locales({"en", "pt", "ja"});
  initialize();
  step();
  service->selectLocale("pt");
  auto* d = create("Debug")->addComponent<LocaleDebugSwitcher>();
  // Must be ignored; if it counted, the index below would not match the selected locale.
  d->Advance();  // before start-up: nothing
  simulate(0.1);
  ASSERT_TRUE(d->isReady());
  EXPECT_EQ(d->index(), 1);
  for (const char* expected : {"ja", "en", "pt"}) {
    d->Advance();
    EXPECT_EQ(selected(), expected);
    EXPECT_TRUE(log().contains(std::string("Locale changed to: ") + expected, LogLevel::Info));
  }
  EXPECT_FALSE(prefs->hasKey("LocaleCode"));
}

// The index is 2 when removing pt leaves only en and ja. Adding one and taking the remainder by
// the new size would give 3 % 2 = 1, which is ja again; the expected result is a restart at en.
TEST_F(Selector, DebugSwitcherWrapsWhenTheListShrankUnderIt) {
  locales({"en", "pt", "ja"});
  initialize();
  step();
  service->selectLocale("ja");
  auto* d = create("Debug")->addComponent<LocaleDebugSwitcher>();
  simulate(0.1);
  EXPECT_EQ(d->index(), 2);
  service->removeLocale("pt");  // two left; the index is at their end
  d->Advance();
  EXPECT_EQ(selected(), "en");
  service->removeLocale("en");
  service->removeLocale("ja");
  // With an empty list there is no valid index and no size to wrap by, so Advance has to return
  // before using either.
  d->Advance();  // nothing left: nothing happens
  EXPECT_EQ(selected(), "none");
}
