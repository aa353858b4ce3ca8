/*
 * Keeps typed preferences as rows of one SQLite table, each row tagged with the kind of its value.
 * The constructor asks sqlite::openOwn for the file and falls back to an in-memory database when
 * that yields no handle, leaving a notice for the player. The typed getters all go through read()
 * and the setters through write(), which share the one connection in db_. If even the memory
 * database fails, db_ stays null: reads then give defaults and writes return false.
 */
#include "platform/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/prefs/SqliteDatabase.h"

namespace eng {

namespace fs = std::filesystem;

namespace {
constexpr const char* kWhat = "Preferences";
// There is one value column per kind, and the kind column says which of them counts.
// isUnstampedStore searches for this column list as text, so changing the columns here must not
// change the text it looks for in old files.
constexpr const char* kCreate =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, i INTEGER, f REAL, s TEXT) "
    "WITHOUT ROWID;";

// Stores written before files were stamped hold exactly our one table.
bool isUnstampedStore(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master;", -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return false;
  }
  int tables = 0;
  bool ours = false;
  // sqlite_master also lists indexes, views and triggers, so any extra object raises the count
  // above one and the file is refused. That is why it is enough for `ours` to describe the last
  // row only.
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++tables;
    auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    ours = name && sql && std::string_view(name) == "prefs" &&
           std::string_view(sql).find("key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, i INTEGER, f REAL, s TEXT") !=
               std::string_view::npos;
  }
  sqlite3_finalize(st);
  return tables == 1 && ours;
}

const sqlite::Schema& schema() {
  static const sqlite::Schema s{kWhat, kPrefsApplicationId, 1, kCreate, isUnstampedStore};
  return s;
}
}  // namespace

std::string PrefsStore::defaultPath(const std::string& game, const std::string& dataDir) {
  fs::path dir;
  // A given folder is used as it is, without the game's name. An environment variable that is set
  // but empty counts as unset. With HOME=/home/u and game "foo", the last line gives
  // /home/u/.local/share/foo/prefs.db.
  if (!dataDir.empty()) {
    dir = dataDir;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dir = fs::path(xdg) / game;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = fs::path(home) / ".local" / "share" / game;
  } else {
    dir = fs::current_path() / ("." + game);
  }
  return (dir / "prefs.db").string();
}

PrefsStore::PrefsStore(const std::string& path) : requestedPath_(path) {
  if (path != ":memory:") {
    std::error_code ec;
    // The error code is ignored on purpose of flow: if the folder is missing afterwards, opening
    // the file fails and gives the reason.
    fs::create_directories(fs::path(path).parent_path(), ec);
    sqlite::Opened o = sqlite::openOwn(path, schema());
    // A handle comes back for a created, opened or recreated file; only the last leaves a notice,
    // since the player's old values are gone from the store.
    if (o.db) {
      db_ = o.db;
      path_ = path;
      persistent_ = true;
      if (o.result == sqlite::OpenResult::Recreated) {
        recoveryNotice_ = "Preferences at \"" + path + "\" could not be read (" + o.reason + "); it was moved to \"" +
                          o.movedTo + "\" and the game starts with default preferences";
        log::error("{}", recoveryNotice_);
      }
      return;
    }
    if (o.result == sqlite::OpenResult::Foreign)
      recoveryNotice_ = "Preferences: \"" + path + "\" is " + o.reason +
                        "; it is left untouched and this run keeps preferences in memory only";
    else
      recoveryNotice_ = "Preferences at \"" + path + "\" cannot be used (" + o.reason + "); this run keeps them in memory only";
    log::error("{}", recoveryNotice_);
  }
  // persistent_ keeps its initial false here, and path_ no longer names the file asked for.
  path_ = ":memory:";
  db_ = sqlite::openOwn(":memory:", schema()).db;
}

PrefsStore::~PrefsStore() {
  if (db_) sqlite3_close(db_);
}

bool PrefsStore::exec(const char* sql) const { return sqlite::exec(db_, sql, kWhat); }

std::optional<PrefsStore::Row> PrefsStore::read(std::string_view key) const {
  if (!db_) return std::nullopt;
  sqlite::Statement st(db_, "SELECT kind, i, f, s FROM prefs WHERE key = ?1;", kWhat);
  if (!st) return std::nullopt;
  st.bindText(1, key);
  if (!st.row()) return std::nullopt;
  Row r;
  r.kind = Kind(sqlite3_column_int(st.get(), 0));
  r.i = sqlite3_column_int64(st.get(), 1);
  r.f = sqlite3_column_double(st.get(), 2);
  // setInt and setFloat pass a view without data, which SQLite binds as NULL; the column then
  // reads as null and r.s stays empty.
  if (auto* t = sqlite3_column_text(st.get(), 3)) r.s = reinterpret_cast<const char*>(t);
  return r;
}

// Insert and update are one statement, so a key is never briefly absent. Every value column is
// overwritten, so a key may change kind: setInt of 3 over a string leaves kind 0, i 3, f 0 and no
// text.
bool PrefsStore::write(std::string_view key, Kind kind, long long i, double f, std::string_view s) {
  if (!db_) return false;
  sqlite::Statement st(db_,
                       "INSERT INTO prefs (key, kind, i, f, s) VALUES (?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT(key) DO UPDATE SET kind = ?2, i = ?3, f = ?4, s = ?5;",
                       kWhat);
  if (!st) return false;
  st.bindText(1, key);
  st.bindInt64(2, int(kind));
  st.bindInt64(3, i);
  st.bindDouble(4, f);
  st.bindText(5, s);
  if (!st.run()) {
    log::error("Preferences: writing \"{}\" failed", key);
    return false;
  }
  return true;
}

// Reads of the wrong kind give the default, as a missing key does.
int PrefsStore::getInt(std::string_view key, int def) const {
  auto r = read(key);
  // The narrowing loses nothing for values stored by setInt, which takes an int.
  return r && r->kind == Kind::Int ? int(r->i) : def;
}
float PrefsStore::getFloat(std::string_view key, float def) const {
  auto r = read(key);
  return r && r->kind == Kind::Float ? float(r->f) : def;
}
std::string PrefsStore::getString(std::string_view key, std::string_view def) const {
  auto r = read(key);
  return r && r->kind == Kind::String ? r->s : std::string(def);
}
bool PrefsStore::setInt(std::string_view key, int value) { return write(key, Kind::Int, value, 0, {}); }
bool PrefsStore::setFloat(std::string_view key, float value) { return write(key, Kind::Float, 0, value, {}); }
bool PrefsStore::setString(std::string_view key, std::string_view value) {
  return write(key, Kind::String, 0, 0, value);
}
// True for a key of any kind, so a getter of another kind may still return its default.
bool PrefsStore::hasKey(std::string_view key) const { return read(key).has_value(); }

bool PrefsStore::deleteKey(std::string_view key) {
  if (!db_) return false;
  sqlite::Statement st(db_, "DELETE FROM prefs WHERE key = ?1;", kWhat);
  if (!st) return false;
  st.bindText(1, key);
  // Deleting a key that does not exist also succeeds, because the statement runs to its end
  // without an error.
  return st.run();
}

bool PrefsStore::deleteAll() { return db_ && exec("DELETE FROM prefs;"); }

std::string PrefsStore::integrityCheck() const {
  if (!db_) return "no database";
  sqlite::Statement st(db_, "PRAGMA integrity_check;", kWhat);
  // Only the first row is read: "ok", or the first problem found.
  if (!st.row()) return "check failed";
  return reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
}

}  // namespace eng
