/*
 * Runs PrefsStore in memory and on real SQLite files, and checks what is left on disk as well as
 * what the object answers. A file test makes its own folder with tempDir, prepares prefs.db
 * through the store, raw SQL or plain bytes, and then opens a PrefsStore on it. Where the file is
 * inspected afterwards, the store sits in an inner scope, so that its connection is closed first.
 * The last test forks a writer, kills it and checks that what it had reported as written is still
 * there.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
fs::path tempDir(const char* tag) {
  // The process id keeps test runs side by side apart. Within one process the same tag gives the
  // same folder, so the removal below also clears what the previous pass of a loop left.
  fs::path d = fs::temp_directory_path() / (std::string("prefs-") + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(PrefsStore, ValuesWithDefaultsKeysAndDeletion) {
  PrefsStore p(":memory:");
  EXPECT_EQ(p.getInt("levelAt", 1), 1);
  EXPECT_EQ(p.getString("LocaleCode", "en"), "en");
  EXPECT_FALSE(p.hasKey("levelAt"));
  p.setInt("levelAt", 4);
  p.setFloat("volume", 0.25f);
  p.setString("LocaleCode", "pt-BR");
  // Pasted into the text of a statement, these quotes would end the literal early. The value has
  // to come back unchanged, and the later calls still need the table.
  p.setString("quote", "it's \"fine\"; DROP TABLE prefs; --");
  EXPECT_EQ(p.getInt("levelAt"), 4);
  EXPECT_FLOAT_EQ(p.getFloat("volume"), 0.25f);
  EXPECT_EQ(p.getString("LocaleCode"), "pt-BR");
  EXPECT_EQ(p.getString("quote"), "it's \"fine\"; DROP TABLE prefs; --");
  EXPECT_EQ(p.getFloat("levelAt", -1), -1);  // another kind reads as the default
  p.setInt("levelAt", 5);                    // overwrite
  EXPECT_EQ(p.getInt("levelAt"), 5);
  EXPECT_TRUE(p.deleteKey("levelAt"));
  EXPECT_FALSE(p.hasKey("levelAt"));
  p.deleteAll();
  EXPECT_FALSE(p.hasKey("LocaleCode"));
}

TEST(PrefsStore, ValuesPersistAndTheDefaultFolderFollowsTheEnvironment) {
  fs::path dir = tempDir("persist");
  // A folder given by the caller is used as it is: the name "lastlight" does not appear in the
  // path. Without one, as further down, the name becomes a subfolder of XDG_DATA_HOME.
  std::string path = PrefsStore::defaultPath("lastlight", dir.string());
  EXPECT_EQ(path, (dir / "prefs.db").string());
  {
    PrefsStore p(path);
    EXPECT_TRUE(p.persistent());
    p.setInt("levelAt", 3);
  }
  PrefsStore again(path);
  EXPECT_EQ(again.getInt("levelAt"), 3);
  // The environment belongs to the whole process, so the variable is removed again right after the
  // check and does not reach later tests.
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  EXPECT_EQ(PrefsStore::defaultPath("lastlight"), (dir / "lastlight" / "prefs.db").string());
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(dir);
}

namespace {
// Binary mode gives the exact bytes, so two readings can be compared for equality. A file that
// cannot be opened reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
// Runs SQL on a database of another program (or ours from before stamps).
void makeDatabase(const fs::path& p, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // When the last connection to a WAL database closes, SQLite folds the log into the main file, so
  // the store under test finds everything in one file.
  sqlite3_close(db);
}
}  // namespace

TEST(PrefsStore, AFileThatIsNotOurStoreIsLeftUntouchedAndTheGameRunsOnMemory) {
  // The reason is the middle part of the expected notice. It prints an application id as eight hex
  // digits, so 1234 becomes 0x000004D2, and takes the schema number from user_version, here 99.
  struct Case {
    const char* name;
    const char* sql;
    const char* reason;
  } cases[] = {
      {"other app", "PRAGMA application_id = 1234; CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine');",
       "another program's database (application id 0x000004D2)"},
      {"unstamped, other tables", "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine');",
       "another program's database (no application id)"},
      {"same table name, other columns", "CREATE TABLE prefs (name TEXT, value BLOB);",
       "another program's database (no application id)"},
      {"newer game", "PRAGMA application_id = 1280077926; PRAGMA user_version = 99; CREATE TABLE x (y);",
       "written by a newer version of the game (schema 99)"},
  };
  for (auto& c : cases) {
    fs::path dir = tempDir("foreign");
    fs::path file = dir / "prefs.db";
    makeDatabase(file, c.sql);
    // Taken after the SQL connection has closed and before the store opens the file. Even a
    // changed header field, such as the journal mode or the application id, would show in the
    // comparison below.
    std::string before = readAll(file);
    std::string notice = "Preferences: \"" + file.string() + "\" is " + c.reason +
                         "; it is left untouched and this run keeps preferences in memory only";
    LogCapture cap;
    {
      PrefsStore p(file.string());
      EXPECT_FALSE(p.persistent()) << c.name;
      EXPECT_EQ(p.recoveryNotice(), notice) << c.name;
      EXPECT_TRUE(p.setInt("levelAt", 2)) << c.name << ": in memory for this run";
      EXPECT_EQ(p.getInt("levelAt"), 2) << c.name;
    }
    EXPECT_EQ(cap.count(notice), 1) << c.name << "\n" << cap.dump();
    EXPECT_EQ(readAll(file), before) << c.name;
    // SQLite keeps these side files next to a database in WAL mode; none may remain beside a file
    // that is not ours.
    EXPECT_FALSE(fs::exists(dir / "prefs.db-wal")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "prefs.db-shm")) << c.name;
    fs::remove_all(dir);
  }
}

// A damaged store of ours (or a file at its path that is not even SQLite)
// keeps every byte under another name; the game starts with defaults in a
// new file, and says so once.
TEST(PrefsStore, ADamagedStoreIsMovedAsideAndTheGameStartsWithDefaults) {
  // damage is a plain function pointer, so the lambdas cannot capture anything and get the path as
  // their argument.
  struct Case {
    const char* name;
    void (*damage)(const fs::path&);
    const char* reason;
  } cases[] = {
      {"not SQLite", [](const fs::path& f) { std::ofstream(f) << "half a line of some"; },
       "it is not an SQLite database"},
      {"pages overwritten",
       [](const fs::path& f) {
         { PrefsStore p(f.string()); p.setInt("levelAt", 4); }
         // The store above has gone out of scope, so nothing holds the file open. Opening for in
         // and out together keeps the existing content; out alone would truncate it.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         // The first 100 bytes are SQLite's file header. They stay intact, so the file still
         // passes as a database, and the damage at offsets 100 to 3099 is met only when the page
         // is read.
         io.seekp(100);
         io << std::string(3000, '\xA5');
       },
       "database disk image is malformed"},
  };
  for (auto& c : cases) {
    fs::path dir = tempDir("damaged");
    fs::path file = dir / "prefs.db";
    c.damage(file);
    std::string before = readAll(file);
    LogCapture cap;
    {
      PrefsStore p(file.string());
      EXPECT_TRUE(p.persistent()) << c.name;
      // In the second case the damaged file held 4; the default 1 shows that nothing of it was
      // carried over.
      EXPECT_EQ(p.getInt("levelAt", 1), 1) << c.name;
      EXPECT_TRUE(p.setInt("levelAt", 2)) << c.name;
      EXPECT_EQ(p.recoveryNotice(), "Preferences at \"" + file.string() + "\" could not be read (" + c.reason +
                                        "); it was moved to \"" + file.string() +
                                        ".unreadable\" and the game starts with default preferences")
          << c.name;
      EXPECT_EQ(cap.count(p.recoveryNotice()), 1) << c.name << "\n" << cap.dump();
    }
    EXPECT_EQ(readAll(dir / "prefs.db.unreadable"), before) << c.name;
    EXPECT_EQ(PrefsStore(file.string()).getInt("levelAt"), 2) << c.name << ": the new file is kept";
    fs::remove_all(dir);
  }
}

TEST(PrefsStore, OurFilesAreStampedAndAStoreFromBeforeStampsKeepsItsValues) {
  fs::path dir = tempDir("stamp");
  fs::path file = dir / "prefs.db";
  // What the game wrote before files carried an application id.
  makeDatabase(file,
               "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER "
               "NOT NULL, i INTEGER, f REAL, s TEXT) WITHOUT ROWID; INSERT INTO prefs VALUES ('levelAt', 0, 4, 0, '');");
  {
    LogCapture cap;
    PrefsStore p(file.string());
    EXPECT_TRUE(p.persistent()) << cap.dump();
    EXPECT_EQ(p.getInt("levelAt"), 4);
  }
  // The store is closed by now. A separate raw connection reads the id, so the check rests on the
  // file and not on the store's own word.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA application_id;", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), kPrefsApplicationId);
  sqlite3_finalize(st);
  sqlite3_close(db);
  fs::remove_all(dir);
}

TEST(PrefsStore, AFailedStatementIsLogged) {
  fs::path dir = tempDir("failed");
  fs::path file = dir / "prefs.db";
  { PrefsStore p(file.string()); }
  // The application id is in the file header and outlives the dropped table, so the store still
  // accepts the file as its own. The missing columns show only when a statement uses them.
  makeDatabase(file, "DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER);");
  LogCapture cap;
  PrefsStore p(file.string());
  ASSERT_TRUE(p.persistent());
  EXPECT_FALSE(p.setInt("levelAt", 2));
  bool logged = false;
  for (auto& l : cap.lines())
    logged |= l.level == LogLevel::Error && l.text.starts_with("Preferences: table prefs has no column named i (INSERT");
  EXPECT_TRUE(logged) << cap.dump();
  // A read that fails gives the caller's default, just like a missing key.
  EXPECT_EQ(p.getInt("levelAt", 7), 7);
  fs::remove_all(dir);
}

TEST(PrefsStore, KillingTheWriterLosesNoAcknowledgedValue) {
  fs::path dir = tempDir("kill");
  std::string path = (dir / "prefs.db").string();
  for (int round = 0; round < 3; ++round) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipefd[0]);
      // The store is opened after the fork, because an SQLite connection must not be carried into
      // a child process.
      PrefsStore p(path);
      for (int i = 1;; ++i) {
        // Both writes have to succeed before the number goes into the pipe. _exit skips the exit
        // handlers inherited from the test program, and a normal exit with 3 or 4 fails the signal
        // check in the parent.
        if (!p.setInt("counter", i) || !p.setString("text", std::string(size_t(i % 200), 'x'))) _exit(3);
        if (write(pipefd[1], &i, sizeof i) != sizeof i) _exit(4);  // acknowledged
      }
    }
    // While the parent holds a write end, the pipe never reports its end, and the reading after
    // the kill would block forever.
    close(pipefd[1]);
    // The parent waits for 40, 65 and 90 acknowledgements in the three rounds, so the kill comes
    // at a different point each time.
    int last = 0, v = 0;
    while (last < 40 + round * 25 && read(pipefd[0], &v, sizeof v) == sizeof v) last = v;
    kill(child, SIGKILL);
    while (read(pipefd[0], &v, sizeof v) == sizeof v) last = v;  // acks sent before the kill
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    PrefsStore p(path);
    EXPECT_EQ(p.integrityCheck(), "ok");
    EXPECT_TRUE(p.persistent());
    // The counter write after the last ack may or may not have committed.
    int stored = p.getInt("counter");
    // If 57 is the last acknowledgement, the file may hold 57 or 58 but not 59: the child
    // acknowledges 58 before it starts 59, and the emptied pipe would have shown that.
    EXPECT_GE(stored, last);
    EXPECT_LE(stored, last + 1);
  }
  fs::remove_all(dir);
}
