#pragma once
// Persistent key/value preferences (int, float, string) in one SQLite file.
// Every write is committed at once (WAL), so killing the process at any
// moment loses no acknowledged value and never corrupts the store.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// PRAGMA application_id of a preferences file: "LLpf".
inline constexpr int32_t kPrefsApplicationId = 0x4C4C7066;

class PrefsStore {
 public:
  // ":memory:" for a store that lives only as long as the object. A file
  // that cannot be opened, or is not our store (another program's database,
  // a newer game's store), is logged once and left untouched; the store
  // then lives in memory so the game still runs. A damaged store of ours is
  // moved aside and the game starts with defaults in a new file. Our files
  // are recognised by their application id (SqliteDatabase.h).
  explicit PrefsStore(const std::string& path);
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // The default data file: $XDG_DATA_HOME/<game>/prefs.db, else
  // ~/.local/share/<game>/prefs.db; `dataDir` overrides the folder.
  static std::string defaultPath(const std::string& game, const std::string& dataDir = {});

  int getInt(std::string_view key, int def = 0) const;
  float getFloat(std::string_view key, float def = 0) const;
  std::string getString(std::string_view key, std::string_view def = {}) const;
  // False when the write failed (logged); the old value stays.
  bool setInt(std::string_view key, int value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);
  bool hasKey(std::string_view key) const;
  bool deleteKey(std::string_view key);
  bool deleteAll();
  bool persistent() const { return persistent_; }
  // The open file; ":memory:" when the store lives in memory.
  const std::string& path() const { return path_; }
  // The file asked for, even when the store fell back to memory.
  const std::string& requestedPath() const { return requestedPath_; }
  // Set when the file asked for was damaged (moved aside: persistent()
  // stays true) or could not be used (in memory); the text of the log line,
  // for the front end to say so on screen.
  const std::string& recoveryNotice() const { return recoveryNotice_; }
  // SQLite's own integrity check ("ok" when sound).
  std::string integrityCheck() const;

 private:
  enum class Kind { Int = 0, Float = 1, String = 2 };
  struct Row {
    Kind kind;
    long long i;
    double f;
    std::string s;
  };
  std::optional<Row> read(std::string_view key) const;
  bool write(std::string_view key, Kind kind, long long i, double f, std::string_view s);
  bool exec(const char* sql) const;

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string requestedPath_;
  bool persistent_ = false;
  std::string recoveryNotice_;
};

}  // namespace eng
