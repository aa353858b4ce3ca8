// The localization service: string tables from content, locale lookup,
// asynchronous initialisation, translation with key fallback, and localized
// strings that follow the selected locale.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "SceneFixture.h"
#include "platform/localization/LocalizationInstall.h"
#include "platform/localization/LocalizationService.h"
#include "platform/localization/LocalizedContentCheck.h"
#include "platform/scene/Content.h"
#include "platform/localization/LocalizedString.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// The tag and the process id keep tests and parallel runs out of each other's folders. Leftovers
// are deleted first, so the folder starts empty; the caller removes it when done.
fs::path tempDir(const char* tag) {
  fs::path d = fs::temp_directory_path() / (std::string("locales-") + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The temporary stream closes at the end of the statement, so the file is complete before the next
// call reads it. An existing file is overwritten.
void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Each code doubles as the locale's name, and its one text starts with the code, so "pt hello"
// shows which locale a translation came from. Locales are added in the order given.
std::shared_ptr<LocalizationService> withLocales(std::initializer_list<const char*> codes) {
  auto s = LocalizationService::create();
  for (const char* c : codes) s->addLocale({c, c}, {{"UI", {{"hello", std::string(c) + " hello"}}}});
  return s;
}

}  // namespace

TEST(StringTables, TheShippedLocalesLoadInOrderAndPortugueseCoversEnglish) {
  auto s = LocalizationService::create();
  std::vector<ContentError> errors;
  ASSERT_TRUE(s->loadFolder(test::SceneFixture::contentDir() + "/locales", errors));
  ASSERT_TRUE(errors.empty());
  std::vector<std::string> codes;
  for (auto& l : s->availableLocales()) codes.push_back(l.code);
  // The order matters as well as the set, since the comparison is between lists.
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "pt", "ar", "ja", "zh-Hans"}));
  EXPECT_TRUE(s->findLocale("ar")->rightToLeft);
  EXPECT_FALSE(s->findLocale("ja")->rightToLeft);
  EXPECT_EQ(s->findLocale("pt")->name, "Português");

  // Every English text has a Portuguese one, and the other way round.
  auto keys = [&](const char* code) {
    std::set<std::string> r;
    // Flattens the tables into names like "UI/menu.play", so that two locales can be compared as
    // sets.
    for (auto& [table, entries] : *s->tablesOf(code))
      for (auto& [entry, text] : entries) r.insert(table + "/" + entry);
    return r;
  };
  EXPECT_EQ(keys("en"), keys("pt"));
  EXPECT_GT(keys("en").size(), 20u);
  // These locales may lack texts, since a missing one falls back to English, but a key English
  // lacks would have nothing to fall back to.
  for (const char* code : {"ar", "ja", "zh-Hans"})
    for (auto& k : keys(code)) EXPECT_TRUE(keys("en").count(k)) << code << " has " << k << " that English lacks";
  s->selectLocale("pt");
  EXPECT_EQ(s->translate("UI", "menu.play"), "Jogar");
  s->selectLocale("ja");
  EXPECT_EQ(s->translate("UI", "menu.play"), "プレイ");
}

TEST(StringTables, BadFilesAreRefusedWholeWithEveryProblemAndTheRestLoad) {
  fs::path d = tempDir("bad");
  // Of the six entries only en is good. pt has a faulty file, xx has none, "../etc" is not a valid
  // code, "EN" repeats en because letter case is ignored, and 3 is not a text.
  write(d / "locales.json", R"({"locales": ["en", "pt", "xx", "../etc", "EN", 3]})");
  write(d / "en.json", R"({"code": "en", "name": "English", "tables": {"UI": {"hello": "hi"}}})");
  // "bye" is a valid entry but must go down with the rest of its file.
  write(d / "pt.json", R"({"code": "pt", "colour": 1, "tables": {"UI": {"hello": 5, "bye": "tchau"}, "X": []}})");
  std::vector<ContentError> errors;
  auto s = LocalizationService::create();
  // False means that something was wrong, not that nothing was loaded: en is available afterwards.
  EXPECT_FALSE(s->loadFolder(d.string(), errors));
  std::vector<std::string> texts;
  for (auto& e : errors) texts.push_back(e.text());
  std::string index = (d / "locales.json").string(), pt = (d / "pt.json").string();
  const std::vector<std::string> expected = {
      pt + ": /colour: unknown key \"colour\" (code, name, rightToLeft, tables)",
      pt + ": /tables/UI/hello: expected a text, got a number",
      pt + ": /tables/X: expected an object of entries, got an array",
      (d / "xx.json").string() + ": /: missing file of locale \"xx\"",
      index + ": /locales/3: bad locale code \"../etc\" (letters, digits, '-' and '_')",
      index + ": /locales/4: locale \"EN\" is listed twice",
      index + ": /locales/5: expected a locale code, got a number",
  };
  // Looked up one by one, so the order of the errors does not matter. The size check after it
  // rules out extra ones.
  for (auto& e : expected) EXPECT_NE(std::find(texts.begin(), texts.end(), e), texts.end()) << e;
  EXPECT_EQ(texts.size(), expected.size());
  ASSERT_EQ(s->availableLocales().size(), 1u) << "pt refused whole";
  EXPECT_EQ(s->availableLocales()[0].code, "en");
  fs::remove_all(d);
}

