// String tables, one JSON file per locale, listed in order by an index.
//
// content/locales/locales.json, the available locales in order (the first
// one stands in when the game finds no English):
//
//   { "locales": ["en", "pt", "ar", "ja"] }
//
// content/locales/<code>.json, one per listed code:
//
//   {
//     "code": "pt",                  // must match the name in the index
//     "name": "Português",           // shown to players, in the language itself
//     "rightToLeft": false,          // optional, default false
//     "tables": {                    // table name -> entry key -> text
//       "UI": { "settings.english": "Inglês" }
//     }
//   }
//
// Codes are 1..32 ASCII letters, digits, '-' or '_' (they name files) and
// are unique regardless of letter case. A file with any problem (bad JSON,
// unknown key, a text that is not a string, a code that does not match) is
// refused whole and every problem is reported as "FILE: JSON_PATH: message";
// the other locales still load.
#include "platform/localization/LocalizationService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"

namespace eng {

namespace fs = std::filesystem;
using json = nlohmann::json;

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts are needed because std::tolower is undefined for negative values, which a plain char
  // above 127 can be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

namespace {

// The code becomes part of a path, "<code>.json", so dots and slashes are refused: "../x" fails at
// its first character and cannot lead out of the locales folder.
bool validCode(std::string_view code) {
  if (code.empty() || code.size() > 32) return false;
  return std::all_of(code.begin(), code.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

std::string typeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    // The JSON library keeps signed, unsigned and floating numbers as separate types; they share
    // this answer.
    default:
      return "a number";
  }
}

// Escapes one key as a step of a JSON Pointer, so a key "a/b" reads as the single step "a~1b" and
// not as two. Going through the input once keeps the '~' of an inserted "~1" from being escaped
// again.
std::string pointerEscape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '~')
      r += "~0";
    else if (c == '/')
      r += "~1";
    else
      r += c;
  }
  return r;
}

// Only a regular file of a sane size: a FIFO or /dev/zero named as a table
// must not hang the game or eat its memory.
bool readFile(const fs::path& p, std::string& out, std::string& why) { return readRegularFile(p.string(), out, why); }
// The messages this is appended to already say that the file is missing, so that reason adds
// nothing; another one, such as a file that is not regular, follows in parentheses.
std::string because(const std::string& why) { return why == "no such file" ? std::string() : " (" + why + ")"; }

}  // namespace

std::shared_ptr<LocalizationService> LocalizationService::create() { return std::make_shared<LocalizationService>(); }

// ---- content -----------------------------------------------------------------

bool LocalizationService::loadFolder(const std::string& dir, std::vector<ContentError>& errors) {
  // The result compares against this count, so errors the caller brought along do not make a good
  // folder fail.
  size_t before = errors.size();
  fs::path index = fs::path(dir) / "locales.json";
  std::string text, why;
  if (!readFile(index, text, why)) {
    errors.push_back({index.string(), "", "missing locale index (expected {\"locales\": [codes]})" + because(why)});
    return false;
  }
  // With exceptions turned off, bad JSON comes back as a discarded value, which has to be tested
  // before anything else reads it.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    errors.push_back({index.string(), "", "not valid JSON"});
    return false;
  }
  // The order of the tests matters: operator[] throws on a value that is neither an object nor
  // null, and on an object without the key it would insert one.
  if (!j.is_object() || !j.contains("locales") || !j["locales"].is_array()) {
    errors.push_back({index.string(), "/locales", "expected an array of locale codes"});
    return false;
  }
  // An unknown key makes the result false but does not stop the listed locales from loading.
  for (auto& [key, v] : j.items())
    if (key != "locales") errors.push_back({index.string(), "/" + pointerEscape(key), "unknown key \"" + key + "\""});
  const json& list = j["locales"];
  if (list.empty()) errors.push_back({index.string(), "/locales", "the list has no locale"});
  std::vector<std::string> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string path = "/locales/" + std::to_string(i);
    if (!list[i].is_string()) {
      errors.push_back({index.string(), path, "expected a locale code, got " + typeName(list[i])});
      continue;
    }
    std::string code = list[i].get<std::string>();
    if (!validCode(code)) {
      errors.push_back({index.string(), path, "bad locale code \"" + code + "\" (letters, digits, '-' and '_')"});
      continue;
    }
    // Only codes that passed validCode() are compared. With ["en", "EN"] the second is reported
    // and its file is not opened; on a file system that ignores case it would be the same file.
    if (std::any_of(seen.begin(), seen.end(), [&](const std::string& c) { return equalsIgnoreCase(c, code); })) {
      errors.push_back({index.string(), path, "locale \"" + code + "\" is listed twice"});
      continue;
    }
    // Recorded before the file is read, so a repeated code is reported as a duplicate even when
    // its first file was missing or refused.
    seen.push_back(code);
    fs::path file = fs::path(dir) / (code + ".json");
    if (!readFile(file, text, why)) {
      errors.push_back({file.string(), "", "missing file of locale \"" + code + "\"" + because(why)});
      continue;
    }
    // The result can be ignored, because a refused file has added to `errors` and the count at the
    // end shows it.
    addLocaleJson(text, file.string(), errors, code);
  }
  return errors.size() == before;
}

