// Music across scene loads: the persistent players, their per-scene
// controllers, and the ambience looper.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "audio/RandomAudioLooper.h"
#include "audio/SoundTrackNotDestroyInstance.h"
#include "audio/SoundtrackListInstance.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Format.h"

using namespace eng;
using game::ControlSoundtrackInstance;
using game::ControlSoundtrackListInstance;
using game::SoundtrackListInstance;
using game::SoundTrackNotDestroyInstance;

namespace {

// The values listLevel writes into a level's controller. Tests fill it by position, so {2, false,
// 0.5f, 0.25f} means index 2, not stopped, pitch 0.5, volume 0.25; reordering the fields would
// silently change those tests.
struct Request {
  int index = 0;
  bool stop = false;
  float pitch = 1;
  float volume = 1;
};

// A level: a copy of the list player (as every scene carries one) and the
// scene's controller.
std::string listLevel(const Request& r, const std::string& tracks = R"(["Music A", "Music B", "Music C", "Music D"])") {
  // Doubled braces come out as single JSON braces, and {0} to {4} take the arguments in order. The
  // track list is pasted in as it stands, so it must already be a JSON array. AudioFX refers back
  // to the player's own object, where its AudioSource sits.
  return format(R"({{"objects": [
    {{"id": "music", "name": "Music", "components": [
      {{"type": "AudioSource", "fields": {{"playOnAwake": false, "loop": true}}}},
      {{"type": "SoundtrackListInstance", "fields": {{"Soundtracks": {0}, "AudioFX": {{"ref": "music"}}}}}}]}},
    {{"name": "Level Music", "components": [{{"type": "ControlSoundtrackListInstance",
      "fields": {{"IndexToPlay": {1}, "StopSoundtrack": {2}, "AudioSourcePitch": {3}, "AudioSourceVolume": {4}}}}}]}}]}})",
                tracks, r.index, r.stop ? "true" : "false", r.pitch, r.volume);
}

class SoundtrackList : public ::testing::Test, public test::SceneFixture {
 protected:
  SoundtrackList() {
    // Clips are 100 seconds long, far more than any test here plays, so a looping track never
    // wraps and time() can tell "played on" from "restarted".
    for (const char* n : {"Music A", "Music B", "Music C", "Music D", "Menu Theme"}) clips::define(n, 100);
  }
  void first(const Request& r) {
    ASSERT_TRUE(loadJson(listLevel(r))) << errors.size();
    step();
  }
  // Goes to another level while the current one is running, so what persists meets the new level's
  // copy. The two steps let the load happen and the new controller act before the test looks.
  void next(const Request& r, const std::string& tracks = R"(["Music A", "Music B", "Music C", "Music D"])") {
    auto scene = content().parseScene(listLevel(r, tracks), "level.json", errors);
    ASSERT_TRUE(scene);
    ASSERT_TRUE(rt().loadScene(scene));
    step(2);
  }
  // Looked up afresh on each call, because the live player can be a different object after a load.
  SoundtrackListInstance* player() { return SoundtrackListInstance::Saver().get(); }
  AudioSource* fx() { return player() ? player()->AudioFX.get() : nullptr; }
};

TEST_F(SoundtrackList, SameTrackInTheNextLevelPlaysOn) {
  first({2});
  ASSERT_TRUE(fx());
  simulate(3);
  // Kept to compare identity: the surviving player must be this very object, not the new level's
  // copy with the same clip.
  SceneObject* original = &player()->object();
  next({2, false, 0.5f, 0.25f});
  ASSERT_EQ(&player()->object(), original);
  EXPECT_EQ(fx()->clip->name(), "Music C");
  EXPECT_EQ(fx()->playCount(), 1);
  // Three seconds were simulated before the load, so a restarted track would be near zero here.
  EXPECT_GT(fx()->time(), 3.0f);
  EXPECT_FLOAT_EQ(fx()->pitch, 1);  // unchanged: the level's pitch applies only to a new track
  EXPECT_EQ(rt().findObjectsOfType<SoundtrackListInstance>().size(), 1u) << "the level's copy destroys itself";
}

TEST_F(SoundtrackList, NewTrackStartsFromTheBeginningWithTheLevelsPitchAndVolume) {
  first({2});
  simulate(3);
  next({3, false, 0.8f, 0.5f});
  EXPECT_EQ(fx()->clip->name(), "Music D");
  EXPECT_EQ(fx()->playCount(), 2);
  EXPECT_LT(fx()->time(), 0.1f);
  EXPECT_FLOAT_EQ(fx()->pitch, 0.8f);
  EXPECT_FLOAT_EQ(fx()->volume, 0.5f);
  EXPECT_TRUE(fx()->isPlaying());
}

