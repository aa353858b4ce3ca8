/*
 * Drives SaveSlotService in memory and on SQLite files: what a slot holds, when notifications
 * arrive, and what becomes of a file that is damaged, foreign, locked or cut off in the middle of
 * a save. Participants put values into a SaveData when a slot is saved and can take them back on
 * load. Events wait for the next frame, so tests call step before they look at them. Several tests
 * point the service at :memory: before they read, change or remove its file, so that the file is
 * let go first. The kill test uses services of its own in a child process and in the parent.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SceneFixture.h"
#include "platform/saves/SaveSlotService.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

fs::path tempDir(const char* tag) {
  fs::path d = fs::temp_directory_path() / (std::string("saves-") + tag + "-" + std::to_string(::getpid()));
  // The path is the same for each pass of a loop with one tag, so the old folder has to go before
  // the next case starts.
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct SavesTest : ::testing::Test, test::SceneFixture {
  std::vector<SaveEvent> events;
  // The text may stand anywhere in the line, but the level must match exactly: an expected error
  // that was logged as a warning does not count.
  bool logged(std::string_view part, LogLevel level) {
    for (auto& l : log().lines())
      if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
  }
  // One list takes all six notices, so its order is the order of delivery. The handlers keep a
  // pointer to the fixture and append to its events, so call this before the saves and loads to be
  // observed.
  void record(SaveSlotService& s) {
    for (auto n : {SaveNotice::SaveStarted, SaveNotice::SaveEnded, SaveNotice::LoadStarted, SaveNotice::LoadEnded,
                   SaveNotice::SaveDataApplied, SaveNotice::SceneLoaded})
      s.subscribe(n, [this](const SaveEvent& e) { events.push_back(e); });
  }
};

}  // namespace

TEST_F(SavesTest, SaveLoadAndNotificationsArriveNextFrameAndApplyInPlace) {
  auto& saves = SaveSlotService::of(rt());
  record(saves);
  int hp = 70;
  // Both lambdas hold hp by reference: a save takes the value of that moment, and a load writes
  // into the same variable.
  saves.addParticipant("test", [&](SaveData& d) { d["hp"] = SaveValue::ofInt(hp); },
                       [&](const SaveData& d) { hp = int(d.at("hp").i); });
  SceneObject* marker = create("Marker");
  EXPECT_FALSE(saves.hasSave(4));
  EXPECT_TRUE(saves.save(4));
  EXPECT_TRUE(events.empty());  // never inside the call
  step();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].notice, SaveNotice::SaveStarted);
  EXPECT_EQ(events[1].notice, SaveNotice::SaveEnded);
  EXPECT_EQ(events[1].slot, 4);
  EXPECT_TRUE(events[1].ok);
  EXPECT_TRUE(saves.hasSave(4));

  events.clear();
  hp = 5;
  EXPECT_FALSE(saves.load(3));  // nothing there: no notifications
  EXPECT_TRUE(saves.load(4));
  // load has only accepted the request. The value changes in the next step, between the
  // LoadStarted and LoadEnded events.
  EXPECT_EQ(hp, 5);
  step();
  EXPECT_EQ(hp, 70);
  EXPECT_FALSE(marker->destroyed());  // in place: the scene was not reloaded
  // SceneLoaded is subscribed too, so exactly three events also means that no scene was loaded.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].notice, SaveNotice::LoadStarted);
  EXPECT_EQ(events[1].notice, SaveNotice::SaveDataApplied);
  EXPECT_EQ(events[2].notice, SaveNotice::LoadEnded);
  EXPECT_TRUE(events[2].ok);

  EXPECT_TRUE(saves.deleteSave(4));
  EXPECT_FALSE(saves.hasSave(4));
}

TEST_F(SavesTest, AHandlerMayUnsubscribeItselfAndOthersStillHearTheEvent) {
  auto& saves = SaveSlotService::of(rt());
  int first = 0, second = 0;
  // The handler needs its own token, which is known only once subscribe has returned. Capturing it
  // by reference works because the handler runs later, in step.
  int token = 0;
  token = saves.subscribe(SaveNotice::SaveEnded, [&](const SaveEvent&) {
    ++first;
    saves.unsubscribe(token);
  });
  saves.subscribe(SaveNotice::SaveEnded, [&](const SaveEvent&) { ++second; });
  saves.save(1);
  saves.save(2);
  // Both saves are announced in this one step. The first handler removes itself during the first
  // event and misses the second, so it counts 1; the other must not be skipped by that removal and
  // counts 2.
  step();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST_F(SavesTest, AFullDiskFailsTheSaveAndKeepsThePreviousSlot) {
  fs::path dir = tempDir("full");
  auto& saves = SaveSlotService::of(rt());
  saves.open((dir / "saves.db").string());
  ASSERT_TRUE(saves.persistent());
  record(saves);
  std::string payload = "small";
  saves.addParticipant("test", [&](SaveData& d) {
    d["text"] = SaveValue::ofString(payload);
    for (int i = 0; i < 50; ++i) d["n" + std::to_string(i)] = SaveValue::ofInt(i);
  }, nullptr);
  ASSERT_TRUE(saves.save(2));
  // The page limit plays the full disk. At SQLite's usual page size of 4096 bytes, 8 pages hold
  // 32768 bytes, far less than the 200000 of the new payload.
  saves.setMaxPages(8);
  payload = std::string(200000, 'x');
  EXPECT_FALSE(saves.save(2));
  step();
  // Two events for each save: entries 0 and 1 belong to the good one, 2 and 3 to the failed one. A
  // failed save also sends SaveEnded, with ok false, so a listener that waits for the end is
  // released.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events[1].ok);
  EXPECT_EQ(events[3].notice, SaveNotice::SaveEnded);
  EXPECT_FALSE(events[3].ok);
  EXPECT_TRUE(logged("Save slots: writing slot 2 failed", LogLevel::Error));
  saves.setMaxPages(0);
  // The slot must hold the earlier save whole: neither the new text nor a gap where the old values
  // were removed.
  SaveData kept = saves.read(2);
  EXPECT_EQ(kept.at("text").s, "small");
  EXPECT_EQ(kept.size(), 52u);  // 50 numbers, the text and the scene name
  fs::remove_all(dir);
}

std::string bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The ASSERT macros return from the function they stand in, which is why this helper is void. A
// failure here is recorded but does not stop the calling test.
void makeDatabase(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A damaged save file of ours, or a file at its path that is not even
// SQLite, keeps every byte under another name; the game starts with no saves
// in a new file.
TEST_F(SavesTest, AnUnreadableFileIsMovedAsideAndTheGameStartsWithoutSaves) {
  // damage takes the runtime as well, because the second case first needs a service to write a
  // real save file.
  struct Case {
    const char* name;
    void (*damage)(Runtime&, const fs::path&);
  } cases[] = {
      {"not SQLite", [](Runtime&, const fs::path& f) { std::ofstream(f) << "certainly not a database"; }},
      {"pages overwritten",
       [](Runtime& rt, const fs::path& f) {
         {
           // A service apart from the runtime's shared one, in a scope of its own, so the file is
           // closed before its bytes are overwritten.
           SaveSlotService first(rt);
           first.open(f.string());
           first.write(1, {{"hp", SaveValue::ofInt(7)}});
         }
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         // SQLite's header fills the first 100 bytes and is left alone: the file still looks like
         // a database, and its page content is what fails.
         io.seekp(100);
         io << std::string(3000, '\xA5');
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = tempDir("corrupt");
    fs::path file = dir / "saves.db";
    c.damage(rt(), file);
    std::string before = bytes(file);
    // Drops lines from the previous case and from preparing this one, so the count of 1 below
    // covers only the open under test.
    log().clear();
    auto& saves = SaveSlotService::of(rt());
    saves.open(file.string());
    EXPECT_TRUE(saves.persistent());
    EXPECT_FALSE(saves.hasSave(1));
    EXPECT_TRUE(saves.save(1));
    EXPECT_NE(saves.recoveryNotice().find("moved to \"" + file.string() + ".unreadable\""), std::string::npos)
        << saves.recoveryNotice();
    EXPECT_EQ(log().count(saves.recoveryNotice()), 1) << log().dump();
    EXPECT_EQ(bytes(dir / "saves.db.unreadable"), before);
    // The next pass uses the same service, so it has to let go of this file before the folder is
    // removed.
    saves.open(":memory:");
    fs::remove_all(dir);
  }
}

// Another program's database (its own tables, a table of our name with
// other columns, or ours under another application id) is never switched to
// WAL, given our tables or moved: the run keeps its saves in memory. A save
// file from before files were stamped is adopted.
TEST_F(SavesTest, AnotherProgramsDatabaseIsLeftUntouchedAndSavesStayInMemory) {
  for (const char* sql : {"CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('mine');",
                          "CREATE TABLE slots (name TEXT, value BLOB);",
                          "PRAGMA application_id = 7; CREATE TABLE slots (slot INTEGER PRIMARY KEY, count INTEGER);"}) {
    SCOPED_TRACE(sql);
    fs::path dir = tempDir("foreign");
    fs::path file = dir / "saves.db";
    makeDatabase(file, sql);
    std::string before = bytes(file);
    log().clear();
    auto& saves = SaveSlotService::of(rt());
    saves.open(file.string());
    EXPECT_FALSE(saves.persistent());
    EXPECT_TRUE(saves.save(1));  // kept for this run only
    EXPECT_NE(saves.recoveryNotice().find("it is left untouched and saves of this run are not kept"),
              std::string::npos)
        << saves.recoveryNotice();
    EXPECT_EQ(log().count(saves.recoveryNotice()), 1) << log().dump();
    // Leaving the file first means that anything the service might write on closing would already
    // be in the bytes compared next.
    saves.open(":memory:");
    EXPECT_EQ(bytes(file), before);
    // No WAL side files and no moved copy: unlike a damaged file, a foreign one keeps its name.
    for (const char* extra : {"-wal", "-shm", ".unreadable"}) EXPECT_FALSE(fs::exists(file.string() + extra)) << extra;
    fs::remove_all(dir);
  }
  fs::path dir = tempDir("unstamped");
  fs::path file = dir / "saves.db";
  makeDatabase(file,
               "CREATE TABLE slots (slot INTEGER PRIMARY KEY NOT NULL, count INTEGER NOT NULL);"
               "CREATE TABLE slot_values (slot INTEGER NOT NULL, key TEXT NOT NULL, kind INTEGER NOT NULL, i INTEGER, "
               "f REAL, s TEXT, PRIMARY KEY (slot, key)) WITHOUT ROWID;"
               "INSERT INTO slots VALUES (2, 1); INSERT INTO slot_values VALUES (2, 'hp', 0, 9, 0, '');");
  auto& saves = SaveSlotService::of(rt());
  saves.open(file.string());
  EXPECT_TRUE(saves.persistent());
  // Adopting an older file loses nothing, so the player gets no notice.
  EXPECT_TRUE(saves.recoveryNotice().empty()) << saves.recoveryNotice();
  // The row inserted above has kind 0 and 9 in column i, which is where an integer is read from.
  EXPECT_EQ(saves.read(2).at("hp").i, 9);
  saves.open(":memory:");
  fs::remove_all(dir);
}

// A file of ours whose tables were changed under it: every statement that
// fails says which and why.
TEST_F(SavesTest, AFailedStatementIsLogged) {
  fs::path dir = tempDir("failed");
  fs::path file = dir / "saves.db";
  auto& saves = SaveSlotService::of(rt());
  // The first open creates and stamps the file, and the switch to memory releases it for the
  // change. The stamp is not in the tables, so it survives the swap and the file still opens as
  // ours.
  saves.open(file.string());
  saves.open(":memory:");
  makeDatabase(file, "DROP TABLE slot_values; CREATE TABLE slot_values (slot INTEGER, key TEXT);");
  saves.open(file.string());
  ASSERT_TRUE(saves.persistent());
  // Cleared after the open, so the line looked for below has to come from the save or the read.
  log().clear();
  EXPECT_FALSE(saves.save(1));
  // A failed read gives an empty SaveData, the same as a slot without values, not a partly filled
  // one.
  EXPECT_TRUE(saves.read(1).empty());
  EXPECT_TRUE(logged("Save slots: table slot_values has no column named kind (INSERT INTO slot_values", LogLevel::Error))
      << log().dump();
  saves.open(":memory:");
  fs::remove_all(dir);
}

// A sound file the game cannot open now (here: another program holds it
// locked) is the folder's trouble, not the file's: it stays where it is with
// its saves, and the next start finds them.
TEST_F(SavesTest, ASoundFileThatCannotBeOpenedNowKeepsItsSaves) {
  fs::path dir = tempDir("locked");
  std::string file = (dir / "saves.db").string();
  {
    SaveSlotService first(rt());
    first.open(file);
    ASSERT_TRUE(first.write(3, {{"hp", SaveValue::ofInt(7)}}));
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // The order matters. In WAL mode an exclusive transaction would still let readers in, so the
  // file is first taken back to a rollback journal, which works only while no one else has it
  // open. After that, BEGIN EXCLUSIVE keeps readers out too.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto& saves = SaveSlotService::of(rt());
  saves.open(file);
  EXPECT_FALSE(saves.persistent());
  EXPECT_NE(saves.recoveryNotice().find("cannot be used"), std::string::npos) << saves.recoveryNotice();
  // A locked file must not be treated like a damaged one: moving it would take sound saves away
  // from the next start.
  EXPECT_FALSE(fs::exists(file + ".unreadable"));
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  // In exclusive locking mode COMMIT alone keeps the lock on the file; closing the connection
  // releases it.
  sqlite3_close(other);
  saves.open(file);
  EXPECT_TRUE(saves.persistent());
  EXPECT_EQ(saves.read(3).at("hp").i, 7);
  fs::remove_all(dir);
}

// A child saves one slot over and over, each save a new generation of many
// values, and is killed at a different moment each round. The slot found
// afterwards is always one whole generation.
TEST(SaveSlotKill, AKilledSaveNeverLeavesAHalfWrittenSlot) {
  fs::path dir = tempDir("kill");
  std::string path = (dir / "saves.db").string();
  for (int round = 0; round < 20; ++round) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipefd[0]);
      // Runtime and service are created after the fork, because an open SQLite connection must not
      // be shared between parent and child.
      Runtime rt;
      SaveSlotService saves(rt);
      saves.open(path);
      int generation = 0;
      // All 300 values carry the current generation, read by reference at each save, so a slot
      // mixed from two saves would show different numbers.
      saves.addParticipant("test", [&](SaveData& d) {
        for (int i = 0; i < 300; ++i) d["v" + std::to_string(i)] = SaveValue::ofInt(generation);
      }, nullptr);
      for (generation = 1;; ++generation) {
        if (!saves.save(7)) _exit(3);
        // Reported only after save has returned true, so each number the parent reads stands for a
        // finished save.
        if (write(pipefd[1], &generation, sizeof generation) != sizeof generation) _exit(4);
      }
    }
    // Without this the parent would keep the pipe open itself and wait forever if the child ended
    // early.
    close(pipefd[1]);
    // The parent waits for 2 acknowledgements in round 0 and for 21 in round 19, so the later
    // rounds kill a child that has saved more often.
    int last = 0, v = 0;
    while (last < 2 + round && read(pipefd[0], &v, sizeof v) == sizeof v) last = v;
    // The delay in microseconds moves with the round: 0, 397, 794 and so on up to 2779 in round 7,
    // then it wraps to 176 in round 8.
    usleep(useconds_t(round * 397 % 3000));  // somewhere inside a later save
    kill(child, SIGKILL);
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that gave up with 3 or 4 has exited normally and fails here, so a refused save is
    // not mistaken for a kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    Runtime rt;
    SaveSlotService saves(rt);
    saves.open(path);
    // An interrupted save has to be recovered quietly: it must not pass for a damaged file and be
    // moved aside.
    EXPECT_TRUE(saves.recoveryNotice().empty()) << saves.recoveryNotice();
    EXPECT_EQ(saves.integrityCheck(), "ok");
    SaveData d = saves.read(7);
    // 300 participant values and the scene name, which the service adds itself.
    ASSERT_EQ(d.size(), 301u) << "round " << round;
    long long gen = d.at("v0").i;
    // Only a lower bound: the child goes on saving during the delay, and those acknowledgements
    // are not read, so the slot may be several generations ahead of last.
    EXPECT_GE(gen, last);
    for (auto& [key, value] : d) {
      // The first letter picks out the participant's values, which must all agree with v0; the
      // scene name carries no generation.
      if (key[0] == 'v') {
        EXPECT_EQ(value.i, gen) << "round " << round << " key " << key;
      }
    }
  }
  fs::remove_all(dir);
}
