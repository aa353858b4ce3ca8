// Texts that follow the selected locale, their script fallback fonts and
// right-to-left layout, and the game binary's --locale option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LocaleFixture.h"
#include "locale/AutoLocalizedText.h"
#include "locale/LocaleOptions.h"
#include "platform/localization/LocalizedDebugLog.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

using namespace eng;
using namespace game;

namespace {

// Fonts are looked up by name and shared beyond one fixture, so they are reset before and after
// each test. Otherwise a fallback added by one test would show up in the next.
struct Texts : ::testing::Test, game::test::LocaleFixture {
  Texts() { fonts::resetAll(); }
  ~Texts() override { fonts::resetAll(); }

  // The object stays inactive while it is put together, so the text component and the string
  // reference are in place when the localized text is first enabled.
  AutoLocalizedText* basic(const char* table = "UI", const char* entry = "hello") {
    SceneObject* o = create("Label");
    o->setActive(false);
    o->addComponent<Text>();
    auto* a = o->addComponent<AutoLocalizedText>();
    a->stringReference = std::make_shared<LocalizedString>(table, entry);
    o->setActive(true);
    return a;
  }
  // An advanced text on font "Main" with every script font set.
  AutoLocalizedFontText* advanced(const char* name = "Title") {
    SceneObject* o = create(name);
    o->setActive(false);
    // Every text made here uses the same "Main" font, so they all act on one fallback list.
    o->addComponent<AdvancedText>()->font = fonts::get("Main");
    auto* a = o->addComponent<AutoLocalizedFontText>();
    a->stringReference = std::make_shared<LocalizedString>("UI", "hello");
    a->chineseSimplified = fonts::get("Noto Sans SC");
    a->chineseTraditional = fonts::get("Noto Sans TC");
    a->japanese = fonts::get("Noto Sans JP");
    a->korean = fonts::get("Noto Sans KR");
    a->thai = fonts::get("Noto Sans Thai");
    a->arabic = fonts::get("Noto Naskh Arabic");
    o->setActive(true);
    return a;
  }
  std::vector<std::string> fallbackNames() {
    std::vector<std::string> r;
    // A null entry is turned into a readable name, so a comparison fails with a clear message and
    // does not crash.
    for (auto& f : fonts::get("Main")->fallbackFonts()) r.push_back(f ? f->name() : "<null>");
    return r;
  }
  std::string text(SceneComponent* c) { return c->object().getComponent<Text>()->text; }
  AdvancedText* adv(SceneComponent* c) { return c->object().getComponent<AdvancedText>(); }
};

// Counts lines that contain the part, not occurrences within a line. The tests use it to check
// that a warning came once or not at all.
int mentions(const LogCapture& log, const std::string& part) {
  int n = 0;
  for (auto& l : log.lines()) n += l.text.find(part) != std::string::npos;
  return n;
}

}  // namespace

TEST_F(Texts, ABasicTextShowsTheTranslationAndFollowsEveryLocaleChange) {
  locales({"en", "pt"});
  auto* a = basic();
  EXPECT_EQ(text(a), "hello") << "the key until a locale is selected";
  initialize();
  step();
  service->selectLocale("en");
  EXPECT_EQ(text(a), "en hello");
  service->selectLocale("pt");
  EXPECT_EQ(text(a), "pt hello") << "at the moment the locale changes";

  a->setEnabled(false);
  service->selectLocale("en");
  EXPECT_EQ(text(a), "pt hello") << "a disabled text no longer follows";
  // The switch to English happened while the text was not listening, so enabling has to read the
  // string again and not just wait for the next change.
  a->setEnabled(true);
  EXPECT_EQ(text(a), "en hello") << "and catches up when enabled";
}

// The missing key itself is shown, so a gap in the tables is visible on screen.
TEST_F(Texts, AMissingTableOrEntryShowsTheKeyAndWarnsOnce) {
  locales({"en"});
  initialize();
  step();
  service->selectLocale("en");
  auto* missingEntry = basic("UI", "menu.nothing");
  auto* missingTable = basic("Nowhere", "menu.play");
  EXPECT_EQ(text(missingEntry), "menu.nothing");
  EXPECT_EQ(text(missingTable), "menu.play");
  // Setting the same entry again, clearing the locale and selecting it again all give chances to
  // repeat the lookup. Each warning must still be logged just once.
  missingEntry->SetEntry("menu.nothing");
  service->clearSelectedLocale();
  service->selectLocale("en");
  EXPECT_EQ(mentions(log(), "no entry \"menu.nothing\" in table \"UI\" of locale \"en\""), 1);
  EXPECT_EQ(mentions(log(), "no table \"Nowhere\" in locale \"en\""), 1);
}

