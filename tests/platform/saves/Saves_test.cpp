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
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

struct SavesTest : ::testing::Test, test::SceneFixture {
  std::vector<SaveEvent> events;
  bool logged(std::string_view part, LogLevel level) {
    for (auto& l : log().lines())
      if (l.level == level && l.text.find(part) != std::string::npos) return true;
    return false;
  }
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
  EXPECT_EQ(hp, 5);
  step();
  EXPECT_EQ(hp, 70);
  EXPECT_FALSE(marker->destroyed());  // in place: the scene was not reloaded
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
  int token = 0;
  token = saves.subscribe(SaveNotice::SaveEnded, [&](const SaveEvent&) {
    ++first;
    saves.unsubscribe(token);
  });
  saves.subscribe(SaveNotice::SaveEnded, [&](const SaveEvent&) { ++second; });
  saves.save(1);
  saves.save(2);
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
  saves.setMaxPages(8);
  payload = std::string(200000, 'x');
  EXPECT_FALSE(saves.save(2));
  step();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events[1].ok);
  EXPECT_EQ(events[3].notice, SaveNotice::SaveEnded);
  EXPECT_FALSE(events[3].ok);
  EXPECT_TRUE(logged("Save slots: writing slot 2 failed", LogLevel::Error));
  saves.setMaxPages(0);
  SaveData kept = saves.read(2);
  EXPECT_EQ(kept.at("text").s, "small");
  EXPECT_EQ(kept.size(), 52u);  // 50 numbers, the text and the scene name
  fs::remove_all(dir);
}

TEST_F(SavesTest, AnUnreadableFileIsMovedAsideAndTheGameStartsWithoutSaves) {
  fs::path dir = tempDir("corrupt");
  fs::path file = dir / "saves.db";
  std::ofstream(file) << "certainly not a database";
  auto& saves = SaveSlotService::of(rt());
  saves.open(file.string());
  EXPECT_TRUE(saves.persistent());
  EXPECT_FALSE(saves.hasSave(1));
  EXPECT_TRUE(saves.save(1));
  EXPECT_NE(saves.recoveryNotice().find("moved to"), std::string::npos);
  EXPECT_TRUE(logged("could not be read", LogLevel::Error));
  std::ifstream aside(dir / "saves.db.unreadable");
  std::string text((std::istreambuf_iterator<char>(aside)), {});
  EXPECT_EQ(text, "certainly not a database");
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
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  auto& saves = SaveSlotService::of(rt());
  saves.open(file);
  EXPECT_FALSE(saves.persistent());
  EXPECT_NE(saves.recoveryNotice().find("cannot be used"), std::string::npos) << saves.recoveryNotice();
  EXPECT_FALSE(fs::exists(file + ".unreadable"));
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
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
      Runtime rt;
      SaveSlotService saves(rt);
      saves.open(path);
      int generation = 0;
      saves.addParticipant("test", [&](SaveData& d) {
        for (int i = 0; i < 300; ++i) d["v" + std::to_string(i)] = SaveValue::ofInt(generation);
      }, nullptr);
      for (generation = 1;; ++generation) {
        if (!saves.save(7)) _exit(3);
        if (write(pipefd[1], &generation, sizeof generation) != sizeof generation) _exit(4);
      }
    }
    close(pipefd[1]);
    int last = 0, v = 0;
    while (last < 2 + round && read(pipefd[0], &v, sizeof v) == sizeof v) last = v;
    usleep(useconds_t(round * 397 % 3000));  // somewhere inside a later save
    kill(child, SIGKILL);
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    Runtime rt;
    SaveSlotService saves(rt);
    saves.open(path);
    EXPECT_TRUE(saves.recoveryNotice().empty()) << saves.recoveryNotice();
    EXPECT_EQ(saves.integrityCheck(), "ok");
    SaveData d = saves.read(7);
    ASSERT_EQ(d.size(), 301u) << "round " << round;
    long long gen = d.at("v0").i;
    EXPECT_GE(gen, last);
    for (auto& [key, value] : d) {
      if (key[0] == 'v') {
        EXPECT_EQ(value.i, gen) << "round " << round << " key " << key;
      }
    }
  }
  fs::remove_all(dir);
}
