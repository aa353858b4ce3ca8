// The wave yard headless: two spawned waves of brawlers run at the player,
// the scripted flamethrower clears them, the spawn list tells when the last
// is down; then the guardhouse's sentries are called out (their door opens
// for them, a mine goes off under the first, barbed wire and the flame cut
// them down, their gas drifts out at the player) and the exit opens once
// both are dead. One seed tells it the same way every time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Process.h"
#include "SceneFixture.h"

namespace fs = std::filesystem;

namespace {

eng::test::CommandResult runWaves(int seed) {
  const fs::path data = fs::temp_directory_path() / ("wave-data-" + std::to_string(::getpid()));
  fs::remove_all(data);
  auto r = eng::test::runCommand(eng::test::SceneFixture::binDir() + "/game --data-dir " + data.string() +
                                 " --headless --scene WaveYard --seconds 95 --seed " + std::to_string(seed));
  fs::remove_all(data);
  return r;
}

size_t count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

void expectInOrder(const std::string& out, std::initializer_list<const char*> lines) {
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" in order\n" << out;
    at = found;
  }
}

TEST(WaveYard, TheFlameClearsBothWavesThenTheSentriesAndTheExitOpens) {
  auto a = runWaves(5);
  ASSERT_EQ(a.code, 0) << a.out;
  expectInOrder(a.out, {"Wave 1 of 2: 3 NPCs", "Spawn West spawns", "Wave 1: 3 of 3 down", "Wave 1 cleared",
                        "Wave 2 of 2: 4 NPCs", "Wave 2: 4 of 4 down", "Every wave cleared", "Waves: the yard is held",
                        "Spawn list: the last spawned enemy is down"});
  // The group command calls the sentries out; their own parts open their
  // door, the first one's own collider sets the mine off for both.
  expectInOrder(a.out, {"Every wave cleared", "Sentry Call: HuntPlayer for 2 NPCs", "Sentry Gas: starts travelling",
                        "Door 'Guardhouse Door' opens", "Doorway Mine: 35 damage to 2 NPCs",
                        "Doorway mine: goes off under Sentry 1", "Sentry 1: is hit, 65 hit points left",
                        "Door 'Exit Gate' opens", "Enemy list: the sentries are down, the exit opens"});
  // The wire stands in the brawlers' path before the sentries': whichever
  // NPC meets it first is cut.
  EXPECT_TRUE(a.out.find("Barbed Wire: hurts Brawler") != std::string::npos ||
              a.out.find("Barbed Wire: hurts Sentry") != std::string::npos)
      << "the contact hazard\n" << a.out;
  EXPECT_NE(a.out.find("Sentry Gas: hurts the player (2)"), std::string::npos) << "the travelling gas\n" << a.out;
  EXPECT_EQ(a.out.find("Door 'Exit Gate' opens"), a.out.find("Door 'Exit Gate'")) << "never locked on the way";
  for (const char* once : {"Spawn list: the last spawned enemy is down", "Enemy list: the sentries are down",
                           "Door 'Guardhouse Door' opens", "Doorway mine: goes off"})
    EXPECT_EQ(count(a.out, once), 1u) << once << "\n" << a.out;
  EXPECT_EQ(a.out.find("Door 'Guardhouse Door' closes"), std::string::npos);
  EXPECT_EQ(a.out.find("receives \"Die\""), std::string::npos) << "the player holds\n" << a.out;
  auto again = runWaves(5);
  EXPECT_TRUE(again.out == a.out) << "the same seed must give the same fight";
}

}  // namespace