TEST_F(Texts, SetTableThenSetEntryRefreshesTwiceAndEndsOnTheNewEntry) {
  locales({"en"});
  // Adds "en" a second time. The expected strings come from this definition, so it takes the place
  // of the one from locales().
  service->addLocale({"en", "English"}, {{"UI", {{"hello", "hi"}, {"bye", "ui bye"}}},
                                         {"Other", {{"hello", "other hi"}, {"bye", "other bye"}}}});
  initialize();
  step();
  service->selectLocale("en");
  auto* a = basic();
  std::vector<std::string> delivered;
  // Added after the text was first filled, so the list holds only what the two setters deliver.
  a->stringReference->addStringChangedListener([&](const std::string& t) { delivered.push_back(t); });
  // This refresh still uses the old entry and so delivers "other hi"; the next call then delivers
  // "other bye". Listeners must expect the in-between string.
  a->SetTable("Other");
  a->SetEntry("bye");
  EXPECT_EQ(delivered, (std::vector<std::string>{"other hi", "other bye"}));
  EXPECT_EQ(text(a), "other bye");
}

TEST_F(Texts, SetEntryWithoutAStringReferenceMakesOne) {
  locales({"en"});
  initialize();
  step();
  service->selectLocale("en");
  SceneObject* o = create("Label");
  o->setActive(false);
  o->addComponent<Text>();
  auto* a = o->addComponent<AutoLocalizedText>();
  a->stringReference = nullptr;
  a->SetEntry("hello");  // inactive: made, pointed, nothing delivered yet
  // Has to reuse the reference made by SetEntry. A new one would lose the entry, and the text
  // would not become "en hello" on activation.
  a->SetTable("UI");
  ASSERT_TRUE(a->stringReference);
  o->setActive(true);
  EXPECT_EQ(text(a), "en hello");
}

