// Voiced lines: a recording per language, fitted to the clip's length, that
// the lip-sync reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "SceneFixture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/openal/SpokenLines.h"
#include "platform/audio/openal/WavFile.h"

using namespace eng;
using namespace eng::al;
namespace fs = std::filesystem;

namespace {

// At 1000 Hz one second is 1000 samples, so the three lengths must give 500, 2000 and 0 samples.
// For 0.0 only the count is checked, because back() on an empty vector is undefined.
TEST(SpokenLines, FittingPadsOrCutsToTheExactLength) {
  for (double want : {0.5, 2.0, 0.0}) {
    Pcm pcm;
    pcm.frequency = 1000;
    pcm.samples.assign(1000, 1000);
    fitToLength(pcm, want);
    EXPECT_EQ(pcm.samples.size(), size_t(want * 1000)) << want;
    if (want == 2.0) {
      EXPECT_EQ(pcm.samples.back(), 0) << "padded with silence";
    }
    if (want == 0.5) {
      // The input is a constant 1000, so a plain cut would end on 1000; a last sample below 100
      // needs a fade.
      EXPECT_LT(std::abs(pcm.samples.back()), 100) << "the cut fades out";
    }
  }
}

TEST(SpokenLines, EachLanguageHasARecordingOfTheLinesLengthWithSpeechInIt) {
  fs::path dir = fs::path(test::SceneFixture::binDir()).parent_path() / "sounds";
  std::vector<ContentError> errors;
  ASSERT_TRUE(clips::loadFolder(test::SceneFixture::contentDir() + "/audio", errors));
  auto loader = soundSetSampleLoader(dir.string(), test::SceneFixture::contentDir());
  int lines = 0;
  for (auto& c : clips::all()) {
    if (c->text().empty()) continue;
    ++lines;
    // Declared per clip: "en" fills it, and each later language is compared with that recording.
    std::vector<float> firstSamples;
    for (const char* lang : {"en", "pt", "ar", "ja", "zh-Hans"}) {
      SCOPED_TRACE(c->name() + " in " + lang);
      Pcm pcm;
      std::string error;
      // The file is read directly to check its length, then the same line goes through the loader,
      // which is what supplies the samples compared below.
      ASSERT_TRUE(readWav((dir / spokenLineFileName(c->name(), lang)).string(), pcm, error)) << error;
      EXPECT_NEAR(pcm.seconds(), c->length(), 1e-3);
      auto samples = loader(*c, lang);
      ASSERT_TRUE(samples);
      EXPECT_GT(samples->rms(c->length() * 0.4, 0.5), 0.01f) << "audible in the middle";
      if (firstSamples.empty()) {
        firstSamples = samples->mono;
      } else {
        EXPECT_NE(samples->mono, firstSamples) << "each language its own recording";
      }
    }
  }
  // Without this count, content with no voiced lines would pass with nothing checked.
  EXPECT_GT(lines, 0) << "the content has voiced lines";
}

TEST(SpokenLines, ALineIsSpokenWhenEspeakIsThere) {
  if (std::system("command -v espeak-ng > /dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng not installed";
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(speakLine("-v this starts like an option", "en", 3.0, pcm, error)) << error;
  EXPECT_NEAR(pcm.seconds(), 3.0, 1e-3);
  Pcm fast;
  // Sixteen words in 1.5 s is over ten a second, so the length must hold even for text far too
  // long at a normal pace.
  ASSERT_TRUE(speakLine("A long line that has to be spoken much faster to fit in its short clip.", "en", 1.5, fast,
                        error));
  EXPECT_NEAR(fast.seconds(), 1.5, 1e-3);
}

}  // namespace
