// Lip-sync: the jaw follows the loudness of the samples the voice plays.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/LipSync.h"
#include "platform/scene/AnimParams.h"

using namespace eng;

namespace {

// Half a second of silence, then half a second of a loud tone, then silence.
std::shared_ptr<ClipSamples> silenceToneSilence() {
  // 12000 samples at 8000 Hz last 1.5 s, the length the tests give the clip. The tone fills
  // samples 4000 to 7999, that is 0.5 s to 1.0 s.
  auto s = std::make_shared<ClipSamples>();
  s->frequency = 8000;
  s->mono.resize(12000);
  for (size_t i = 4000; i < 8000; ++i) s->mono[i] = 0.5f * std::sin(float(i) * 0.3f);
  return s;
}

class LipSyncTest : public ::testing::Test, public test::SceneFixture {
 protected:
  // Only the jaw is handed to the LipSync. The voice and the parameters sit on the same object as
  // it does and are not assigned.
  LipSyncTest() : SceneFixture(1, 0.02) {
    auto* head = create("Head");
    anim = head->addComponent<AnimParams>();
    voice = head->addComponent<AudioSource>();
    voice->playOnAwake = false;
    jaw = create("Jaw", head);
    lip = head->addComponent<LipSync>();
    lip->jaw = jaw;
  }
  AnimParams* anim;
  AudioSource* voice;
  SceneObject* jaw;
  LipSync* lip;
};

// The checks fall at 0.4 s (silence), 0.7 s and 0.9 s (tone) and 1.4 s (silence again, but before
// the clip ends at 1.5 s). The last one thus shows quiet samples shutting the jaw, not the end of
// playback.
TEST_F(LipSyncTest, JawOpensWithTheVoiceAndShutsInSilence) {
  voice->clip = clips::define("LipSync Test Line", 1.5);
  voice->clip->setSamples(silenceToneSilence());
  voice->Play();
  simulate(0.4);
  EXPECT_LT(lip->jawOpen(), 0.01f) << "silence at the start";
  simulate(0.3);
  // A sine of amplitude 0.5 has an RMS of about 0.35, which clears this limit.
  EXPECT_GT(lip->loudness(), 0.3f);
  EXPECT_GT(lip->jawOpen(), 0.9f);
  EXPECT_NEAR(anim->GetFloat("JawOpen"), lip->jawOpen(), 1e-6);
  EXPECT_GT(Quat::angle(jaw->localRotation(), Quat::identity()), 15.0f);
  lip->jawMovement = 0.4f;  // a designer's smaller mouth
  simulate(0.2);
  EXPECT_NEAR(lip->jawOpen(), 0.4f, 0.05f);
  simulate(0.5);
  EXPECT_LT(lip->jawOpen(), 0.05f) << "shut again after the words";
}

TEST_F(LipSyncTest, AClipWithoutSamplesOrAStoppedVoiceKeepsTheMouthShut) {
  voice->clip = clips::define("LipSync Test Unheard", 2);
  voice->Play();
  simulate(0.5);
  EXPECT_EQ(lip->jawOpen(), 0);
  voice->clip = clips::define("LipSync Test Line", 1.5);
  voice->clip->setSamples(silenceToneSilence());
  voice->Play();
  // Jumps into the tone, so the voice is stopped in the middle of a loud passage.
  voice->setTime(0.6f);
  step();
  voice->Stop();
  simulate(0.3);
  EXPECT_LT(lip->jawOpen(), 0.05f);
}

}  // namespace