// Everything is read into a local locale and local tables, and the service changes only at the
// end, when no problem was added. A broken file for a locale that is already loaded therefore
// leaves the earlier texts in place.
bool LocalizationService::addLocaleJson(std::string_view text, const std::string& fileName,
                                        std::vector<ContentError>& errors, std::string_view expectedCode) {
  size_t before = errors.size();
  auto err = [&](const std::string& path, const std::string& msg) { errors.push_back({fileName, path, msg}); };
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    err("", "not valid JSON");
    return false;
  }
  if (!j.is_object()) {
    err("", "expected an object with \"code\", \"name\" and \"tables\", got " + typeName(j));
    return false;
  }
  Locale locale;
  Tables tables;
  for (auto& [key, v] : j.items()) {
    std::string path = "/" + pointerEscape(key);
    if (key == "code") {
      if (!v.is_string() || !validCode(v.get<std::string>()))
        err(path, "expected a locale code (letters, digits, '-' and '_')");
      else
        locale.code = v.get<std::string>();
    } else if (key == "name") {
      if (!v.is_string())
        err(path, "expected a string, got " + typeName(v));
      else
        locale.name = v.get<std::string>();
    } else if (key == "rightToLeft") {
      if (!v.is_boolean())
        err(path, "expected true or false, got " + typeName(v));
      else
        locale.rightToLeft = v.get<bool>();
    } else if (key == "tables") {
      if (!v.is_object()) {
        err(path, "expected an object of tables, got " + typeName(v));
        continue;
      }
      for (auto& [tname, tv] : v.items()) {
        std::string tpath = path + "/" + pointerEscape(tname);
        // The entries below an unnamed table are still checked, so one run reports all their
        // problems too.
        if (tname.empty()) err(tpath, "a table needs a name");
        if (!tv.is_object()) {
          err(tpath, "expected an object of entries, got " + typeName(tv));
          continue;
        }
        // Creates the table even when it has no entries. translate() then reports a missing entry
        // and not a missing table.
        Table& table = tables[tname];
        for (auto& [ename, ev] : tv.items()) {
          if (ename.empty())
            err(tpath + "/", "an entry needs a key");
          else if (!ev.is_string())
            err(tpath + "/" + pointerEscape(ename), "expected a text, got " + typeName(ev));
          else
            table[ename] = ev.get<std::string>();
        }
      }
    } else {
      err(path, "unknown key \"" + key + "\" (code, name, rightToLeft, tables)");
    }
  }
  // A code that is present but invalid was reported in the loop; this covers only a file with no
  // "code" key.
  if (locale.code.empty() && !j.contains("code")) err("/code", "missing locale code");
  // The comparison is exact: an index entry "pt" does not accept a file that says "PT".
  if (!expectedCode.empty() && !locale.code.empty() && locale.code != expectedCode)
    err("/code", "code \"" + locale.code + "\" does not match the index entry \"" + std::string(expectedCode) + "\"");
  // An identical code passes, since addLocale() then replaces that locale. A code differing only
  // in case is refused because lookups by code ignore case and could find either one.
  if (!locale.code.empty())
    for (auto& other : locales_)
      if (equalsIgnoreCase(other.code, locale.code) && other.code != locale.code)
        err("/code", "code \"" + locale.code + "\" differs from the loaded \"" + other.code + "\" only in letter case");
  if (errors.size() != before) return false;
  // The name is optional: a missing or empty one shows the code instead.
  if (locale.name.empty()) locale.name = locale.code;
  // Must come before the next line, which moves `locale` and its code away.
  files_[locale.code] = fileName;
  addLocale(std::move(locale), std::move(tables));
  return true;
}

void LocalizationService::addLocale(Locale locale, Tables tables) {
  // A copy, because the locale is moved into the list before its code is needed as the key of the
  // tables.
  std::string code = locale.code;
  auto it = std::find_if(locales_.begin(), locales_.end(), [&](const Locale& l) { return l.code == code; });
  // Replacing in place keeps the locale's position, which matters because the first locale can be
  // the fallback.
  if (it != locales_.end())
    *it = std::move(locale);
  else
    locales_.push_back(std::move(locale));
  tables_[code] = std::move(tables);
}

