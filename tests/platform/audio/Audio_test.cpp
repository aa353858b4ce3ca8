// The audio model headless: playback on the audio clock, the global pause,
// one-shots, activation, and the clip manifests. Also the head-look, the
// other small character piece of the platform.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/animation/HeadLook.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/math/Mathf.h"

using namespace eng;

namespace {

// Every test gets a fresh scene from the fixture base. Speakers are built through source(), so
// playback starts when the test says so.
class Audio : public ::testing::Test, public test::SceneFixture {
 protected:
  // Frames last 0.05 s here. The 0.051 tolerances below are one such frame plus a little for
  // rounding.
  Audio() : SceneFixture(1, 0.05) {}
  // The length comes from clipLength and the name is only a label: several tests pass 10 or 0
  // under the default name. The scene owns the returned component. playOnAwake is switched off so
  // that nothing sounds before Play().
  AudioSource* source(double clipLength, const char* clipName = "Test Tone 2s") {
    auto* o = create("Speaker");
    auto* s = o->addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clips::define(clipName, clipLength);
    return s;
  }
};

TEST_F(Audio, PlaybackAdvancesOnTheAudioClockAndEnds) {
  // Position is elapsed time times pitch. A 2 s clip at pitch 2 is over after 1.0 s, so at 1.1 s
  // it has stopped and its time is back at 0. Pitch 0 never reaches the end, so the source still
  // counts as playing after 5 s. Looping carries the remainder over: 2.5 - 2 = 0.5.
  struct Case { const char* what; float pitch; bool loop; double after; bool playing; double time; };
  for (Case c : {Case{"mid-clip", 1, false, 1.0, true, 1.0}, Case{"ended", 1, false, 2.1, false, 0},
                 Case{"double pitch ends sooner", 2, false, 1.1, false, 0},
                 Case{"held at pitch 0", 0, false, 5, true, 0}, Case{"loop wraps", 1, true, 2.5, true, 0.5}}) {
    AudioSource* s = source(2);
    s->pitch = c.pitch;
    s->loop = c.loop;
    s->Play();
    simulate(c.after);
    EXPECT_EQ(s->isPlaying(), c.playing) << c.what;
    EXPECT_NEAR(s->time(), c.time, 0.051) << c.what;
    // Each case removes its own speaker and steps a frame before the next one is made.
    rt().destroy(&s->object());
    step();
  }
}

// Both sources run for 1 s before the pause. In the 2 paused seconds music stays at 1 while click
// goes on to 3; one second after the pause is lifted music reads 2, so it resumes where it was
// held and does not skip ahead.
TEST_F(Audio, GlobalPauseHoldsEverythingButSourcesThatIgnoreIt) {
  AudioSource* music = source(10);
  AudioSource* click = source(10);
  click->ignoreListenerPause = true;
  music->Play();
  click->Play();
  simulate(1);
  AudioSystem::of(rt()).setPaused(true);
  EXPECT_TRUE(rt().time().audioPaused());
  simulate(2);
  EXPECT_NEAR(music->time(), 1, 0.051);
  EXPECT_NEAR(click->time(), 3, 0.051);
  AudioSystem::of(rt()).setPaused(false);
  simulate(1);
  EXPECT_NEAR(music->time(), 2, 0.051);
}

// The second spent paused must not count: 0.5 s before it and 0.5 s after give 1. Had it counted,
// the 2 s clip would have reached its end. Pause keeps the position, while Stop goes back to 0.
TEST_F(Audio, PauseStopAndOneShots) {
  AudioSource* s = source(2);
  s->Play();
  simulate(0.5);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  simulate(1);
  s->UnPause();
  simulate(0.5);
  EXPECT_NEAR(s->time(), 1, 0.051);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);

  // The main clip is stopped at this point, so isPlaying() can be true only because of the
  // one-shot.
  s->PlayOneShot(clips::define("Test Click", 0.2), 0.5f);
  EXPECT_TRUE(s->isPlaying()) << "a one-shot is audible";
  EXPECT_EQ(s->clip->name(), "Test Tone 2s") << "and does not replace the clip";
  // 0.3 s outlasts the 0.2 s click. The count still reads 1 afterwards, so it tells how many
  // one-shots were started, not how many are sounding.
  simulate(0.3);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->oneShotCount(), 1);
  s->PlayOneShot(nullptr);
  EXPECT_TRUE(log().contains("AudioSource on 'Speaker': PlayOneShot without a clip", LogLevel::Warning));
}

