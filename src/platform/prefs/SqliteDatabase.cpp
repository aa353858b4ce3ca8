/*
 * Decides whether a database file belongs to the caller before SQLite may write to it, then opens,
 * stamps and checks it. openOwn reads the raw header first and turns away files with a foreign
 * stamp or a newer schema. Files that pass go to setUp, whose result separates damage from other
 * failures: damage leads to moveAside and a second setUp on a fresh file, while other failures
 * leave the file in place. Statement and exec run the SQL and log what goes wrong, both here and
 * for the stores built on top.
 */
#include "platform/prefs/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace eng::sqlite {

namespace fs = std::filesystem;

namespace {

// The 100-byte header of an SQLite file, read without SQLite: asking SQLite
// to open another program's file read-write may already create journal or
// shared-memory files beside it.
struct Header {
  // The flags are filled in stages: regular implies exists, and empty or sqlite implies regular.
  // The two numbers mean something only when sqlite is true.
  bool exists = false;
  bool regular = false;
  bool empty = false;
  bool sqlite = false;
  int32_t userVersion = 0;
  int32_t applicationId = 0;
};

// SQLite stores header numbers with the highest byte first, whatever the machine: bytes 0, 0, 1, 2
// give 258. The shifts are done unsigned so that a high first byte does not shift into the sign
// bit.
int32_t bigEndian(const unsigned char* p) {
  return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

Header readHeader(const std::string& path) {
  Header h;
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return h;
  h.exists = true;
  if (!fs::is_regular_file(status)) return h;  // a folder, a FIFO: leave it alone
  h.regular = true;
  // SQLite treats a file of zero bytes as a new database, so it is reported apart from one with
  // unknown content.
  if (fs::file_size(path, ec) == 0 && !ec) {
    h.empty = true;
    return h;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return h;
  unsigned char b[100] = {};
  size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  // The 16 bytes compared include the string's closing zero, which is part of SQLite's signature.
  // A file shorter than the full header cannot be a database.
  if (n < sizeof b || std::memcmp(b, "SQLite format 3", 16) != 0) return h;
  h.sqlite = true;
  // The SQLite file format puts user_version at offset 60 and application_id at offset 68.
  h.userVersion = bigEndian(b + 60);
  h.applicationId = bigEndian(b + 68);
  return h;
}

std::string hex(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", unsigned(v));
  return buf;
}

// An unstamped file is looked at read-only and immutable: no lock, no
// journal, nothing written.
bool looksAdoptable(const std::string& path, const Schema& schema) {
  // Calling an empty std::function would throw, so a schema without this test adopts nothing.
  if (!schema.adoptUnstamped) return false;
  std::string uri = "file:" + path + "?mode=ro&immutable=1";
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            schema.adoptUnstamped(db);
  // SQLite may hand out a handle even when opening fails, so it is closed on both paths; closing
  // null does nothing.
  sqlite3_close(db);
  return ok;
}

std::string setupSql(const Schema& s, bool create) {
  std::string sql = "BEGIN IMMEDIATE;";
  sql += "PRAGMA application_id = " + std::to_string(s.applicationId) + ";";
  sql += "PRAGMA user_version = " + std::to_string(s.version) + ";";
  if (create) sql += s.createSql;
  sql += "COMMIT;";
  return sql;
}

}  // namespace

bool exec(sqlite3* db, const char* sql, const char* what) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    log::error("{}: {} ({})", what, err ? err : sqlite3_errmsg(db), sql);
    // The message was allocated by SQLite and must be released by it, after the log line has used
    // it.
    sqlite3_free(err);
    return false;
  }
  return true;
}

namespace {

// Looks at the connection's most recent error, so it must be called before any other SQLite call
// on db replaces that error.
bool damagedCode(sqlite3* db) {
  int code = sqlite3_errcode(db);
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

enum class Setup { Ok, Damaged, Failed };

// Opens and sets up a file found to be ours (or to be created). Damaged
// means the file's own fault; Failed anything else (a lock, the folder).
Setup setUp(const std::string& path, const Schema& schema, bool create, bool stamp, sqlite3*& out,
            std::string& reason) {
  out = nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    reason = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return Setup::Failed;
  }
  // Another process holding the lock is waited for up to two seconds before a statement fails as
  // busy.
  sqlite3_busy_timeout(db, 2000);
  // Stamped and given its tables before WAL is switched on, so the stamp is
  // in the main file from the first moment: a kill right after creation
  // still leaves a file the next run recognises.
  bool ok = (!stamp || exec(db, setupSql(schema, create).c_str(), schema.what)) &&
            exec(db, "PRAGMA journal_mode=WAL;", schema.what) && exec(db, "PRAGMA synchronous=FULL;", schema.what);
  // SQLite reads the file only when a statement needs it, so a damaged file often passes the open
  // above and first shows here.
  if (!ok) {
    reason = sqlite3_errmsg(db);
    Setup s = damagedCode(db) ? Setup::Damaged : Setup::Failed;
    sqlite3_close(db);
    return s;
  }
  std::string check;
  {
    Statement st(db, "PRAGMA quick_check;", schema.what);
    if (st.row()) {
      auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      check = t ? t : "";
    } else {
      check = sqlite3_errmsg(db);
      // A check that could not run, for example because of a lock, says nothing about the file's
      // content, so the file must not be treated as damaged.
      if (!damagedCode(db)) {
        reason = check;
        sqlite3_close(db);
        return Setup::Failed;
      }
    }
  }
  if (check != "ok") {
    reason = "the integrity check failed: " + check;
    sqlite3_close(db);
    return Setup::Damaged;
  }
  // Handed out only after every check has passed; on the other paths the caller's handle stays
  // null.
  out = db;
  return Setup::Ok;
}

// Renames the file and its journals out of the way; nothing is deleted but
// the shared-memory index, which SQLite rebuilds.
bool moveAside(const std::string& path, std::string& to, std::string& error) {
  std::error_code ec;
  fs::path aside = path + ".unreadable";
  // A name also counts as taken when only its -wal file exists, or the renamed database would be
  // paired with a stranger's log. The names tried are .unreadable, .unreadable-2, .unreadable-3
  // and so on.
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n)
    aside = path + ".unreadable-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // SQLite finds a journal by the database's name, so these must follow the rename. The -wal file
  // can hold committed data that is not yet in the main file, and one left behind would sit beside
  // the new database.
  for (const char* journal : {"-wal", "-journal"})
    if (fs::exists(path + journal, ec)) fs::rename(path + journal, aside.string() + journal, ec);
  fs::remove(path + "-shm", ec);
  to = aside.string();
  return true;
}

}  // namespace