TEST_F(SoundtrackList, AfterAStoppedLevelTheTrackStartsAgain) {
  first({2});
  simulate(2);
  // Index 0 is a valid track, so the silence comes from the stop flag and not from a rejected
  // index.
  next({0, true});
  EXPECT_FALSE(fx()->isPlaying());
  EXPECT_FALSE(fx()->clip) << "stopping clears the clip";
  // The same index as before the stop, yet it counts as a new start: the play count goes from 1 to
  // 2 and the time is back near zero.
  next({2});
  EXPECT_EQ(fx()->clip->name(), "Music C");
  EXPECT_EQ(fx()->playCount(), 2);
  EXPECT_LT(fx()->time(), 0.1f);
}

TEST_F(SoundtrackList, TheMenusPlayerTakesOverAfterDestroyThisObject) {
  first({1});
  // Only the address is compared later; the object is destroyed in between, so it must not be
  // dereferenced.
  SceneObject* levelPlayer = &player()->object();
  // Back to the menu: the level's player goes, the menu's copy becomes the live one.
  player()->DestroyThisObject();
  // The list has one entry that the level's list lacks, so hearing it shows that the menu's own
  // copy is in charge.
  next({0}, R"(["Menu Theme"])");
  ASSERT_TRUE(player());
  EXPECT_NE(&player()->object(), levelPlayer);
  EXPECT_EQ(fx()->clip->name(), "Menu Theme");
  EXPECT_TRUE(fx()->isPlaying());
  EXPECT_EQ(rt().findObjectsOfType<SoundtrackListInstance>().size(), 1u);
}

TEST_F(SoundtrackList, BadTrackIndexesAreLoggedAndTheMusicPlaysOn) {
  first({1});
  // Valid indexes are 0 to 3: this tries one below, the first past the end and one far out. The
  // play count stays 1 through all three loads.
  for (int bad : {-1, 4, 99}) {
    next({bad});
    EXPECT_TRUE(log().contains(format("ControlSoundtrackListInstance on 'Level Music': IndexToPlay {} is not a track (the list has 4)", bad), LogLevel::Error)) << bad;
    EXPECT_EQ(fx()->clip->name(), "Music B");
    EXPECT_EQ(fx()->playCount(), 1);
    // Asks the player directly, past the controller: it checks the range itself and logs under its
    // own object's name.
    player()->PlayTrack(bad);
    EXPECT_TRUE(log().contains(format("SoundtrackListInstance on 'Music': no track {} (the list has 4)", bad), LogLevel::Error));
  }
}

TEST_F(SoundtrackList, ControllerWithoutAPlayerDoesNothing) {
  // Written out by hand because listLevel always includes a player.
  ASSERT_TRUE(loadJson(R"({"objects": [{"name": "Level Music", "components": [
      {"type": "ControlSoundtrackListInstance", "fields": {"IndexToPlay": 2}}]}]})"));
  step(3);
  EXPECT_EQ(log().countLevel(LogLevel::Warning) + log().countLevel(LogLevel::Error), 0) << log().dump();
}

// ---- the player whose children are the tracks -------------------------------

std::string childLevel(int index, bool disableAll) {
  // Every track starts inactive, so one that is active later was switched on by the controller.
  return format(R"({{"objects": [
    {{"name": "Tracks", "components": [{{"type": "SoundTrackNotDestroyInstance"}}], "children": [
      {{"name": "Track 0", "active": false, "components": [{{"type": "AudioSource", "fields": {{"clip": "Music A", "loop": true}}}}]}},
      {{"name": "Track 1", "active": false, "components": [{{"type": "AudioSource", "fields": {{"clip": "Music B", "loop": true}}}}]}},
      {{"name": "Track 2", "active": false, "components": [{{"type": "AudioSource", "fields": {{"clip": "Music C", "loop": true}}}}]}}]}},
    {{"name": "Level Music", "components": [{{"type": "ControlSoundtrackInstance",
      "fields": {{"IndexToEnable": {0}, "DisableAll": {1}}}}}]}}]}})",
                index, disableAll ? "true" : "false");
}

