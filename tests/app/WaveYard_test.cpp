// The wave yard headless: two spawned waves of brawlers run at the player,
// the scripted flamethrower clears them, the spawn list tells when the last
// is down, and one seed tells it the same way every time.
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
                                 " --headless --scene WaveYard --seconds 70 --seed " + std::to_string(seed));
  fs::remove_all(data);
  return r;
}

TEST(WaveYard, TheFlameClearsBothWavesAndTheSpawnListFiresWhenTheLastDies) {
  auto a = runWaves(5);
  ASSERT_EQ(a.code, 0) << a.out;
  size_t at = 0;
  for (const char* line : {"Wave 1 of 2: 3 NPCs", "Spawn West spawns", "Wave 1: 3 of 3 down", "Wave 1 cleared",
                           "Wave 2 of 2: 4 NPCs", "Wave 2: 4 of 4 down", "Every wave cleared",
                           "Waves: the yard is held", "Spawn list: the last spawned enemy is down"}) {
    size_t found = a.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" in order\n" << a.out;
    at = found;
  }
  EXPECT_EQ(a.out.find("Spawn list: the last spawned enemy is down", at + 1), std::string::npos) << "once\n" << a.out;
  EXPECT_EQ(a.out.find("receives \"Die\""), std::string::npos) << "the player holds\n" << a.out;
  auto again = runWaves(5);
  EXPECT_TRUE(again.out == a.out) << "the same seed must give the same fight";
}

}  // namespace