void LocalizationService::removeLocale(std::string_view code) {
  auto it =
      std::find_if(locales_.begin(), locales_.end(), [&](const Locale& l) { return equalsIgnoreCase(l.code, code); });
  if (it == locales_.end()) return;
  // The argument may differ in letter case, while the maps and the selection use the exact code.
  // It is copied because erasing the locale destroys the string it comes from.
  std::string exact = it->code;
  locales_.erase(it);
  if (auto t = tables_.find(exact); t != tables_.end()) tables_.erase(t);
  if (auto f = files_.find(exact); f != files_.end()) files_.erase(f);
  if (selected_ == exact) {
    // Cleared before the notice, so listeners are called with null and not with the removed
    // locale.
    selected_.clear();
    notify();
  }
}

std::string LocalizationService::sourceFileOf(std::string_view code) const {
  auto it = files_.find(code);
  return it == files_.end() ? std::string() : it->second;
}

// ---- initialisation ------------------------------------------------------------

void LocalizationService::initialize(MainThreadQueue& queue) {
  if (initialized_ || initializing_) return;
  initializing_ = true;
  // The waiting task must not keep the service alive. weak_from_this() is empty for an object that
  // no shared_ptr owns, and the task would then do nothing.
  std::weak_ptr<LocalizationService> self = weak_from_this();
  queue.post([self] {
    if (auto s = self.lock()) s->complete();
  });
}

// Settles the selection first and runs the waiting callbacks afterwards, so they see the chosen
// locale. Requested "PT" with "pt" available selects "pt" and skips the startup locale; requested
// "xx" is logged, and the startup locale gets its turn.
void LocalizationService::complete() {
  initializing_ = false;
  // Set before any listener runs, so a whenInitialized() call made from a listener runs at once
  // instead of joining the list.
  initialized_ = true;
  bool chosen = false;
  if (!requested_.empty()) {
    if (findLocale(requested_)) {
      chosen = selectLocale(requested_);
    } else {
      std::string known;
      for (auto& l : locales_) known += (known.empty() ? "" : ", ") + l.code;
      log::error("Unknown locale \"{}\" asked for; available: {}", requested_, known.empty() ? "none" : known);
    }
  }
  // A selection made before completion is kept over the startup locale. `chosen` also covers a
  // listener that cleared the requested selection during its notice: the startup locale does not
  // then replace that decision.
  if (!chosen && selected_.empty() && !startup_.empty() && findLocale(startup_)) selectLocale(startup_);
  auto pending = std::move(whenInitialized_);
  whenInitialized_.clear();
  for (auto& f : pending) f();
}

void LocalizationService::whenInitialized(std::function<void()> l) {
  if (initialized_)
    l();
  else
    whenInitialized_.push_back(std::move(l));
}

// ---- locales ---------------------------------------------------------------------

const Locale* LocalizationService::findLocale(std::string_view code) const {
  int i = indexOf(code);
  return i < 0 ? nullptr : &locales_[size_t(i)];
}

int LocalizationService::indexOf(std::string_view code) const {
  // An empty code means "no locale" throughout the class, so it matches nothing.
  if (code.empty()) return -1;
  // An exact match first, so two codes that differ only in case (refused
  // from files, possible from code) still find themselves.
  for (size_t i = 0; i < locales_.size(); ++i)
    if (locales_[i].code == code) return int(i);
  for (size_t i = 0; i < locales_.size(); ++i)
    if (equalsIgnoreCase(locales_[i].code, code)) return int(i);
  return -1;
}

// Looked up again on each call instead of kept as a pointer, because adding or removing locales
// can move the list's elements.
const Locale* LocalizationService::selectedLocale() const {
  if (selected_.empty()) return nullptr;
  return findLocale(selected_);
}

bool LocalizationService::selectLocale(std::string_view code) {
  const Locale* l = findLocale(code);
  if (!l) {
    log::warning("LocalizationService: no locale \"{}\" to select", code);
    return false;
  }
  // Compares the listed spelling, so asking for "PT" while "pt" is selected succeeds without a
  // notice.
  if (l->code == selected_) return true;
  // Stores the listed spelling, not the caller's: the tables are found by exact code, and "PT"
  // would find none of the texts of "pt".
  selected_ = l->code;
  notify();
  return true;
}

void LocalizationService::clearSelectedLocale() {
  if (selected_.empty()) return;
  selected_.clear();
  notify();
}

