#pragma once
// The localization service of one runtime: the ordered list of available
// locales, their string tables, the selected locale with a change notice, and
// an initialisation that completes asynchronously on the main-thread queue.
//
// Install it as a runtime service (installLocalization in
// LocalizationInstall.h does it for the game) and read it with
// `runtime.service<eng::LocalizationService>()`; it may be missing in tests.
// Always create it with create(): localized strings hold it weakly.
//
// A string the selected locale lacks (no such table, no such entry) reads as
// the English text, and when English lacks it too as its entry key, never as
// a blank; each miss is logged once per locale, table and entry.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/localization/Locale.h"
#include "platform/scene/Desc.h"

namespace eng {

class MainThreadQueue;

class LocalizationService : public std::enable_shared_from_this<LocalizationService> {
 public:
  using Table = std::map<std::string, std::string, std::less<>>;  // entry key -> text
  using Tables = std::map<std::string, Table, std::less<>>;       // table name -> entries
  using LocaleListener = std::function<void(const Locale*)>;      // the new selection, or none

  static std::shared_ptr<LocalizationService> create();
  LocalizationService() = default;
  LocalizationService(const LocalizationService&) = delete;
  LocalizationService& operator=(const LocalizationService&) = delete;

  // ---- content --------------------------------------------------------
  // Reads `dir`/locales.json (the ordered list of locale codes) and the
  // `<code>.json` file of each. A bad file is refused whole with every
  // problem appended to `errors`; the good ones still load. False when
  // anything was refused. The file format is described in
  // LocalizationService.cpp and docs/localization.md.
  bool loadFolder(const std::string& dir, std::vector<ContentError>& errors);
  // One locale file's text; `fileName` names it in errors. `expectedCode`,
  // when given, must match the file's "code".
  bool addLocaleJson(std::string_view json, const std::string& fileName, std::vector<ContentError>& errors,
                     std::string_view expectedCode = {});
  // Appends a locale (or replaces the one with the same code, in place).
  void addLocale(Locale locale, Tables tables = {});
  // Drops a locale; when it was selected, the selection becomes none.
  void removeLocale(std::string_view code);
  // The file a locale was read from ("" when added from code).
  std::string sourceFileOf(std::string_view code) const;

  // ---- initialisation -------------------------------------------------
  // Completes at the next drain of `queue` (the start of the next frame),
  // also when there are no locales. A second call while pending, or after
  // completion, does nothing.
  void initialize(MainThreadQueue& queue);
  bool initialized() const { return initialized_; }
  // Runs `l` when initialisation completes, or at once when it has.
  void whenInitialized(std::function<void()> l);
  // A locale to select when initialisation completes (the command line's
  // choice); empty for none. Unknown codes are logged then and ignored.
  void setRequestedLocale(std::string code) { requested_ = std::move(code); }
  const std::string& requestedLocale() const { return requested_; }
  // Selected on completion when nothing was requested (or the request was
  // unknown) and nothing is selected yet; empty for none.
  void setStartupLocale(std::string code) { startup_ = std::move(code); }

  // ---- locales --------------------------------------------------------
  // In content order. Pointers into it stay valid until the list changes.
  const std::vector<Locale>& availableLocales() const { return locales_; }
  // Letter case is ignored ("zh-hans" finds "zh-Hans"); null when absent.
  const Locale* findLocale(std::string_view code) const;
  int indexOf(std::string_view code) const;
  // Null when nothing is selected.
  const Locale* selectedLocale() const;
  // Selects the available locale with this code (letter case ignored) and
  // notifies when the selection changed. Unknown codes are logged and
  // refused (false).
  bool selectLocale(std::string_view code);
  void clearSelectedLocale();
  int addSelectedLocaleListener(LocaleListener l);
  void removeSelectedLocaleListener(int id);
  size_t selectedLocaleListenerCount() const { return listeners_.size(); }

  // ---- strings --------------------------------------------------------
  // The text of an entry in the selected locale; none when missing.
  std::optional<std::string> lookup(std::string_view table, std::string_view entry) const;
  // The text of an entry in one locale (exact code); none when missing.
  std::optional<std::string> lookupIn(std::string_view code, std::string_view table, std::string_view entry) const;
  // The text in the selected locale; when it has none, the fallback
  // locale's (English); when that has none either, the entry key. Each miss
  // is logged once per locale, table and entry. With no locale selected
  // every string reads as its key, silently.
  std::string translate(std::string_view table, std::string_view entry) const;
  // A locale's tables by its exact code (tools that check coverage); null
  // when there is no such locale.
  const Tables* tablesOf(std::string_view code) const;

  // The locale that stands in for texts the selected one lacks: the one
  // with this code (letter case ignored), else the first available locale.
  void setFallbackLocale(std::string code) { fallback_ = std::move(code); }
  const Locale* fallbackLocale() const;
  // True when some locale has a text for this entry.
  bool hasEntryAnywhere(std::string_view table, std::string_view entry) const;
  // Every entry of the fallback locale that another locale lacks, as
  // "FILE: /tables/TABLE: ..." errors, in locale and key order.
  std::vector<ContentError> missingTranslations() const;

 private:
  void complete();
  void notify();

  std::vector<Locale> locales_;
  std::map<std::string, Tables, std::less<>> tables_;  // by exact code
  std::string selected_;                               // exact code, empty for none
  std::string requested_, startup_;
  std::string fallback_ = "en";
  std::map<std::string, std::string, std::less<>> files_;  // by exact code
  bool initialized_ = false, initializing_ = false;
  std::vector<std::function<void()>> whenInitialized_;
  std::vector<std::pair<int, LocaleListener>> listeners_;
  int nextListener_ = 1;
  mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace eng