// First the folder is empty, then it has an index whose only locale file is broken. Each gives
// exactly one error, and no locale is left half loaded.
TEST(StringTables, AFolderWithoutIndexOrWithBrokenJsonIsReported) {
  fs::path d = tempDir("none");
  std::vector<ContentError> errors;
  auto s = LocalizationService::create();
  EXPECT_FALSE(s->loadFolder(d.string(), errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "missing locale index (expected {\"locales\": [codes]})");
  write(d / "locales.json", R"({"locales": ["en"]})");
  write(d / "en.json", "{ not json");
  errors.clear();
  EXPECT_FALSE(s->loadFolder(d.string(), errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), (d / "en.json").string() + ": /: not valid JSON");
  EXPECT_TRUE(s->availableLocales().empty());
  fs::remove_all(d);
}

TEST(StringTables, ACodeDifferentFromTheIndexIsRefused) {
  auto s = LocalizationService::create();
  std::vector<ContentError> errors;
  // The last argument is the code the index promised for this file. Without the check, a file
  // could turn up under a code the index never listed.
  EXPECT_FALSE(s->addLocaleJson(R"({"code": "pt", "tables": {}})", "br.json", errors, "br"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), "br.json: /code: code \"pt\" does not match the index entry \"br\"");
}

TEST(LocalizationService, FindsLocalesIgnoringLetterCase) {
  auto s = withLocales({"en", "zh-Hans"});
  ASSERT_NE(s->findLocale("zh-hans"), nullptr);
  EXPECT_EQ(s->findLocale("ZH-HANS")->code, "zh-Hans");
  // Only whole codes match: "zh" does not find "zh-Hans", and an empty code finds nothing.
  EXPECT_EQ(s->findLocale("zh"), nullptr);
  EXPECT_EQ(s->findLocale(""), nullptr);
  EXPECT_EQ(s->indexOf("EN"), 0);
  EXPECT_TRUE(s->selectLocale("zh-HANS"));
  // The selection reports the code as it was registered, not as the caller spelt it.
  EXPECT_EQ(s->selectedLocale()->code, "zh-Hans");
  LogCapture log;
  EXPECT_FALSE(s->selectLocale("de"));
  EXPECT_EQ(s->selectedLocale()->code, "zh-Hans") << "a refused selection changes nothing";
  EXPECT_TRUE(log.contains("LocalizationService: no locale \"de\" to select", LogLevel::Warning));
}

TEST(LocalizationService, InitialisationCompletesOnTheNextFrameAlsoWithoutLocales) {
  // The second pass has no locales at all. Initialisation must still complete, with nothing
  // selected, or whoever waits for it would wait for ever.
  for (bool withLocales_ : {true, false}) {
    SCOPED_TRACE(withLocales_);
    Runtime rt;
    auto s = withLocales_ ? withLocales({"en", "pt"}) : LocalizationService::create();
    s->setStartupLocale("en");
    rt.setService(s);
    int done = 0;
    // Registered before completion, so it has to wait for the frame in which the main-thread queue
    // is run.
    s->whenInitialized([&] { ++done; });
    s->initialize(rt.mainThread());
    // If this started a second initialisation, the callback might run twice; done must be 1 after
    // the frame.
    s->initialize(rt.mainThread());  // a second call changes nothing
    EXPECT_FALSE(s->initialized());
    rt.step(1.0 / 61);
    EXPECT_TRUE(s->initialized());
    EXPECT_EQ(done, 1);
    // Registered after completion, so it runs inside this call, with no further frame.
    s->whenInitialized([&] { ++done; });
    EXPECT_EQ(done, 2) << "at once once initialised";
    EXPECT_EQ(s->selectedLocale() ? s->selectedLocale()->code : "none", withLocales_ ? "en" : "none");
  }
}

// A requested locale wins over the startup one, in any letter case. An unknown request leaves the
// startup locale selected and logs an error listing the codes that would have worked.
TEST(LocalizationService, TheRequestedLocaleIsSelectedOnCompletionAndAnUnknownOneIsLogged) {
  Runtime rt;
  LogCapture log;
  auto s = withLocales({"en", "pt"});
  s->setStartupLocale("en");
  s->setRequestedLocale("PT");
  s->initialize(rt.mainThread());
  rt.step(1.0 / 61);
  EXPECT_EQ(s->selectedLocale()->code, "pt");

  auto t = withLocales({"en", "pt"});
  t->setStartupLocale("en");
  t->setRequestedLocale("xx");
  t->initialize(rt.mainThread());
  rt.step(1.0 / 61);
  EXPECT_EQ(t->selectedLocale()->code, "en");
  EXPECT_TRUE(log.contains("Unknown locale \"xx\" asked for; available: en, pt", LogLevel::Error));
}

TEST(LocalizationService, AMissingTextShowsTheEnglishOneThenTheKeyAndWarnsOncePerLocale) {
  LogCapture log;
  auto s = LocalizationService::create();
  // Portuguese is added before English on purpose: it shows that the fallback is found by its code
  // and not by its place in the list.
  s->addLocale({"pt", "pt"}, {{"UI", {{"hello", "olá"}}}});
  s->addLocale({"en", "en"}, {{"UI", {{"hello", "hello"}, {"bye", "bye!"}}}});
  s->addLocale({"ja", "ja"}, {});
  EXPECT_EQ(s->translate("UI", "bye"), "bye") << "nothing selected: the key, silently";
  EXPECT_EQ(log.lines().size(), 0u);
  EXPECT_EQ(s->fallbackLocale()->code, "en") << "English, though not listed first";

  struct Case {
    const char* locale;
    const char* table;
    const char* entry;
    const char* shown;
  };
  // The cases walk down the chain. "hello" is in pt; "bye" is missing from pt and from ja, which
  // has no tables, so English supplies it; "gone" and "ammo" are in no locale, so the key itself
  // is shown.
  for (Case c : {Case{"pt", "UI", "hello", "olá"}, Case{"pt", "UI", "bye", "bye!"}, Case{"ja", "UI", "bye", "bye!"},
                 Case{"pt", "UI", "gone", "gone"}, Case{"en", "UI", "gone", "gone"}, Case{"pt", "HUD", "ammo", "ammo"}}) {
    s->selectLocale(c.locale);
    // Asked three times each, so the counts of 1 below prove that repeats stay quiet.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(s->translate(c.table, c.entry), c.shown) << c.locale << " " << c.table << "/" << c.entry;
  }
  // The wording tells a missing entry from a missing table, and says whether the English text or
  // the key was shown instead.
  EXPECT_EQ(log.count("Localization: no entry \"bye\" in table \"UI\" of locale \"pt\"; showing the English text"), 1);
  EXPECT_EQ(log.count("Localization: no table \"UI\" in locale \"ja\" (entry \"bye\"); showing the English text"), 1);
  EXPECT_EQ(log.count("Localization: no entry \"gone\" in table \"UI\" of locale \"pt\"; showing the key"), 1);
  EXPECT_EQ(log.count("Localization: no entry \"gone\" in table \"UI\" of locale \"en\"; showing the key"), 1);
  EXPECT_EQ(log.count("Localization: no table \"HUD\" in locale \"pt\" (entry \"ammo\"); showing the key"), 1);
  EXPECT_EQ(s->translate("UI", ""), "") << "an empty reference shows nothing and warns nothing";
  // Five of the six cases warn once each; pt "hello" has its text, and the empty entry adds
  // nothing.
  EXPECT_EQ(log.lines().size(), 5u);

  // Without English the first locale stands in.
  s->removeLocale("en");
  // pt is now the first locale left. ja has no tables, so "hello" comes from pt.
  s->selectLocale("ja");
  EXPECT_EQ(s->translate("UI", "hello"), "olá");
}

// The content folder is built with one fault of each kind, next to uses that must not be reported.
TEST(LocalizedContentCheck, NamesEveryMissingTranslationAndEverySceneKeyNoTableHas) {
  fs::path root = tempDir("check");
  fs::create_directories(root / "locales");
  fs::create_directories(root / "scenes");
  fs::create_directories(root / "prefabs");
  write(root / "locales" / "locales.json", R"({"locales": ["en", "pt"]})");
  write(root / "locales" / "en.json",
        R"({"code": "en", "tables": {"UI": {"menu.play": "Play", "menu.quit": "Quit"}}})");
  // Lacks menu.quit, which must be reported, and has an extra key of its own, which must not.
  write(root / "locales" / "pt.json", R"({"code": "pt", "tables": {"UI": {"menu.play": "Jogar", "extra": "x"}}})");
  write(root / "scenes.json", R"({"scenes": [{"name": "Menu", "file": "scenes/menu.json"}]})");
  // Gives the JSON of one component whose stringReference field holds a table and entry pair.
  auto logOf = [](const char* table, const char* entry) {
    return std::string(R"({"type": "LocalizedDebugLog", "fields": {"stringReference": [")") + table + "\", \"" +
           entry + "\"]}}";
  };
  // "Play" names a real key and "Typo" a misspelt one, so just the second may be reported, by its
  // path /Canvas/Typo.
  write(root / "scenes" / "menu.json", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Play", "components": [)" + logOf("UI", "menu.play") + R"(]},
        {"name": "Typo", "components": [)" + logOf("UI", "menu.qiut") + R"(]}]}]})");
  // This scene is not in scenes.json, yet its faulty reference is expected among the findings too.
  write(root / "scenes" / "unlisted.json",
        R"({"objects": [{"name": "Hint", "components": [)" + logOf("Game", "hint") + "]}]}");
  // The prefab uses the key that only pt has. It is found in a table, so it is no fault.
  write(root / "prefabs" / "sign.json", R"({"name": "Sign", "components": [)" + logOf("UI", "extra") + "]}");

  auto tables = LocalizationService::create();
  std::vector<ContentError> errors;
  ASSERT_TRUE(tables->loadFolder((root / "locales").string(), errors));
  auto content = Content::open(root.string(), errors);
  ASSERT_NE(content, nullptr);
  std::vector<std::string> found;
  for (auto& e : checkLocalizedContent(*tables, *content)) found.push_back(e.text());
  std::string pt = (root / "locales" / "pt.json").string();
  // Compared as a list, so the order counts: gaps in the locales first, then the scene references.
  EXPECT_EQ(found, (std::vector<std::string>{
                       pt + ": /tables/UI: no text for \"menu.quit\", which en has",
                       (root / "scenes" / "menu.json").string() +
                           ": /Canvas/Typo: LocalizedDebugLog.stringReference: names [\"UI\", \"menu.qiut\"], which "
                           "no string table has",
                       (root / "scenes" / "unlisted.json").string() +
                           ": /Hint: LocalizedDebugLog.stringReference: names [\"Game\", \"hint\"], which no string "
                           "table has",
                   }))
      << "a key that only Portuguese has is still a key some table has";
  fs::remove_all(root);
}

