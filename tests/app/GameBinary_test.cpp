// The game binary as a user runs it: exit codes and what it prints.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// A damaged preferences file costs the player their settings, never the
// run: it is kept under another name and the game starts with defaults.
TEST_F(GameBinary, ADamagedPreferencesFileIsSetAsideAndTheGameStarts) {
  fs::path data = dir / "data";
  fs::create_directories(data);
  std::ofstream(data / "prefs.db") << "the first line of something else";
  GameRun r = eng::test::runCommand(gameBinary() + " --data-dir " + data.string() +
                                    " --headless --scene Sample --seconds 0.2");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Preferences at \"" + (data / "prefs.db").string() +
                       "\" could not be read (it is not an SQLite database); it was moved to"),
            std::string::npos)
      << r.out;
  std::ifstream aside(data / "prefs.db.unreadable");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), {}), "the first line of something else");
  std::ifstream fresh(data / "prefs.db", std::ios::binary);
  std::string head(16, '\0');
  fresh.read(head.data(), 16);
  EXPECT_EQ(head, std::string("SQLite format 3\0", 16));
}

// Another program's SQLite files where the preferences and the saves go are
// never written to (no journal, no table of ours): the run keeps both in
// memory and says so once each.
TEST_F(GameBinary, AnotherProgramsDatabasesWhereTheGameKeepsItsDataAreLeftUntouched) {
  fs::path data = dir / "data";
  fs::create_directories(data);
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  std::vector<std::pair<fs::path, std::string>> before;
  for (const char* name : {"prefs.db", "saves.db"}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / name).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA application_id = 4660; CREATE TABLE prefs(note TEXT); INSERT INTO prefs VALUES('theirs');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    before.push_back({data / name, bytes(data / name)});
  }
  GameRun r = eng::test::runCommand(gameBinary() + " --data-dir " + data.string() +
                                    " --headless --scene Sample --seconds 0.2");
  EXPECT_EQ(r.code, 0) << r.out;
  for (const std::string& notice :
       {"Preferences: \"" + (data / "prefs.db").string() + "\" is another program's database (application id ",
        "Save data at \"" + (data / "saves.db").string() + "\" is another program's database (application id "}) {
    size_t at = r.out.find(notice);
    EXPECT_NE(at, std::string::npos) << notice << "\n" << r.out;
    if (at != std::string::npos) {
      EXPECT_EQ(r.out.find(notice, at + 1), std::string::npos) << "said twice: " << notice;
    }
  }
  for (auto& [path, was] : before) EXPECT_EQ(bytes(path), was) << path;
  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(data)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"prefs.db", "saves.db"}));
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

// The tour goes on to the storeroom: the locked door and its quest line,
// the key, the door, the note read and put away, the crate and what it
// gives; the HUD's prompt follows along. One seed, one story.
TEST_F(GameBinary, TheArenaTourWalksTheStoreroomStoryTheSameWayForOneSeed) {
  const std::string args = "--headless --seconds 39 --seed 5";
  GameRun a = runGame(args);
  ASSERT_EQ(a.code, 0) << a.out;
  size_t at = 0;
  for (const char* line : {"Cutscene finalizada!", "Quest line 0 of 'Quest Voice' plays 'Voice Find Key'",
                           "Use prompt: Storeroom Door is locked", "Door 'Storeroom Door' is locked",
                           "Use prompt: use: use Storeroom Key", "Picked up 'Storeroom Key'",
                           "Quest line 1 of 'Quest Voice' plays 'Voice Key Found'",
                           "Use prompt: Picked up Storeroom Key", "Door 'Storeroom Door' opens",
                           "Use prompt: use: use Storeroom Note", "Note 'Storeroom Note': arena.note.storeroom",
                           "Note 'Storeroom Note' closed", "Use prompt: use: use Supply Crate",
                           "OpenToSpawn 'Supply Crate' spawned 'Battery'",
                           "Quest line 2 of 'Quest Voice' plays 'Voice Supplies'", "Picked up 'Battery'"}) {
    size_t found = a.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" in order\n" << a.out;
    at = found;
  }
  GameRun b = runGame(args);
  EXPECT_EQ(a.out, b.out);
}

