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

// The two test levels with their own script: the level end's save, the
// interstitial and the next level entered with the saved state; a death,
// the revive through the rewarded advert, a second death inside the
// revive's cooldown and the restart from the level's slot.
TEST_F(GameBinary, TheTestLevelsRunFromLevelEndToReviveAndRestart) {
  GameRun r = runGame("--headless --scene Level1 --seconds 24");
  ASSERT_EQ(r.code, 0) << r.out;
  const char* road[] = {
      "Level \"Level1\" (scene 4) starts: FPS Player has 100 hit points",
      "Mostrando interstitial...",
      "Interstitial aberto. Pausando jogo.",
      "Interstitial fechado.",
      "Level \"Level2\" (scene 5) starts: FPS Player has 100 hit points",
      "Save slot 5 applied",
      "GameOverUI",
      "Scripted click on \"Revive Button\"",
      "Rewarded ad rewarded the user. Type: revive, amount: 1.",
      "Level \"Level2\" (scene 5) starts: FPS Player has 100 hit points",
      "Save slot 5 applied",
  };
  size_t at = 0;
  for (const char* line : road) {
    size_t found = r.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, in this order: " << line << "\n" << r.out;
    at = found + 1;
  }
  // The mine of the first level took hit points; the second level starts,
  // and restarts, with what the player had at the first level's end.
  size_t back = r.out.find("FPS Player: back to ");
  ASSERT_NE(back, std::string::npos) << r.out;
  std::string hp = r.out.substr(back + 20, r.out.find(' ', back + 20) - back - 20);
  EXPECT_LT(std::stof(hp), 100) << r.out;
  EXPECT_EQ(r.out.find("FPS Player: back to " + hp, back + 1) != std::string::npos, true) << r.out;
  EXPECT_EQ(r.out.find("GameOverUI", r.out.find("Rewarded ad rewarded")), std::string::npos)
      << "no second offer inside the cooldown\n" << r.out;
  // The one warning: the first level has no slot of its own to start from.
  size_t warn = r.out.find("warning: ");
  EXPECT_EQ(r.out.substr(warn, r.out.find('\n', warn) - warn), "warning: Não existe save no slot 4.") << r.out;
  EXPECT_EQ(r.out.find("warning: ", warn + 1), std::string::npos) << r.out;
}

TEST_F(GameBinary, TheTerminalStartsTheWardensCutsceneAndTheLogTellsIt) {
  GameRun r = runGame("--headless --seconds 16");
  EXPECT_EQ(r.code, 0) << r.out;
  size_t at = 0;
  for (const char* line : {"Terminal: the arena's lights hum back to life", "Cutscene: the player is switched off",
                           "Camera: 'Wide Cam' is live (cut)", "Cutscene: the Warden reached his mark",
                           "Cutscene: the Warden speaks", "Camera: 'Close Cam' is live (ease-in-out over 1.5 s)",
                           "Cutscene: the player is back in control", "Cutscene finalizada!",
                           "Camera: back to the main camera's own view"}) {
    size_t found = r.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" in order\n" << r.out;
    at = found;
  }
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
