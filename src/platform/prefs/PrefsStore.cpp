#include "platform/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {
// Statements are prepared per call: the store is written a handful of times
// per level, and this keeps the object free of cached state.
struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
  ~Statement() { sqlite3_finalize(st); }
  explicit operator bool() const { return st != nullptr; }
  void bindText(int i, std::string_view s) { sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT); }
};
}  // namespace

std::string PrefsStore::defaultPath(const std::string& game, const std::string& dataDir) {
  fs::path dir;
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

PrefsStore::PrefsStore(const std::string& path) {
  if (path != ":memory:") {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (openAt(path)) {
      persistent_ = true;
      return;
    }
    log::error("Preferences at \"{}\" cannot be used; this run keeps them in memory only", path);
  }
  openAt(":memory:");
}

PrefsStore::~PrefsStore() {
  if (db_) sqlite3_close(db_);
}

bool PrefsStore::exec(const char* sql) const {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    log::error("Preferences: {} ({})", err ? err : "error", sql);
    sqlite3_free(err);
    return false;
  }
  return true;
}

bool PrefsStore::openAt(const std::string& path) {
  if (db_) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  path_ = path;
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // WAL with full sync: each committed write survives a kill at any point.
  bool ok = exec("PRAGMA journal_mode=WAL;") && exec("PRAGMA synchronous=FULL;") &&
            exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                 "i INTEGER, f REAL, s TEXT) WITHOUT ROWID;");
  if (!ok) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  return ok;
}

std::optional<PrefsStore::Row> PrefsStore::read(std::string_view key) const {
  if (!db_) return std::nullopt;
  Statement st(db_, "SELECT kind, i, f, s FROM prefs WHERE key = ?1;");
  if (!st) return std::nullopt;
  st.bindText(1, key);
  if (sqlite3_step(st.st) != SQLITE_ROW) return std::nullopt;
  Row r;
  r.kind = Kind(sqlite3_column_int(st.st, 0));
  r.i = sqlite3_column_int64(st.st, 1);
  r.f = sqlite3_column_double(st.st, 2);
  if (auto* t = sqlite3_column_text(st.st, 3)) r.s = reinterpret_cast<const char*>(t);
  return r;
}

bool PrefsStore::write(std::string_view key, Kind kind, long long i, double f, std::string_view s) {
  if (!db_) return false;
  Statement st(db_, "INSERT INTO prefs (key, kind, i, f, s) VALUES (?1, ?2, ?3, ?4, ?5) "
                    "ON CONFLICT(key) DO UPDATE SET kind = ?2, i = ?3, f = ?4, s = ?5;");
  if (!st) return false;
  st.bindText(1, key);
  sqlite3_bind_int(st.st, 2, int(kind));
  sqlite3_bind_int64(st.st, 3, i);
  sqlite3_bind_double(st.st, 4, f);
  st.bindText(5, s);
  if (sqlite3_step(st.st) != SQLITE_DONE) {
    log::error("Preferences: writing \"{}\" failed: {}", key, sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

// Reads of the wrong kind give the default, as a missing key does.
int PrefsStore::getInt(std::string_view key, int def) const {
  auto r = read(key);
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
bool PrefsStore::hasKey(std::string_view key) const { return read(key).has_value(); }

bool PrefsStore::deleteKey(std::string_view key) {
  if (!db_) return false;
  Statement st(db_, "DELETE FROM prefs WHERE key = ?1;");
  if (!st) return false;
  st.bindText(1, key);
  return sqlite3_step(st.st) == SQLITE_DONE;
}

bool PrefsStore::deleteAll() { return db_ && exec("DELETE FROM prefs;"); }

std::string PrefsStore::integrityCheck() const {
  if (!db_) return "no database";
  Statement st(db_, "PRAGMA integrity_check;");
  if (!st || sqlite3_step(st.st) != SQLITE_ROW) return "check failed";
  return reinterpret_cast<const char*>(sqlite3_column_text(st.st, 0));
}

}  // namespace eng