TEST(LocalizationService, RemovingTheSelectedLocaleClearsTheSelectionWithANotice) {
  auto s = withLocales({"en", "pt"});
  s->selectLocale("pt");
  std::vector<std::string> seen;
  // The listener receives a null pointer when no locale is selected any more.
  s->addSelectedLocaleListener([&](const Locale* l) { seen.push_back(l ? l->code : "none"); });
  // en is not the selected locale, so removing it must not notify anyone.
  s->removeLocale("en");
  EXPECT_TRUE(seen.empty());
  s->removeLocale("pt");
  EXPECT_EQ(seen, std::vector<std::string>{"none"});
  EXPECT_EQ(s->selectedLocale(), nullptr);
}

TEST(LocalizedString, DeliversOnRefreshAndOnEveryLocaleChange) {
  auto s = withLocales({"en", "pt"});
  s->selectLocale("en");
  LocalizedString str("UI", "hello");
  std::vector<std::string> got;
  int id = str.addStringChangedListener([&](const std::string& t) { got.push_back(t); });
  // With no service bound there is nothing to translate with, so the entry name is delivered.
  str.refresh();
  EXPECT_EQ(got, std::vector<std::string>{"hello"}) << "unbound: the key";
  // Binding alone delivers nothing: "en hello" appears once in the list, from the refresh that
  // follows.
  str.bind(s.get());
  str.refresh();
  s->selectLocale("pt");
  s->selectLocale("pt");  // no change, no delivery
  // Losing the selection is a change too, and brings the text back to the key. The four deliveries
  // are the unbound refresh, the bound one, the switch to pt and this.
  s->clearSelectedLocale();
  EXPECT_EQ(got, (std::vector<std::string>{"hello", "en hello", "pt hello", "hello"}));
  str.removeStringChangedListener(id);
  // The selection changes again, but the removed listener must not hear of it.
  s->selectLocale("en");
  EXPECT_EQ(got.size(), 4u);
}