TEST_F(Audio, ActivationPlaysWithPlayOnAwakeAndDeactivationStops) {
  AudioSource* s = source(10);
  // The component was added with the flag off, so it takes a switch to inactive and back to make
  // activation start the clip.
  s->playOnAwake = true;
  s->object().setActive(false);
  s->object().setActive(true);
  EXPECT_TRUE(s->isPlaying());
  simulate(1);
  // Deactivating acts like Stop, not like Pause: the position is lost. A Play() on the inactive
  // object is refused with a warning and leaves the source silent.
  s->object().setActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);
  s->Play();
  EXPECT_TRUE(log().contains("AudioSource on 'Speaker': cannot play while disabled or inactive", LogLevel::Warning));
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(Audio, UnknownClipsPlayWithNoLengthAndAreReportedOnce) {
  AudioSource* s = source(0);
  // Unlike find(), which gives an empty reference for an unknown name, get() hands out a clip of
  // length 0, so callers can go on. Playing it twice still leaves one report in the log, and one
  // frame is enough to end it.
  s->clip = clips::get("Test Never Described");
  s->Play();
  s->Play();
  EXPECT_EQ(log().count("Audio clip 'Test Never Described' is not in any clip manifest; it plays with length 0"), 1);
  step();
  EXPECT_FALSE(s->isPlaying());
}

TEST(ClipManifest, TheGamesManifestLoads) {
  // The first error's text is printed on failure, so a broken manifest names its own problem in
  // the test output.
  std::vector<ContentError> errors;
  EXPECT_TRUE(clips::loadFolder(test::SceneFixture::contentDir() + "/audio", errors))
      << (errors.empty() ? "" : errors[0].text());
  ClipRef click = clips::find("Button Click");
  ASSERT_TRUE(click);
  EXPECT_TRUE(click->known());
  EXPECT_GT(click->length(), 0);
}

TEST(ClipManifest, ABadManifestIsRefusedWholeWithEveryProblem) {
  std::vector<ContentError> errors;
  // Entries 0 to 4: the first is sound, then come a negative length, a path climbing out of the
  // content folder, a repeat of entry 0's name, and a misspelt key with no name. The last one
  // yields two errors, which makes five in all.
  EXPECT_FALSE(clips::loadManifestJson(R"({"clips": [
      {"name": "Test Good In Bad File", "length": 1},
      {"name": "Test Negative", "length": -1},
      {"name": "Test Escape", "length": 1, "file": "../../etc/passwd"},
      {"name": "Test Good In Bad File", "length": 2},
      {"length": 1, "lenght": 2}]})",
                                       "bad.json", errors));
  std::vector<std::string> texts;
  for (auto& e : errors) texts.push_back(e.text());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "bad.json: /clips/1/length: expected a number of seconds >= 0",
                       "bad.json: /clips/2/file: expected a relative path inside the content folder",
                       "bad.json: /clips/3/name: clip \"Test Good In Bad File\" listed twice",
                       "bad.json: /clips/4/lenght: unknown key",
                       "bad.json: /clips/4: missing \"name\"",
                   }));
  // Entry 0 has no fault of its own, yet it is not defined, because one bad entry refuses the
  // file.
  EXPECT_FALSE(clips::find("Test Good In Bad File")) << "nothing of a refused file is taken";
  errors.clear();
  EXPECT_FALSE(clips::loadManifestJson("{ nope", "broken.json", errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), "broken.json: /: not valid JSON");
}

// ---- head-look ---------------------------------------------------------------

TEST(HeadLook, TurnsTowardsItsTargetWithinTheConeAndRestsWithoutOne) {
  test::SceneFixture f(1, 0.05);
  auto* body = f.create("Body");
  auto* head = f.create("Head", body);
  auto* look = head->addComponent<HeadLook>();
  // Fast enough for the head to settle within three 0.05 s frames, so the checks see the final
  // angle and not a turn in progress.
  look->turnSpeed = 1000;
  auto* target = f.create("Target");
  target->setPosition({10, 0, 10});  // 45 degrees to the right
  look->SetTarget(target);
  f.step(3);
  EXPECT_NEAR(Vec3::angle(head->forward(), Vec3{1, 0, 1}.normalized()), 0, 0.5f);

  // The target is 180 degrees away, and the head stops 70 degrees from the body's forward. The
  // angle has no sign, so either side would pass.
  target->setPosition({0, 0, -10});  // behind: held at the cone's edge
  f.step(3);
  EXPECT_NEAR(Vec3::angle(head->forward(), Vec3::forward()), 70, 0.5f);

  look->ClearTarget();
  f.step(3);
  EXPECT_NEAR(Vec3::angle(head->forward(), Vec3::forward()), 0, 0.5f);
}

}  // namespace
