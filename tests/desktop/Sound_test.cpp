// The placeholder sound set, WAV files, attenuation and OpenAL playback on
// the loopback device (an exact clock, no sound card needed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "SceneFixture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/openal/AlAudio.h"
#include "platform/audio/openal/Attenuation.h"
#include "platform/audio/openal/PlaceholderSound.h"
#include "platform/audio/openal/WavFile.h"
#include "platform/scene/Camera.h"
#include "platform/scene/SceneObject.h"

namespace fs = std::filesystem;
using namespace eng;
using namespace eng::al;

namespace {

// Covers sound from synthesis to playback: synthesizePlaceholder makes the samples, writeWav
// stores them under placeholderFileName, and AlAudio finds them in its soundDir by that name. The
// playback tests use a loopback device, which mixes only when frame asks it for samples, so the
// audio clock is exact and the output can be measured. They judge sound by its rms level, after
// settle has let the last change through.
double rms(const std::vector<int16_t>& s) {
  double sum = 0;
  // Squares are summed as doubles because three full-scale samples, about 1.07e9 each, would
  // already overflow a 32-bit int.
  for (int16_t v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// The process id keeps test processes running side by side apart. Within one process the path is
// the same for each instance, so two must not be alive together: the first to go would delete the
// other's files. The destructor also cleans up when a failed ASSERT leaves the test early.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("desktop-sound-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(PlaceholderSounds, FileNamesAreSafeAndKeepNamesApart) {
  std::set<std::string> seen;
  // The first three names differ only in case and in space against underscore, so a file name made
  // from the cleaned-up words alone would make them collide.
  for (const char* name : {"Door Open", "door_open", "DOOR OPEN", "../../etc/passwd", "", "Gunshot 9mm"}) {
    std::string f = placeholderFileName(name);
    SCOPED_TRACE(name);
    EXPECT_EQ(f.find('/'), std::string::npos);
    EXPECT_EQ(f.find(".."), std::string::npos);
    EXPECT_EQ(f.substr(f.size() - 4), ".wav");
    // insert reports false in second when the name was already there, which is how a collision
    // shows.
    EXPECT_TRUE(seen.insert(f).second) << f;
  }
  EXPECT_EQ(placeholderFileName("Button Click").rfind("button_click-", 0), 0u);
}

TEST(PlaceholderSounds, EachKindIsAudibleDeterministicAndCapped) {
  // The last kind is not a real one: an unknown kind must still give an audible sound.
  for (const char* kind : {"tone", "click", "noise", "music", "voice", "impact", "whatever"}) {
    SCOPED_TRACE(kind);
    Pcm a = synthesizePlaceholder("Clip", kind, 0.5, 1);
    EXPECT_NEAR(a.seconds(), 0.5, 0.01);
    EXPECT_GT(rms(a.samples), 300) << "silent";
    EXPECT_EQ(a.samples, synthesizePlaceholder("Clip", kind, 0.5, 1).samples);
  }
  Pcm music = synthesizePlaceholder("Soundtrack", "music", 96, 2);
  EXPECT_EQ(music.channels, 2);
  EXPECT_NEAR(music.seconds(), kMaxPlaceholderSeconds, 0.01) << "long clips loop a short placeholder";
  // A length of 0 does not give an empty clip but one of about 0.1 s.
  EXPECT_NEAR(synthesizePlaceholder("Blip", "click", 0, 1).seconds(), 0.1, 0.01);
}

TEST(PlaceholderSounds, WavFilesRoundTripAndBadFilesAreRefused) {
  TempDir dir;
  Pcm pcm = synthesizePlaceholder("Drip", "click", 0.3, 2);
  std::string path = (dir.path / "drip.wav").string(), error;
  ASSERT_TRUE(writeWav(path, pcm, error)) << error;
  // No .part file may stay behind once the write has succeeded.
  EXPECT_FALSE(fs::exists(path + ".part"));
  Pcm back;
  ASSERT_TRUE(readWav(path, back, error)) << error;
  // The samples are 16-bit integers, so the round trip has to be exact.
  EXPECT_EQ(back.samples, pcm.samples);
  EXPECT_EQ(back.frequency, pcm.frequency);
  EXPECT_EQ(back.channels, 2);

  std::ofstream(dir.path / "junk.wav") << "not a sound";
  EXPECT_FALSE(readWav((dir.path / "junk.wav").string(), back, error));
  EXPECT_NE(error.find("junk.wav"), std::string::npos) << error;
  EXPECT_FALSE(readWav((dir.path / "missing.wav").string(), back, error));
}

TEST(PlaceholderSounds, TheBuildGeneratedOneFilePerManifestClip) {
  // The build step writes the set next to the binaries (build/sounds).
  fs::path dir = fs::path(test::SceneFixture::binDir()).parent_path() / "sounds";
  std::vector<ContentError> errors;
  ASSERT_TRUE(clips::loadFolder(test::SceneFixture::contentDir() + "/audio", errors));
  int checked = 0;
  for (auto& c : clips::all()) {
    // Clips that are not known, or that name a file of their own, need no placeholder.
    if (!c->known() || !c->file().empty()) continue;
    SCOPED_TRACE(c->name());
    Pcm pcm;
    std::string error;
    EXPECT_TRUE(readWav((dir / placeholderFileName(c->name())).string(), pcm, error)) << error;
    ++checked;
  }
  // Without this, the test would pass if the loop had skipped every clip.
  EXPECT_GT(checked, 0);
}

TEST(Attenuation, FollowsTheRolloffSettings) {
  struct Case {
    AudioRolloffMode mode;
    float distance, expected;
  } cases[] = {
      {AudioRolloffMode::Logarithmic, 0.5f, 1},  {AudioRolloffMode::Logarithmic, 2, 0.5f},
      {AudioRolloffMode::Logarithmic, 10, 0.1f}, {AudioRolloffMode::Logarithmic, 50, 0.05f},  // held beyond max
      {AudioRolloffMode::Linear, 1, 1},          {AudioRolloffMode::Linear, 10.5f, 0.5f},
      {AudioRolloffMode::Linear, 20, 0},         {AudioRolloffMode::Linear, 30, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.distance);
    // The minimum distance is 1 and the maximum 20. Logarithmic gain is 1 / distance with the
    // distance held in that range: 0.5 counts as 1, and 50 counts as 20, giving 0.05. Linear gain
    // falls from 1 to 0 across it: at 10.5 it is (20 - 10.5) / 19 = 0.5.
    EXPECT_NEAR(distanceGain(c.mode, c.distance, 1, 20), c.expected, 1e-4);
  }
}

// A scene with a camera, a silent looping speaker and an AlAudio backend on the loopback device.
// The sound files are written before the backend is made. If there is no loopback device, SetUp
// skips and the test body does not run.
class LoopbackAudio : public ::testing::Test, public test::SceneFixture {
 protected:
  TempDir dir;
  // Borrowed: the AudioSystem owns the backend once SetUp has handed it over.
  AlAudio* backend = nullptr;
  AudioSource* source = nullptr;

  void SetUp() override {
    for (auto [name, kind, length] : {std::tuple{"Loop Tone", "tone", 2.0}, {"Short Click", "click", 0.1}}) {
      ClipRef c = clips::get(name);
      c->describe(length, 44100, 1, {}, kind);
      std::string error;
      ASSERT_TRUE(writeWav((dir.path / placeholderFileName(name)).string(),
                           synthesizePlaceholder(name, kind, length, 1), error));
    }
    auto device = std::make_unique<AlDevice>();
    if (!device->open(AlDevice::Mode::Loopback, 22050)) GTEST_SKIP() << "no OpenAL loopback device";
    AlAudioSettings s;
    s.soundDir = dir.path.string();
    auto b = std::make_unique<AlAudio>(rt(), std::move(device), s);
    // The plain pointer must be taken before the move, which leaves b empty.
    backend = b.get();
    AudioSystem::of(rt()).setBackend(std::move(b));
    SceneObject* cam = create("Camera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    SceneObject* o = create("Speaker");
    o->setPosition({0, 0, 2});
    source = o->addComponent<AudioSource>();
    // The speaker has to stay silent until a test calls Play.
    source->playOnAwake = false;
    source->clip = clips::get("Loop Tone");
    source->loop = true;
  }
  // A change reaches OpenAL in the next frame and fades out over the one
  // after (OpenAL Soft's declicking); measure after both.
  void settle() {
    frame();
    frame();
  }
  // One frame of the runtime with the device mixing its length of sound.
  std::vector<int16_t> frame(int samples = 735) {
    // At 22050 Hz the default 735 samples are 1/30 s. Mixing comes before the step, so the
    // returned sound does not yet hold what this step changes.
    auto out = backend->device().render(samples);
    backend->tick();
    step();
    return out;
  }
};

TEST_F(LoopbackAudio, PlaysWhatTheModelPlaysAndHoldsForThePause) {
  settle();
  EXPECT_LT(rms(frame()), 1) << "nothing plays before Play";
  source->Play();
  settle();
  EXPECT_GT(rms(frame()), 100);
  AudioSystem::of(rt()).setPaused(true);
  settle();
  EXPECT_LT(rms(frame()), 1) << "the global pause holds the voice";
  AudioSystem::of(rt()).setPaused(false);
  settle();
  EXPECT_GT(rms(frame()), 100);
  source->Stop();
  settle();
  EXPECT_LT(rms(frame()), 1);
  // Stopping must give the voice back as well as silence it.
  EXPECT_EQ(backend->voicesInUse(), 0);
}

TEST_F(LoopbackAudio, ThreeDSourcesAreHeardFromWhereTheyAreSeen) {
  // The camera at the origin looks along +z; a 3D source on its right
  // sounds in the right channel, and fades with distance.
  auto channels = [&](Vec3 at) {
    // Moving the source is a change like any other, so it has to settle before the frame that is
    // measured.
    source->object().setPosition(at);
    settle();
    auto pcm = frame();
    double l = 0, r = 0;
    // The samples alternate left and right, so each channel has half of them, hence the division
    // by size / 2 below.
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      l += double(pcm[i]) * pcm[i];
      r += double(pcm[i + 1]) * pcm[i + 1];
    }
    return std::pair{std::sqrt(l / double(pcm.size() / 2)), std::sqrt(r / double(pcm.size() / 2))};
  };
  // A blend of 1 makes the source fully 3D, so its position decides both channel balance and
  // level.
  source->spatialBlend = 1;
  source->Play();
  auto [l1, r1] = channels({3, 0, 0});
  EXPECT_GT(r1, l1 * 1.5) << "right of the camera";
  auto [l2, r2] = channels({-3, 0, 0});
  EXPECT_GT(l2, r2 * 1.5) << "left of the camera";
  rt().find("Camera")->setEulerAngles({0, 180, 0});  // turned round: left and right swap
  auto [l3, r3] = channels({-3, 0, 0});
  EXPECT_GT(r3, l3 * 1.5);
  // After the turn this point is straight ahead, where neither side should lead, so the sum of
  // both channels is compared: distance 30 against 3.
  auto [l4, r4] = channels({0, 0, -30});
  EXPECT_LT(l4 + r4, (l3 + r3) * 0.4) << "ten times as far is much quieter";
}

TEST_F(LoopbackAudio, TheAudioClockIsTheDevicesAndStopsWhilePaused) {
  frame();
  double t0 = rt().time().audioTime();
  for (int i = 0; i < 10; ++i) frame(2205);  // 0.1 s each at 22050 Hz
  // Ten frames of 2205 samples make 22050, one second of device time, however long the test itself
  // takes.
  EXPECT_NEAR(rt().time().audioTime() - t0, 1.0, 1e-9);
  AudioSystem::of(rt()).setPaused(true);
  double t1 = rt().time().audioTime();
  // The device goes on mixing during the pause, yet none of that time may reach the audio clock.
  for (int i = 0; i < 5; ++i) frame(2205);
  EXPECT_DOUBLE_EQ(rt().time().audioTime(), t1);
}

TEST_F(LoopbackAudio, OneShotsGetAVoiceEachAndGiveItBack) {
  source->PlayOneShot(clips::get("Short Click"));
  // The second shot of the same clip must sound alongside the first and not cut it off, hence two
  // voices.
  source->PlayOneShot(clips::get("Short Click"), 0.5f);
  frame();
  EXPECT_EQ(backend->voicesInUse(), 2);
  // 20 frames of 1/30 s are about 0.67 s.
  for (int i = 0; i < 20; ++i) frame();  // well past the 0.1 s clip
  EXPECT_EQ(backend->voicesInUse(), 0);
}

TEST_F(LoopbackAudio, AClipWithoutASoundFileIsReportedAndStaysSilent) {
  source->clip = clips::get("Unrecorded Line");
  // The clip gets a length of 1 s but no sound file is written for it, so after one frame the
  // model is still well inside it.
  source->clip->describe(1.0);
  source->Play();
  frame();
  EXPECT_NE(log().dump().find("Audio: clip \"Unrecorded Line\" stays silent"), std::string::npos) << log().dump();
  EXPECT_TRUE(source->isPlaying()) << "the model plays on, as headless";
  EXPECT_EQ(backend->voicesInUse(), 0);
}