TEST(LocalizedString, OutlivesOrDiesBeforeItsServiceSafely) {
  auto s = withLocales({"en", "pt"});
  {
    // Dies at the end of this block while the service lives on. Its destructor has to take its
    // listener off, or the next locale change would call into a dead object.
    LocalizedString str("UI", "hello");
    str.bind(s.get());
    EXPECT_EQ(s->selectedLocaleListenerCount(), 1u);
  }
  EXPECT_EQ(s->selectedLocaleListenerCount(), 0u) << "a dead string leaves no listener";
  auto str = std::make_unique<LocalizedString>("UI", "hello");
  str->bind(s.get());
  // Now the service goes first. The string was bound through a plain pointer, yet it must notice
  // and fall back to its key.
  s.reset();
  EXPECT_EQ(str->currentText(), "hello");
  str.reset();  // unbinding from a dead service is fine
}

TEST(LocalizedString, AListenerMayRemoveAnotherDuringADelivery) {
  auto s = withLocales({"en", "pt"});
  auto a = std::make_unique<LocalizedString>("UI", "hello");
  auto b = std::make_unique<LocalizedString>("UI", "hello");
  a->bind(s.get());
  b->bind(s.get());
  int bHeard = 0;
  // Destroys b while the service is still going through its listeners. As a was bound first, b's
  // turn has not come yet, and it must be skipped, not called after its death.
  a->addStringChangedListener([&](const std::string&) { b.reset(); });
  b->addStringChangedListener([&](const std::string&) { ++bHeard; });
  s->selectLocale("pt");
  // An empty b proves that a's listener did run, so the zero count below is not just a missing
  // delivery.
  EXPECT_FALSE(b);
  EXPECT_EQ(bHeard, 0);
}