// Each row gives a locale code with the fallback fonts, the direction and the change notice
// expected for it. The font and the direction are separate decisions: "fa" runs right to left but
// gets no fallback, while "ar" gets both.
TEST_F(Texts, FallbackFontAndRightToLeftPerLocale) {
  const struct {
    const char* code;
    std::vector<std::string> fallback;
    bool rightToLeft;
    bool notified;
  } cases[] = {
      {"ja", {"Noto Sans JP"}, false, true},
      {"ko", {"Noto Sans KR"}, false, true},
      {"zh-Hans", {"Noto Sans SC"}, false, true},
      {"zh-CN", {"Noto Sans SC"}, false, true},
      {"zh", {"Noto Sans SC"}, false, true},
      {"zh-Hant", {"Noto Sans TC"}, false, true},
      {"zh-TW", {"Noto Sans TC"}, false, true},
      {"zh-hans", {}, false, true},  // codes compare exactly
      {"th", {"Noto Sans Thai"}, false, true},
      {"ar", {"Noto Naskh Arabic"}, true, true},
      {"fa", {}, true, true},
      {"en", {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A new runtime and reset fonts for each row, so neither the selected locale nor the fallback
    // list carries over.
    runtime_ = std::make_unique<Runtime>(1);
    service = LocalizationService::create();
    rt().setService(service);
    fonts::resetAll();
    // Added without the right-to-left flag that locales() passes for ar and fa, so the direction
    // expected here has to follow from the code alone.
    service->addLocale({c.code, c.code}, {{"UI", {{"hello", std::string(c.code) + " hello"}}}});
    // Puts a Korean font in place first, so every row also checks the removal: "ja" must end with
    // the Japanese font alone, and "ko" with the Korean one just once.
    fonts::get("Main")->appendFallback(fonts::get("Noto Sans KR"));  // left by an earlier screen
    initialize();
    step();
    service->selectLocale(c.code);
    // Read after the fallback was appended and just before the text is made, so a higher version
    // can only come from the new text.
    uint64_t before = fonts::get("Main")->propertiesVersion();
    auto* a = advanced();
    EXPECT_EQ(fallbackNames(), c.fallback);
    EXPECT_EQ(adv(a)->isRightToLeftText, c.rightToLeft);
    EXPECT_EQ(adv(a)->text, std::string(c.code) + " hello");
    EXPECT_EQ(fonts::get("Main")->propertiesVersion() > before, c.notified);
  }
}

TEST_F(Texts, WithNoLocaleSelectedScriptFontsAreRemovedAndTextIsLeftToRight) {
  locales({"ar"});
  initialize();
  step();
  service->selectLocale("ar");
  auto* a = advanced();
  ASSERT_TRUE(adv(a)->isRightToLeftText);
  ASSERT_EQ(fallbackNames(), std::vector<std::string>{"Noto Naskh Arabic"});
  // Read after the text has done its own update for Arabic, so the later comparison covers the
  // clearing alone.
  uint64_t before = fonts::get("Main")->propertiesVersion();
  service->clearSelectedLocale();
  EXPECT_TRUE(fallbackNames().empty());
  EXPECT_FALSE(adv(a)->isRightToLeftText);
  EXPECT_EQ(adv(a)->text, "hello");
  EXPECT_EQ(fonts::get("Main")->propertiesVersion(), before) << "no notice without a locale";
}

TEST_F(Texts, SwitchingFromJapaneseToKoreanLeavesExactlyOneScriptFont) {
  locales({"ja", "ko"});
  initialize();
  step();
  service->selectLocale("ja");
  advanced("Title");
  // Both texts react to the same change on the shared list. Each must remove the script fonts
  // before adding its own, or the list would hold a font twice or keep the Japanese one after the
  // switch.
  advanced("Subtitle");  // a second text on the same font
  EXPECT_EQ(fallbackNames(), std::vector<std::string>{"Noto Sans JP"});
  service->selectLocale("ko");
  EXPECT_EQ(fallbackNames(), std::vector<std::string>{"Noto Sans KR"});
}

TEST_F(Texts, UnsetScriptFontsAreNeverAddedOrLookedFor) {
  locales({"ja"});
  initialize();
  step();
  service->selectLocale("ja");
  SceneObject* o = create("Title");
  o->setActive(false);
  o->addComponent<AdvancedText>()->font = fonts::get("Main");
  auto* a = o->addComponent<AutoLocalizedFontText>();  // no script fonts set
  a->stringReference = std::make_shared<LocalizedString>("UI", "hello");
  // Read while the object is still inactive, because activating it is what applies the locale to
  // the font.
  uint64_t before = fonts::get("Main")->propertiesVersion();
  o->setActive(true);
  EXPECT_TRUE(fonts::get("Main")->fallbackFonts().empty()) << "no null entry";
  EXPECT_GT(fonts::get("Main")->propertiesVersion(), before) << "the notice is still given";
  // The font would log this if it were handed a null, so a count of 0 shows that the unset font is
  // skipped before the call.
  EXPECT_EQ(mentions(log(), "refused to add an unset font"), 0);
  EXPECT_EQ(adv(a)->text, "ja hello");
}

// The text's own font replaces mainFont when there is one; without one, the value set beforehand
// is kept.
TEST_F(Texts, MainFontIsTheTextsFontAndATextWithoutFontKeepsTheScenesChoice) {
  SceneObject* o = create("Title");
  o->setActive(false);
  o->addComponent<AdvancedText>();  // no font
  auto* a = o->addComponent<AutoLocalizedFontText>();
  a->mainFont = fonts::get("Scene Font");
  o->setActive(true);
  EXPECT_EQ(a->mainFont, fonts::get("Scene Font"));
  // advanced() never assigns mainFont, so "Main" can only have been taken from the text.
  EXPECT_EQ(advanced("Other")->mainFont, fonts::get("Main"));
}

// ---- the game binary's --locale --------------------------------------------------

TEST_F(Texts, TheLocaleOptionSelectsPortugueseFromTheShippedTables) {
  // Takes out the fixture's service, so the texts come from the tables that installLocalization
  // loads.
  rt().setService(std::shared_ptr<LocalizationService>());
  // The "seconds" option has nothing to do with languages and must not get in the way of "locale".
  ASSERT_TRUE(installLocalization(rt(), contentDir(), {{"seconds", "3"}, {"locale", "pt"}})) << log().dump();
  // Unlike in basic(), the object is already active, so the two setters below have to refresh the
  // text themselves.
  SceneObject* o = create("Play");
  o->addComponent<Text>();
  auto* a = o->addComponent<AutoLocalizedText>();
  a->SetTable("UI");
  a->SetEntry("menu.play");
  auto* line = create("Play Log")->addComponent<LocalizedDebugLog>();
  line->prefix = "Play button: ";
  line->stringReference->setTableReference("UI");
  line->stringReference->setEntryReference("menu.play");
  line->stringReference->refresh();  // re-pointing alone delivers nothing
  EXPECT_EQ(text(a), "Jogar") << "already Portuguese before the first frame";
  step();
  EXPECT_EQ(text(a), "Jogar");
  EXPECT_TRUE(log().contains("Play button: Jogar", LogLevel::Info)) << log().dump();
  EXPECT_TRUE(log().contains("Locale from the command line: pt (Português)", LogLevel::Info));
}

// The game starts in what the settings screen would choose before the first
// scene is built: no frame shows keys or another language first.
TEST_F(Texts, TheStartUpLanguageIsSelectedBeforeTheFirstFrame) {
  struct Case {
    const char* stored;  // "" for none
    SystemLanguage device;
    const char* expected;
  };
  // The second value is the device language. German is not shipped, so the stored "de" gives way
  // to Arabic; Korean is not shipped either, and with nothing stored the result is English.
  for (Case c : {Case{"ja", SystemLanguage::Portuguese, "ja"}, Case{"", SystemLanguage::Portuguese, "pt"},
                 Case{"de", SystemLanguage::Arabic, "ar"}, Case{"", SystemLanguage::Korean, "en"}}) {
    // The service is dropped so that each pass installs its own. The preferences are shared by all
    // passes and have to be cleared, or an earlier stored code would win.
    rt().setService(std::shared_ptr<LocalizationService>());
    prefs->deleteAll();
    if (*c.stored) prefs->setString("LocaleCode", c.stored);
    language(c.device);
    installLocalization(rt(), contentDir(), {});
    auto* s = rt().service<LocalizationService>();
    ASSERT_TRUE(s && s->selectedLocale()) << c.stored;
    EXPECT_EQ(s->selectedLocale()->code, c.expected) << "stored " << c.stored;
    EXPECT_FALSE(s->initialized()) << "initialisation itself still completes on the next frame";
  }
}

// The call returns false but still leaves a working service behind. The fixture's device is
// English and nothing is stored, so "en" is selected.
TEST_F(Texts, AnUnknownLocaleOptionIsLoggedAndTheDefaultStays) {
  rt().setService(std::shared_ptr<LocalizationService>());
  EXPECT_FALSE(installLocalization(rt(), contentDir(), {{"locale", "xx"}}));
  EXPECT_TRUE(log().contains("--locale: no locale \"xx\"; available: en, pt, ar, ja, zh-Hans", LogLevel::Error))
      << log().dump();
  step();
  auto* s = rt().service<LocalizationService>();
  ASSERT_TRUE(s && s->selectedLocale());
  EXPECT_EQ(s->selectedLocale()->code, "en");
}

TEST_F(Texts, TheLanguageSettingsSceneShowsPortugueseWithTheLocaleOption) {
  rt().setService(std::shared_ptr<LocalizationService>());
  // The device language differs from the option, so Portuguese on the screen can only come from
  // the option.
  language(SystemLanguage::English);
  ASSERT_TRUE(installLocalization(rt(), contentDir(), {{"locale", "pt"}}));
  std::vector<ContentError> errs;
  auto scene = content().sceneFromFile(contentDir() + "/scenes/language_settings.json", errs);
  ASSERT_TRUE(scene) << (errs.empty() ? "" : errs[0].text());
  rt().loadSceneNow(scene);
  simulate(0.2);
  for (const char* line : {"Title: Configurações", "English button: Inglês", "System button: Idioma do sistema",
                           "Play: Jogar", "Game over: Você morreu"})
    EXPECT_TRUE(log().contains(line, LogLevel::Info)) << line << "\n" << log().dump();
  // The locale from the option is stored like a choice made on the screen.
  EXPECT_EQ(prefs->getString("LocaleCode"), "pt");
  // The English button switches every text at once.
  rt().find("Settings Canvas/English Button")->getComponent<Button>()->click();
  simulate(0.1);
  EXPECT_EQ(rt().find("Settings Canvas/English Button/Label")->getComponent<AdvancedText>()->text, "English");
  EXPECT_TRUE(log().contains("Title: Settings", LogLevel::Info));
  EXPECT_EQ(rt().find("Settings Canvas/Message")->getComponent<Text>()->text, "Language set to English.");

  // A real layout: nothing overlaps, every piece lies on the panel, and a
  // pad or the arrow keys start on the first button and move to the other.
  const char* pieces[] = {"Title", "Language Heading", "English Button", "System Button", "Message"};
  // All rectangles are taken in canvas coordinates, so pieces can be compared with the panel and
  // with each other whatever their parents are.
  UiRect panel = rt().find("Settings Canvas/Panel")->getComponent<RectTransform>()->canvasRect();
  std::vector<UiRect> rects;
  for (const char* p : pieces) {
    SceneObject* o = rt().find(std::string("Settings Canvas/") + p);
    ASSERT_TRUE(o && o->getComponent<RectTransform>()) << p;
    UiRect r = o->getComponent<RectTransform>()->canvasRect();
    // For upright rectangles, having two opposite corners inside the panel means the whole piece
    // is inside.
    EXPECT_TRUE(panel.contains(r.x, r.y) && panel.contains(r.x + r.width, r.y + r.height)) << p;
    // Compares only with the pieces before this one, so each pair is checked once and no piece is
    // compared with itself. Five pieces make ten pairs.
    for (size_t i = 0; i < rects.size(); ++i) {
      const UiRect& q = rects[i];
      // Two rectangles are apart if one ends before the other begins on either axis. Touching
      // edges count as apart: a piece from 0 to 40 and one starting at 40 do not overlap.
      bool apart = r.x + r.width <= q.x || q.x + q.width <= r.x || r.y + r.height <= q.y || q.y + q.height <= r.y;
      EXPECT_TRUE(apart) << p << " overlaps " << pieces[i];
    }
    rects.push_back(r);
  }
  auto& events = EventSystem::of(rt());
  // Stops here if nothing is selected, because the next line reads the name through this pointer.
  ASSERT_NE(events.currentSelectedGameObject(), nullptr);
  EXPECT_EQ(events.currentSelectedGameObject()->name(), "English Button");
  // Moves as a pad or arrow key would, without a click, so the language stays as it is while the
  // selection changes.
  events.move(MoveDirection::Down);
  simulate(0.1);
  EXPECT_EQ(events.currentSelectedGameObject()->name(), "System Button");
  EXPECT_EQ(rt().find("Settings Canvas/System Button/Label")->getComponent<AdvancedText>()->color,
            Color4(1, 235 / 255.0f, 4 / 255.0f, 1))
      << "the selected button's label turns yellow";
}

// The device is Japanese but the option starts the game in English, so the system button causes a
// real switch. The message is read after it and must be in the new language, with the code "ja" at
// its end.
TEST_F(Texts, TheSettingsScreensMessageSpeaksTheLanguageItSwitchesTo) {
  rt().setService(std::shared_ptr<LocalizationService>());
  language(SystemLanguage::Japanese);
  ASSERT_TRUE(installLocalization(rt(), contentDir(), {{"locale", "en"}}));
  std::vector<ContentError> errs;
  auto scene = content().sceneFromFile(contentDir() + "/scenes/language_settings.json", errs);
  ASSERT_TRUE(scene) << (errs.empty() ? "" : errs[0].text());
  // Loaded after the localization is installed, so the scene's texts find a selected locale when
  // they start.
  rt().loadSceneNow(scene);
  simulate(0.2);
  Text* message = rt().find("Settings Canvas/Message")->getComponent<Text>();
  rt().find("Settings Canvas/System Button")->getComponent<Button>()->click();
  simulate(0.1);
  EXPECT_EQ(message->text, "言語をシステムの言語に設定しました：ja");
  // Switching back shows that the message follows each change and does not stay in the first
  // language it was written in.
  rt().find("Settings Canvas/English Button")->getComponent<Button>()->click();
  simulate(0.1);
  EXPECT_EQ(message->text, "Language set to English.");
}
