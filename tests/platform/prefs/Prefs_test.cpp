#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/prefs/PrefsStore.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {
fs::path tempDir(const char* tag) {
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
  std::string path = PrefsStore::defaultPath("lastlight", dir.string());
  EXPECT_EQ(path, (dir / "prefs.db").string());
  {
    PrefsStore p(path);
    EXPECT_TRUE(p.persistent());
    p.setInt("levelAt", 3);
  }
  PrefsStore again(path);
  EXPECT_EQ(again.getInt("levelAt"), 3);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  EXPECT_EQ(PrefsStore::defaultPath("lastlight"), (dir / "lastlight" / "prefs.db").string());
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(dir);
}

TEST(PrefsStore, AFileThatIsNotAStoreIsLeftAloneAndTheGameStillRuns) {
  fs::path dir = tempDir("corrupt");
  fs::path file = dir / "prefs.db";
  std::ofstream(file) << "this is not a database, and it must not be overwritten";
  LogCapture cap;
  PrefsStore p(file.string());
  EXPECT_FALSE(p.persistent());
  EXPECT_TRUE(p.setInt("levelAt", 2));  // in memory for this run
  EXPECT_EQ(p.getInt("levelAt"), 2);
  EXPECT_TRUE(cap.contains("Preferences at \"" + file.string() + "\" cannot be used; this run keeps them in memory only",
                           LogLevel::Error));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "this is not a database, and it must not be overwritten");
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
      PrefsStore p(path);
      for (int i = 1;; ++i) {
        if (!p.setInt("counter", i) || !p.setString("text", std::string(size_t(i % 200), 'x'))) _exit(3);
        if (write(pipefd[1], &i, sizeof i) != sizeof i) _exit(4);  // acknowledged
      }
    }
    close(pipefd[1]);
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
    EXPECT_GE(stored, last);
    EXPECT_LE(stored, last + 1);
  }
  fs::remove_all(dir);
}