// A scene field holds either two names or none. Two fill the reference and survive the way back to
// a value, one is refused as incomplete, and an empty list gives an empty reference.
TEST(LocalizedString, SceneFieldsTakeATableAndEntryPair) {
  LocalizedStringRef r;
  Value v;
  v.kind = ValueKind::List;
  v.list = {Value::fromString("UI"), Value::fromString("menu.play")};
  ASSERT_TRUE(ValueTraits<LocalizedStringRef>::from(v, r));
  EXPECT_EQ(r->tableReference(), "UI");
  EXPECT_EQ(r->entryReference(), "menu.play");
  Value back = ValueTraits<LocalizedStringRef>::to(r);
  EXPECT_EQ(back.list.size(), 2u);
  v.list.pop_back();
  EXPECT_FALSE(ValueTraits<LocalizedStringRef>::from(v, r)) << "one name alone is refused";
  v.list.clear();
  ASSERT_TRUE(ValueTraits<LocalizedStringRef>::from(v, r));
  EXPECT_TRUE(r->isEmpty());
}

TEST(LocalizationInstall, InstallsTheShippedTablesAndStartsInEnglish) {
  Runtime rt;
  std::vector<ContentError> errors;
  auto s = installLocalization(rt, test::SceneFixture::contentDir(), {}, errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(rt.service<LocalizationService>(), s.get());
  // Installing has already started the initialisation, so one frame completes it. With the third
  // argument left empty, English is selected.
  rt.step(1.0 / 61);
  ASSERT_TRUE(s->initialized());
  EXPECT_EQ(s->selectedLocale()->code, "en");
}
