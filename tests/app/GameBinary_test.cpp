// The game binary as a user runs it: exit codes and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Process.h"
#include "SceneFixture.h"

namespace fs = std::filesystem;

namespace {

using GameRun = eng::test::CommandResult;

std::string gameBinary() { return eng::test::SceneFixture::binDir() + "/game"; }

GameRun runGame(const std::string& args) {
  // Never touch the user's own preferences.
  static const std::string dataDir = (fs::temp_directory_path() / ("game-data-" + std::to_string(::getpid()))).string();
  return eng::test::runCommand(gameBinary() + " --data-dir " + dataDir + " " + args);
}

class GameBinary : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("game-bin-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    fs::remove_all(fs::temp_directory_path() / ("game-data-" + std::to_string(::getpid())));
  }
  std::string write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }
};

}  // namespace

TEST_F(GameBinary, TheSampleSceneRunsHeadlessAndTellsWhatHappened) {
  GameRun r = runGame("--headless --scene Sample --seconds 1 --seed 3");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Sample scene: the announcer's routine ran after 0.5 s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Sample scene: the listener heard the announcer's event"), std::string::npos) << r.out;
}

TEST_F(GameBinary, TheArenaTourWalksUpToTheTerminalAndUsesIt) {
  GameRun r = runGame("--headless --seconds 4");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Scene \"Arena\" loaded"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Terminal: the arena's lights hum back to life (used by \"FPS Player\")"), std::string::npos)
      << r.out;
  std::string script = write("bad.txt", "0.5 tap jmp\n");
  GameRun bad = runGame("--headless --seconds 1 --script " + script);
  EXPECT_EQ(bad.code, 2) << bad.out;
  EXPECT_NE(bad.out.find(script + ": line 1"), std::string::npos) << bad.out;
}

TEST_F(GameBinary, BrokenSceneFilesExitWithCode2AndNameFileAndPath) {
  struct Case {
    const char* name;
    const char* json;
    const char* expected;  // after "FILE: "
  } cases[] = {
      {"broken.json", R"({"objects": [)", "/: broken JSON"},
      {"component.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
       "/objects/0/components/0/type: unknown component \"Nope\""},
      {"field.json", R"({"objects": [{"components": [{"type": "DebugLog", "fields": {"mesage": "x"}}]}]})",
       "/objects/0/components/0/fields/mesage: unknown field \"mesage\" of DebugLog"},
      {"type.json", R"({"objects": [{"components": [{"type": "DebugLog", "fields": {"delay": "soon"}}]}]})",
       "/objects/0/components/0/fields/delay: expected a number, got \"soon\""},
      {"ref.json",
       R"({"objects": [{"components": [{"type": "DebugLog", "fields": {"onLogged": [{"target": "ghost", "component": "DebugLog", "op": "Log", "arg": "x"}]}}]}]})",
       "/objects/0/components/0/fields/onLogged/0/target: dangling reference to \"ghost\""},
      {"op.json",
       R"({"objects": [{"id": "a", "components": [{"type": "DebugLog", "fields": {"onLogged": [{"target": "a", "component": "DebugLog", "op": "Shout"}]}}]}]})",
       "/objects/0/components/0/fields/onLogged/0/op: unknown operation \"Shout\" of DebugLog taking no argument"},
  };
  for (auto& c : cases) {
    std::string path = write(c.name, c.json);
    GameRun r = runGame("--headless --seconds 0.1 --scene " + path);
    EXPECT_EQ(r.code, 2) << c.name << "\n" << r.out;
    EXPECT_NE(r.out.find(path + ": " + c.expected), std::string::npos) << c.name << "\n" << r.out;
  }
  GameRun unknown = runGame("--headless --scene NoSuchScene");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.out.find("unknown scene name \"NoSuchScene\""), std::string::npos) << unknown.out;
}

TEST_F(GameBinary, BadArgumentsExitWithCode1) {
  EXPECT_EQ(runGame("--seconds soon").code, 1);
  EXPECT_EQ(runGame("stray").code, 1);
  EXPECT_EQ(runGame("--help").code, 0);
}
