// The player's settings: stored in the PrefsStore, read back by a later
// run, and applied at once to the view, the input, the mix and the quality.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/device/QualitySettings.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/SceneObject.h"
#include "player/GameSettings.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/SmoothMouseLook.h"

namespace game::test {
namespace {

using namespace eng;

// One run of the game on the given store. Making a second Game on the same file stands for a
// restart.
struct Game {
  explicit Game(std::shared_ptr<PrefsStore> prefs) {
    // The store goes in before the first use of GameSettings, and the settings exist before the
    // rig's look, input and sights are created. Changing this order could let components start
    // without the stored values.
    fixture.rt().setService(prefs);
    GameSettings::of(fixture.rt());
    rig = buildRig(fixture.rt());
    fixture.step(3);
  }
  GameSettings& settings() { return GameSettings::of(fixture.rt()); }
  // The yaw one mouse move of `degrees` turns the view by.
  float turnOf(float degrees) {
    float before = rig.look->inputX;
    // A duration of 0 makes this a move of a single frame, not a held axis. It starts 1 ms ahead
    // so that it falls within the coming steps.
    rig.script->setAxis(InputAxis::LookX, fixture.rt().time().unscaledTime() + 0.001, 0, degrees);
    fixture.step(3);
    // Returns the change in yaw, so a second call is not affected by where the first one left the
    // view.
    return rig.look->inputX - before;
  }
  // Declared before the rig, so it is constructed first and destroyed last; the rig's pointers
  // lead into this fixture's runtime.
  eng::test::SceneFixture fixture;
  PlayerRig rig;
};

// Returns a path at which no file exists yet. The process id keeps test runs going on at the same
// time apart, and a file left under the same name is removed. Deleting the directory is up to the
// caller.
std::string tempStore(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("lastlight-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::filesystem::remove(path);
  return path.string();
}

TEST(Settings, SensitivityDoublesTheTurnOfTheSameMouseMove) {
  Game game(std::make_shared<PrefsStore>(":memory:"));
  float base = game.turnOf(10);
  EXPECT_NEAR(base, 10, 0.01f);
  ASSERT_TRUE(game.settings().set("mouseSensitivity", 2));
  // The same 10 degree move now has to turn the view by 20.
  EXPECT_NEAR(game.turnOf(10), 2 * base, 0.01f) << "applied at once, no restart";
  ASSERT_TRUE(game.settings().set("invertY", 1));
  float pitch = game.rig.look->inputY;
  game.rig.script->setAxis(InputAxis::LookY, game.fixture.rt().time().unscaledTime() + 0.001, 0, 5);
  game.fixture.step(3);
  // 5 degrees times the sensitivity of 2, with the sign flipped, gives -10. The setting changed
  // above still applies, so both are tested together.
  EXPECT_NEAR(game.rig.look->inputY - pitch, -10, 0.01f) << "inverted, at the doubled sensitivity";
}

TEST(Settings, AreStoredAndComeBackAfterARestart) {
  std::string path = tempStore("prefs.db");
  // Three entries come back changed: the dead zone 0.31 becomes 0.3, the effects volume 7 is
  // limited to 1, and the frame rate cap 59 becomes 60. set still returns true for them, because a
  // value that can be corrected is not refused.
  struct Value {
    const char* name;
    float set, stored;  // what is asked, what it becomes
  } values[] = {
      {"mouseSensitivity", 2.5f, 2.5f},
      {"invertY", 1, 1},
      {"lookSmoothing", 1, 1},
      {"fieldOfView", 95, 95},
      {"padSensitivity", 1.5f, 1.5f},
      {"padDeadZone", 0.31f, 0.3f},
      {"masterVolume", 0.5f, 0.5f},
      {"musicVolume", 0.2f, 0.2f},
      {"effectsVolume", 7, 1},
      {"subtitles", 0, 0},
      {"qualityLevel", 2, 2},
      {"frameRateCap", 59, 60},
      {"fullscreen", 1, 1},
  };
  {
    // The block ends the first game before the second opens the file, so the values read below
    // cannot come from the first game's memory.
    Game first(std::make_shared<PrefsStore>(path));
    for (auto& v : values) ASSERT_TRUE(first.settings().set(v.name, v.set)) << v.name;
  }
  Game second(std::make_shared<PrefsStore>(path));
  for (auto& v : values) EXPECT_NEAR(second.settings().get(v.name), v.stored, 1e-4f) << v.name;
  // And the restarted game runs with them.
  EXPECT_NEAR(second.rig.look->sensitivity, 2.5f, 1e-4f);
  EXPECT_TRUE(second.rig.look->invertY);
  EXPECT_TRUE(second.rig.look->smoothLook);
  EXPECT_NEAR(second.rig.look->padSensitivity, 1.5f, 1e-4f);
  EXPECT_NEAR(second.rig.input->deadzone, 0.3f, 1e-4f);
  EXPECT_NEAR(second.rig.iron->defaultFov, 95, 1e-4f);
  auto& mix = AudioSystem::of(second.fixture.rt());
  EXPECT_NEAR(mix.masterVolume(), 0.5f, 1e-4f);
  EXPECT_NEAR(mix.musicVolume(), 0.2f, 1e-4f);
  EXPECT_EQ(QualitySettings::of(second.fixture.rt()).qualityLevel(), 2);
  // Removes the whole directory of this process, with any other store made by tempStore in it.
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(Settings, ResetGivesTheDefaultsBackAndBadValuesReadAsValid) {
  // Kept outside the game so that the test can later write to the store behind the settings' back.
  auto prefs = std::make_shared<PrefsStore>(":memory:");
  Game game(prefs);
  game.settings().set("mouseSensitivity", 3);
  game.settings().set("qualityLevel", 1);
  // Set after the player chose 1. The level stays at 1, but 7 has to be remembered, because the
  // reset below falls back to it.
  QualitySettings::of(game.fixture.rt()).setQualityLevel(7);  // what the device tier chose
  EXPECT_EQ(QualitySettings::of(game.fixture.rt()).qualityLevel(), 1) << "the player's choice wins";
  game.settings().resetAll();
  EXPECT_NEAR(game.rig.look->sensitivity, 1, 1e-4f);
  EXPECT_EQ(QualitySettings::of(game.fixture.rt()).qualityLevel(), 7) << "auto: back to the device tier";
  // A store edited by hand: out of range, and not a number at all.
  prefs->setFloat("Settings.fieldOfView", 400);
  prefs->setString("Settings.musicVolume", "loud");
  // A number out of range is limited to the nearest bound, so 400 reads as 110, while text that is
  // not a number gives the default. Both were written after the game started, so get must not
  // answer from an older value.
  EXPECT_NEAR(game.settings().get("fieldOfView"), 110, 1e-4f);
  EXPECT_NEAR(game.settings().get("musicVolume"), GameSettings::find("musicVolume")->defaultValue, 1e-4f);
  EXPECT_FALSE(game.settings().set("noSuchSetting", 1));
}

TEST(Settings, TheMixScalesMusicAndEffectsApart) {
  Game game(std::make_shared<PrefsStore>(":memory:"));
  SceneObject* o = game.fixture.rt().createObject("Speakers");
  auto* track = o->addComponent<AudioSource>();
  track->music = true;
  auto* shot = o->addComponent<AudioSource>();
  game.settings().set("masterVolume", 0.5f);
  game.settings().set("musicVolume", 0.4f);
  game.settings().set("effectsVolume", 0.8f);
  auto& mix = AudioSystem::of(game.fixture.rt());
  // Master 0.5 times music 0.4 gives 0.2, and master 0.5 times effects 0.8 gives 0.4. The second
  // source is not marked as music and so follows the effects volume.
  EXPECT_NEAR(mix.mixVolume(*track), 0.2f, 1e-4f);
  EXPECT_NEAR(mix.mixVolume(*shot), 0.4f, 1e-4f);
}

}  // namespace
}  // namespace game::test