int LocalizationService::addSelectedLocaleListener(LocaleListener l) {
  // Ids count up and are not given out again, so removing an id twice cannot remove a later
  // listener.
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void LocalizationService::removeSelectedLocaleListener(int id) {
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

void LocalizationService::notify() {
  // Listeners may add or remove listeners (a text that switches a font, a
  // component that disables itself): each one still registered when its turn
  // comes is called once.
  std::vector<int> ids;
  // Works from a copy of the ids, because a listener that adds or removes others would invalidate
  // iterators into the list. Listeners added during the notice are not in the copy and wait for
  // the next change.
  for (auto& [id, l] : listeners_) ids.push_back(id);
  std::string at = selected_;
  for (int id : ids) {
    if (selected_ != at) return;  // a listener changed it again; that change notified everyone
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& p) { return p.first == id; });
    if (it == listeners_.end()) continue;
    LocaleListener l = it->second;  // the listener may remove itself while running
    l(selectedLocale());
  }
}

// ---- strings -----------------------------------------------------------------------

const LocalizationService::Tables* LocalizationService::tablesOf(std::string_view code) const {
  auto it = tables_.find(code);
  return it == tables_.end() ? nullptr : &it->second;
}

// A miss is not logged here; translate() does the reporting.
std::optional<std::string> LocalizationService::lookup(std::string_view table, std::string_view entry) const {
  if (selected_.empty()) return std::nullopt;
  return lookupIn(selected_, table, entry);
}

// An entry whose text is empty still counts as found and returns "", so translate() uses no
// fallback for it and missingTranslations() does not report it.
std::optional<std::string> LocalizationService::lookupIn(std::string_view code, std::string_view table,
                                                         std::string_view entry) const {
  const Tables* tables = tablesOf(code);
  if (!tables) return std::nullopt;
  auto t = tables->find(table);
  if (t == tables->end()) return std::nullopt;
  auto e = t->second.find(entry);
  if (e == t->second.end()) return std::nullopt;
  return e->second;
}

// With the fallback "en" and the locales "pt", "ar", the result is "pt". Null only when there are
// no locales.
const Locale* LocalizationService::fallbackLocale() const {
  if (const Locale* l = findLocale(fallback_)) return l;
  return locales_.empty() ? nullptr : &locales_.front();
}

std::string LocalizationService::translate(std::string_view table, std::string_view entry) const {
  if (auto text = lookup(table, entry)) return *text;
  if (selected_.empty() || entry.empty()) return std::string(entry);
  const Locale* fallback = fallbackLocale();
  std::optional<std::string> english;
  // When the fallback is itself the selected locale, the lookup above has already failed there, so
  // the key is shown.
  if (fallback && fallback->code != selected_) english = lookupIn(fallback->code, table, entry);
  // The separators keep different misses apart: without them, table "ab" with entry "c" and table
  // "a" with entry "bc" would share one key, and the second would go unreported.
  std::string key = selected_ + '\n' + std::string(table) + '\n' + std::string(entry);
  if (warned_.insert(key).second) {
    const Tables* tables = tablesOf(selected_);
    bool hasTable = tables && tables->find(table) != tables->end();
    const char* shown = english ? "the English text" : "the key";
    if (hasTable)
      log::warning("Localization: no entry \"{}\" in table \"{}\" of locale \"{}\"; showing {}", entry, table,
                   selected_, shown);
    else
      log::warning("Localization: no table \"{}\" in locale \"{}\" (entry \"{}\"); showing {}", table, selected_,
                   entry, shown);
  }
  return english ? *english : std::string(entry);
}

// Asks whether the entry exists in some loaded locale, whichever is selected, so content can be
// checked before a selection is made.
bool LocalizationService::hasEntryAnywhere(std::string_view table, std::string_view entry) const {
  for (auto& l : locales_)
    if (lookupIn(l.code, table, entry)) return true;
  return false;
}

// Compares in one direction only: an entry that another locale has and the fallback lacks is not
// reported. Without a fallback locale there is nothing to compare with, and the list is empty.
std::vector<ContentError> LocalizationService::missingTranslations() const {
  std::vector<ContentError> out;
  const Locale* fallback = fallbackLocale();
  if (!fallback) return out;
  const Tables* english = tablesOf(fallback->code);
  if (!english) return out;
  for (auto& l : locales_) {
    if (l.code == fallback->code) continue;
    std::string file = sourceFileOf(l.code);
    // Locales added from code have no file, so their code names them in the report.
    if (file.empty()) file = "locale " + l.code;
    for (auto& [table, entries] : *english)
      for (auto& [entry, text] : entries)
        if (!lookupIn(l.code, table, entry))
          out.push_back({file, "/tables/" + pointerEscape(table),
                         "no text for \"" + entry + "\", which " + fallback->name + " has"});
  }
  return out;
}

}  // namespace eng