// The two test levels with their own script: the level end's save, the
// interstitial and the next level entered with the saved state; a death,
// the revive through the rewarded advert, a second death inside the
// revive's cooldown and the restart from the level's slot. The first level
// hands the player a shotgun on the way, two shells of its eight are fired:
// the second level starts and restarts with the shotgun in hand and the
// rounds left, and the revive gives the shotgun back.
TEST_F(GameBinary, TheTestLevelsRunFromLevelEndToReviveAndRestart) {
  GameRun r = runGame("--headless --scene Level1 --seconds 24");
  ASSERT_EQ(r.code, 0) << r.out;
  const char* road[] = {
      "Level \"Level1\" (scene 4) starts: FPS Player has 100 hit points",
      "Mostrando interstitial...",
      "Interstitial aberto. Pausando jogo.",
      "Interstitial fechado.",
      "Level \"Level2\" (scene 5) starts: FPS Player has 100 hit points",
      "hit points with weapon 3 in hand (6 loaded, 8 spare)",
      "Save slot 5 applied",
      "GameOverUI",
      "Scripted click on \"Revive Button\"",
      "Rewarded ad rewarded the user. Type: revive, amount: 1.",
      "FPS Player: revived with 300 hit points, weapon 3 back in hand",
      "Level \"Level2\" (scene 5) starts: FPS Player has 100 hit points",
      "hit points with weapon 3 in hand (6 loaded, 8 spare)",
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

// The first level's side door: a portal to the second level's side
// entrance, past both of its mines. Walking on from there reaches the level
// end at once; from the second level's own start it would not.
TEST_F(GameBinary, TheSideDoorLeadsToTheSecondLevelsSideEntrance) {
  std::string script = write("side.txt", "0.3 axis moveX 1 0.8\n1.2 axis moveY 1 3.5\n9.5 axis moveY 1 1.2\n");
  GameRun r = runGame("--headless --scene Level1 --seconds 13 --script " + script);
  ASSERT_EQ(r.code, 0) << r.out;
  size_t at = 0;
  for (const char* line : {"Level \"Level1\" (scene 4) starts", "Showing interstitial ad.",
                           "Level \"Level2\" (scene 5) starts", "Mostrando interstitial..."}) {
    size_t found = r.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, in this order: " << line << "\n" << r.out;
    at = found + 1;
  }
  EXPECT_EQ(r.out.find("has no spawn point"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("GameOverUI"), std::string::npos) << r.out;
}

// The camera trace of the run tells the same cut and blends, frame for
// frame alike for one seed.
TEST_F(GameBinary, TheTerminalStartsTheWardensCutsceneAndTheLogTellsIt) {
  const std::string trace = (dir / "camera.txt").string(), again = (dir / "again.txt").string();
  GameRun r = runGame("--headless --seconds 16 --camera-trace " + trace);
  EXPECT_EQ(r.code, 0) << r.out;
  ASSERT_EQ(runGame("--headless --seconds 16 --camera-trace " + again).code, 0);
  auto text = [](const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string lines = text(trace);
  EXPECT_EQ(lines, text(again)) << "one seed, one trace";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1 + 976) << "a header and a line for each of the frames";
  for (const char* frame : {" 55.00 - \"Wide Cam\"\n", " easeInOut:0.0164/1.5000 \"Close Cam\"\n",
                            " easeInOut:0.0164/1.0000 \"\"\n"})
    EXPECT_NE(lines.find(frame), std::string::npos) << frame;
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

TEST_F(GameBinary, TheCombatTestIsAFightTheLogTellsTheSameWayForOneSeed) {
  const std::string args = "--headless --scene CombatTest --seconds 60 --seed ";
  GameRun a = runGame(args + "3");
  ASSERT_EQ(a.code, 0) << a.out;
  for (const char* told : {": targets ", ": fires at ", ", hits ", ": strikes at ", ": reels from the hit",
                           ": is surrounded and falls back", ": dies and falls as a ragdoll",
                           ": dies, a dead body takes its place", "FPS Player receives \"Die\""})
    EXPECT_NE(a.out.find(told), std::string::npos) << "the log never says \"" << told << "\"\n" << a.out;
  // Each run starts from no saved data, as the first did.
  const fs::path data = fs::temp_directory_path() / ("game-data-" + std::to_string(::getpid()));
  fs::remove_all(data);
  GameRun again = runGame(args + "3");
  fs::remove_all(data);
  EXPECT_TRUE(again.out == a.out) << "the same seed must give the same fight";
  GameRun other = runGame(args + "8");
  EXPECT_FALSE(other.out == a.out) << "another seed, another fight";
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

// A hostile level designer's files and command lines: each is refused with
// its exit code and a message naming the file and JSON path (or the
// option), and a refused run writes nothing to the data folder. Each case
// runs on its own copy of the shipped content with one file replaced.
TEST_F(GameBinary, BadFilesAndBadOptionsAreRefusedWithTheirPlaceAndWriteNothing) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += R"({"name": "D", "children": [)";
  deep += "{}";
  for (int i = 0; i < 10000; ++i) deep += "]}";
  std::vector<std::pair<std::string, std::string>> chain;  // each prefab places the next
  for (int i = 0; i < 40; ++i)
    chain.push_back({"prefabs/chain/p" + std::to_string(i) + ".json",
                     R"({"name": "P", "children": [{"prefab": "chain/p)" + std::to_string(i + 1) + R"("}]})"});
  chain.push_back({"prefabs/chain/p40.json", R"({"name": "End"})"});
  chain.push_back({"scenes/x.json", R"({"objects": [{"prefab": "chain/p0"}]})"});
  auto one = [](const char* type, const char* fields) {
    return std::string(R"({"objects": [{"name": "A", "components": [{"type": ")") + type + R"(", "fields": )" +
           fields + "}]}]}";
  };
  const std::string x = "--scene {c}/scenes/x.json";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // written into the content copy
    std::string args;
    int code;
    std::string expected;  // {c}: the content copy, {d}: the test folder
  } cases[] = {
      // 1. numbers beyond a double
      {"scene 1e309", {{"scenes/x.json", R"({"objects":[{"name":"A","position":[1e309,0,0]}]})"}}, x, 2,
       "{c}/scenes/x.json: /: broken JSON"},
      {"prefab 1e309",
       {{"prefabs/big.json", R"({"name":"P","position":[1e309,0,0]})"}, {"scenes/x.json", R"({"objects":[{"prefab":"big"}]})"}},
       x, 2, "{c}/prefabs/big.json: /: broken JSON"},
      {"scene list 1e309", {{"scenes.json", R"({"scenes":[{"name":"A","file":"scenes/arena.json"}],"n":1e309})"}}, "", 2,
       "{c}/scenes.json: /: broken JSON"},
      // 2. values the engine cannot take
      {"float 1e308", {{"scenes/x.json", one("DebugLog", R"({"delay": 1e308})")}}, x, 2,
       "{c}/scenes/x.json: /objects/0/components/0/fields/delay: "},
      {"layer 2^32", {{"scenes/x.json", R"({"objects":[{"name":"A","layer":4294967296}]})"}}, x, 2,
       "{c}/scenes/x.json: /objects/0/layer: expected a layer 0..31"},
      {"int 2^64-1", {{"scenes/x.json", one("CapsuleCollider", R"({"direction": 18446744073709551615})")}}, x, 2,
       "{c}/scenes/x.json: /objects/0/components/0/fields/direction: expected an integer"},
      // 3. sizes that break the libraries underneath
      {"agent radius 2^32", {{"scenes/x.json", one("NavAgent", R"({"radius": 4294967296})")}}, x, 2,
       "{c}/scenes/x.json: /objects/0/components/0/fields/radius: expected a number 0.01..50, got 4294967296"},
      {"box 1e8 m", {{"scenes/x.json", one("BoxCollider", R"({"size": [1e8, 1, 1e8]})")}}, x, 2,
       "{c}/scenes/x.json: /objects/0/components/0/fields/size/0: expected a number 0..200000, got "},
      // 4. nesting
      {"10000-deep children", {{"scenes/x.json", R"({"objects": [)" + deep + "]}"}}, x, 2,
       "{c}/scenes/x.json: /: nested deeper than 256 levels"},
      {"prefab chain", chain, x, 2, "prefabs placed inside each other more than 16 deep"},
      // 5. what used to be found only while building
      {"unknown mesh", {{"scenes/x.json", one("Renderer", R"({"mesh": "cube"})")}}, x, 2,
       "{c}/scenes/x.json: /objects/0/components/0/fields/mesh: expected one of box, "},
      {"agent radius 0", {{"scenes/x.json", one("NavAgent", R"({"radius": 0})")}}, x, 2,
       "{c}/scenes/x.json: /objects/0/components/0/fields/radius: expected a number 0.01..50, got 0"},
      {"unknown area", {{"scenes/x.json", one("NavGeometry", R"({"area": "Lava"})")}}, x, 2,
       "{c}/scenes/x.json: /objects/0/components/0/fields/area: expected one of Walkable, "},
      {"triangles beyond their vertices",
       {{"scenes/x.json",
         one("Renderer", R"({"mesh": "triangles", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 2, 2, 1, 3]})")}},
       x, 2, "{c}/scenes/x.json: /objects/0/components/0/fields/triangles/5: vertex 3 of a mesh with 3 vertices"},
      // 6. the command line
      {"--seconds nan", {}, "--seconds nan", 64, "game: --seconds takes a number of seconds 0..86400, not \"nan\""},
      {"--seconds inf", {}, "--seconds inf", 64, "game: --seconds takes"},
      {"--seconds 1e308", {}, "--seconds 1e308", 64, "game: --seconds takes"},
      {"misspelt option", {}, "--sceen Sample", 64, "game: unknown option --sceen (did you mean --scene?)"},
      {"unknown locale", {}, "--locale xx", 64, "game: --locale: no locale \"xx\" (available: en, pt"},
      {"script is a folder", {}, "--script {d}", 64, "game: --script {d}: a folder, not a file"},
      {"script without value", {}, "--script", 64, "game: --script needs a value"},
      {"bad device option", {}, "--device-memory lots", 64, "game: --device-memory takes"},
      {"camera trace into no folder", {}, "--camera-trace {d}/none/c.txt", 64,
       "game: --camera-trace: the folder \"{d}/none\" does not exist"},
      {"camera trace onto a folder", {}, "--camera-trace {d}", 64, "game: --camera-trace: \"{d}\" is a folder"},
      // 7. string tables
      {"truncated table", {{"locales/en.json", R"({"code": "en", "tables": {)"}}, "", 2,
       "{c}/locales/en.json: /: not valid JSON"},
      {"no locale", {{"locales/locales.json", R"({"locales": []})"}}, "", 2,
       "{c}/locales/locales.json: /locales: the list has no locale"},
      {"locale without file", {{"locales/locales.json", R"({"locales": ["en", "pt", "ar", "ja", "zh-Hans", "fr"]})"}},
       "", 2, "{c}/locales/fr.json: /: missing file of locale \"fr\""},
      // 8. the scene list
      {"scene list key", {{"scenes.json", R"({"scenes":[{"name":"A","fiel":"scenes/arena.json"}]})"}}, "", 2,
       "{c}/scenes.json: /scenes/0"},
      // 10. special files
      {"FIFO", {}, "--scene {d}/fifo.json", 2, "{d}/fifo.json: /: not a regular file"},
      {"/dev/zero", {}, "--scene /dev/zero", 2, "/dev/zero: /: not a regular file"},
  };
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  auto expand = [&](std::string s, const fs::path& c) {
    for (auto [key, value] : {std::pair{std::string("{c}"), c.string()}, std::pair{std::string("{d}"), dir.string()}})
      for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
    return s;
  };
  for (auto& k : cases) {
    fs::path c = dir / "content", data = dir / "data";
    fs::remove_all(c);
    fs::remove_all(data);
    fs::copy(eng::test::SceneFixture::contentDir(), c, fs::copy_options::recursive);
    for (auto& [file, text] : k.files) {
      fs::create_directories((c / file).parent_path());
      std::ofstream(c / file) << text;
    }
    GameRun r = eng::test::runCommand(gameBinary() + " --headless --seconds 0.1 --content " + c.string() +
                                      " --data-dir " + data.string() + " " + expand(k.args, c));
    EXPECT_EQ(r.code, k.code) << k.what << "\n" << r.out;
    EXPECT_NE(r.out.find(expand(k.expected, c)), std::string::npos) << k.what << "\n" << r.out;
    EXPECT_FALSE(fs::exists(data)) << k.what << ": a refused run wrote to the data folder";
  }
}

TEST_F(GameBinary, UsageErrorsPrintTheUsageAndHelpSucceeds) {
  GameRun stray = runGame("stray");
  EXPECT_EQ(stray.code, 64);
  EXPECT_NE(stray.out.find("game: unexpected argument \"stray\"\nusage: game"), std::string::npos) << stray.out;
  GameRun help = runGame("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("exit codes: 0 success"), std::string::npos) << help.out;
}