Opened openOwn(const std::string& path, const Schema& schema) {
  Opened o;
  // Nothing can exist beforehand in memory, so the header checks are skipped and the tables are
  // always created.
  if (path == ":memory:") {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK ||
        !exec(db, setupSql(schema, true).c_str(), schema.what)) {
      o.reason = db ? sqlite3_errmsg(db) : "cannot open";
      sqlite3_close(db);
      return o;
    }
    o.db = db;
    o.result = OpenResult::Created;
    return o;
  }
  Header h = readHeader(path);
  bool create = !h.exists || h.empty;
  std::string damage;
  if (h.exists && !h.regular) {
    o.reason = "not a regular file";
    return o;
  }
  if (h.exists && !h.empty) {
    if (!h.sqlite) {
      damage = "it is not an SQLite database";
    } else if (h.applicationId == 0 && h.userVersion == 0) {
      // Both numbers zero means no stamp at all, which many ordinary databases share, so the
      // content has to decide. A zero id with a non-zero version falls to the next branch instead.
      if (!looksAdoptable(path, schema)) {
        o.result = OpenResult::Foreign;
        o.reason = "another program's database (no application id)";
        return o;
      }
    } else if (h.applicationId != schema.applicationId) {
      o.result = OpenResult::Foreign;
      o.reason = "another program's database (application id " + hex(h.applicationId) + ")";
      return o;
    } else if (h.userVersion > schema.version) {
      // With schema version 1, a file marked 2 is refused here although its application id
      // matches.
      o.result = OpenResult::Foreign;
      o.reason = "written by a newer version of the game (schema " + std::to_string(h.userVersion) + ")";
      return o;
    }
  }
  if (damage.empty()) {
    // The stamp is written for a new file and for an adopted one, whose id is still 0; a file
    // already carrying our id is not stamped again.
    Setup s = setUp(path, schema, create, create || h.applicationId == 0, o.db, o.reason);
    if (s == Setup::Ok) {
      o.result = create ? OpenResult::Created : OpenResult::Opened;
      return o;
    }
    // The result still has its initial value Failed, and the reason was filled in by setUp.
    if (s == Setup::Failed) return o;
    damage = o.reason;
  }
  std::string error;
  if (!moveAside(path, o.movedTo, error)) {
    o.reason = damage + ", and it could not be moved aside (" + error + ")";
    return o;
  }
  std::string why;
  // The path is free now, so this creates and stamps a new file. Its error goes into a separate
  // string, so the final reason can name both the damage and this second failure.
  if (setUp(path, schema, true, true, o.db, why) != Setup::Ok) {
    o.reason = damage + "; it was moved to \"" + o.movedTo + "\", but a new file could not be made (" + why + ")";
    o.movedTo.clear();
    return o;
  }
  o.result = OpenResult::Recreated;
  o.reason = damage;
  return o;
}

// sql and what are kept as pointers, not copied, so both must outlive the statement; string
// literals do.
Statement::Statement(sqlite3* db, const char* sql, const char* what) : db_(db), sql_(sql), what_(what) {
  if (!db_) {
    failed_ = true;
    return;
  }
  if (sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr) != SQLITE_OK) {
    log::error("{}: {} ({})", what_, sqlite3_errmsg(db_), sql_);
    sqlite3_finalize(st_);
    // With st_ null the binds do nothing and row() returns false, so callers may go on without
    // testing first.
    st_ = nullptr;
    failed_ = true;
  }
}

Statement::~Statement() { sqlite3_finalize(st_); }

void Statement::bindText(int i, std::string_view s) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the view's text may go away after the
  // call. The length is passed along, so the view needs no closing zero. Parameter numbers start
  // at 1.
  if (st_) sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
}
void Statement::bindInt64(int i, long long v) {
  if (st_) sqlite3_bind_int64(st_, i, v);
}
void Statement::bindDouble(int i, double v) {
  if (st_) sqlite3_bind_double(st_, i, v);
}

void Statement::reset() {
  if (st_) sqlite3_reset(st_);
}

bool Statement::row() {
  if (!st_) return false;
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  // Reaching the end is not an error; anything else is logged and remembered in failed_, since the
  // return value is false in both cases.
  if (rc != SQLITE_DONE) {
    log::error("{}: {} ({})", what_, sqlite3_errmsg(db_), sql_);
    failed_ = true;
  }
  return false;
}

bool Statement::run() {
  // Rows are thrown away; a write normally yields none and ends on the first step.
  while (row()) {
  }
  return !failed_;
}

}  // namespace eng::sqlite
