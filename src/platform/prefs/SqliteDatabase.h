#pragma once
// Opening an SQLite file that belongs to this game, and only such a file.
// Preferences and save slots each stamp their file with an application id
// (and a schema version in user_version) when they create it; a file at
// their path that carries another stamp, or is not SQLite at all, is left
// exactly as it was: not opened for writing, not switched to WAL, no table
// added. The caller then runs on an in-memory database and says so once.
//
// A file that is damaged (SQLite calls it corrupt or not a database, its
// quick check fails, or it does not even carry SQLite's header) is taken to
// be ours: it is renamed to PATH.unreadable (-2, -3, ... when taken), its
// journal files with it, so no byte is lost, and a new file is created in
// its place. Any other failure (locked by another process, a read-only
// folder) leaves the file where it is with its data.
//
// Every failed statement through exec() and Statement is logged with what
// it was for, so a write that fails never fails silently.
//
//   static const eng::sqlite::Schema kSaves{"Save slots", 0x4C4C5356, 1,
//       "CREATE TABLE slots (...);"};
//   eng::sqlite::Opened o = eng::sqlite::openOwn(path, kSaves);
//   if (o.result == eng::sqlite::OpenResult::Foreign) ... o.reason ...
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace eng::sqlite {

struct Schema {
  const char* what;        // names the store in log lines ("Preferences")
  int32_t applicationId;   // PRAGMA application_id of our files of this kind
  int32_t version;         // PRAGMA user_version written on creation
  const char* createSql;   // the tables, run once on a new file
  // A file with no stamp at all (application id and user_version 0) that
  // this returns true for is ours from before stamps and gets stamped; may
  // be empty. It only reads.
  std::function<bool(sqlite3*)> adoptUnstamped;
};

enum class OpenResult {
  Created,    // a new (or empty) file, now stamped and with its tables
  Opened,     // our own file
  Recreated,  // our file was damaged: moved to `movedTo`, a new one created
  Foreign,    // another program's file, or a newer game's: left untouched
  Failed,     // could not be opened or set up (the reason says why)
};

struct Opened {
  sqlite3* db = nullptr;  // null unless Created, Opened or Recreated; the caller closes it
  OpenResult result = OpenResult::Failed;
  std::string reason;     // for Recreated (what was wrong), Foreign and Failed
  std::string movedTo;    // for Recreated
};

// Opens `path` read-write in WAL mode with full sync when it is ours (or
// new). A newer schema version than `schema.version` counts as foreign:
// an older game must not write into a newer game's file. ":memory:" gives
// a stamped in-memory database with the tables.
Opened openOwn(const std::string& path, const Schema& schema);

// Runs SQL without results; logs "WHAT: MESSAGE (SQL)" on failure.
bool exec(sqlite3* db, const char* sql, const char* what);

// A prepared statement whose failures (prepare or step) are logged.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql, const char* what);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return st_ != nullptr; }
  sqlite3_stmt* get() const { return st_; }
  void bindText(int i, std::string_view s);
  void bindInt64(int i, long long v);
  void bindDouble(int i, double v);
  // Ready to step again with new bindings (the earlier ones are kept).
  void reset();
  // One step: true for a row (SQLITE_ROW), false when done or failed (a
  // failure is logged; failed() then tells it apart from done).
  bool row();
  // Steps to the end; true on SQLITE_DONE, else logged and false.
  bool run();
  bool failed() const { return failed_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  const char* sql_;
  const char* what_;
  bool failed_ = false;
};

}  // namespace eng::sqlite