class SoundtrackChildren : public ::testing::Test, public test::SceneFixture {
 protected:
  SoundtrackChildren() {
    for (const char* n : {"Music A", "Music B", "Music C"}) clips::define(n, 100);
  }
  void level(int index, bool disableAll = false) {
    auto scene = content().parseScene(childLevel(index, disableAll), "level.json", errors);
    ASSERT_TRUE(scene);
    // Before the first frame the scene is loaded at once; later calls go through loadScene, the
    // path on which the player has to survive.
    if (rt().frame() == 0) {
      rt().loadSceneNow(scene);
    } else {
      ASSERT_TRUE(rt().loadScene(scene));
    }
    step(2);
  }
  SceneObject* tracks() { return &SoundTrackNotDestroyInstance::Saver().get()->object(); }
  // One digit per child in child order, so "010" means only Track 1 is active.
  std::string activeTracks() {
    std::string s;
    for (auto* c : tracks()->children()) s += c->activeSelf() ? '1' : '0';
    return s;
  }
  AudioSource* track(int i) { return tracks()->child(i)->getComponent<AudioSource>(); }
};

TEST_F(SoundtrackChildren, OnlyTheChosenTrackPlaysAndKeepsPlayingAcrossLevels) {
  level(1);
  EXPECT_EQ(activeTracks(), "010");
  EXPECT_TRUE(track(1)->isPlaying());
  simulate(2);
  level(1);
  EXPECT_EQ(activeTracks(), "010");
  EXPECT_EQ(track(1)->playCount(), 1) << "the same track is not restarted";
  EXPECT_GT(track(1)->time(), 2.0f);
  EXPECT_EQ(rt().findObjectsOfType<SoundTrackNotDestroyInstance>(true).size(), 1u);

  level(2);
  EXPECT_EQ(activeTracks(), "001");
  EXPECT_FALSE(track(1)->isPlaying());
  EXPECT_TRUE(track(2)->isPlaying());

  // DisableAll wins over a valid index: the result is "000", not "100".
  level(0, true);
  EXPECT_EQ(activeTracks(), "000");
}

TEST_F(SoundtrackChildren, BadTrackIndexIsLoggedAndChangesNothing) {
  level(1);
  for (int bad : {-1, 3}) {
    level(bad);
    EXPECT_TRUE(log().contains(format("ControlSoundtrackInstance on 'Level Music': IndexToEnable {} is not a track of 'Tracks' (3 children)", bad), LogLevel::Error));
    EXPECT_EQ(activeTracks(), "010");
  }
}

// ---- ambience ----------------------------------------------------------------

TEST(RandomAudioLooper, OneFiveSecondClipWithTheDefaultDelayPlaysEverySevenSeconds) {
  test::SceneFixture f;
  clips::define("Drip 5s", 5);
  auto* o = f.create("Ambience");
  auto* src = o->addComponent<AudioSource>();
  // Keeps the source from starting itself, so each counted play is the looper's.
  src->playOnAwake = false;
  auto* looper = o->addComponent<game::RandomAudioLooper>();
  looper->audioSource = src;
  looper->audioClips = {clips::get("Drip 5s")};
  std::vector<std::pair<int, double>> plays;  // play count, time
  int last = 0;
  // Rounds begin about 0, 7, 14 and 21 seconds after the first, so 22 seconds holds four and the
  // fifth is well outside.
  while (f.rt().time().now() < 22) {
    f.step();
    // The assignment inside the call updates last as it records the play, so each start is stored
    // once.
    if (src->playCount() != last) plays.emplace_back(last = src->playCount(), f.rt().time().now());
    double now = f.rt().time().now();
    // The first pause runs from about 5 to 7 seconds; the margin of 0.05 at either end leaves room
    // for frame timing.
    if (now > 5.05 && now < 6.95) {
      EXPECT_FALSE(src->isPlaying()) << "the pause between clips, at " << now;
    }
  }
  ASSERT_EQ(plays.size(), 4u);
  // Each round starts on the first frame at or past its due time, without drift.
  for (size_t i = 0; i < plays.size(); ++i)
    EXPECT_NEAR(plays[i].second - plays[0].second, 7.0 * double(i), f.frameSeconds + 1e-6) << i;
}

TEST(RandomAudioLooper, MissingClipsOrSourceWarnsAndEnds) {
  test::SceneFixture f;
  auto* o = f.create("Ambience");
  auto* looper = o->addComponent<game::RandomAudioLooper>();
  // A clip is supplied, so the missing source alone causes the warning.
  looper->audioClips = {clips::define("Drip 5s", 5)};
  f.step(2);
  // Exactly one after two frames: the routine ends instead of warning again each frame.
  EXPECT_EQ(f.log().count("Missing audio clips or audio source!"), 1);
  EXPECT_FALSE(looper->isRoutineRunning("PlayRandomClips"));
}

}  // namespace
