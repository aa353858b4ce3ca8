// Voiced lines and subtitles.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "StoryTest.h"
#include "ai/AI.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/LipSync.h"
#include "platform/scene/SceneObject.h"
#include "story/Dialogue.h"

using namespace eng;
using namespace game;

namespace {

// Each test starts with a speaker, its voice and two hidden subtitle lines under one parent, in
// frames of 0.05 s. Tests reach into the public fields directly, so a wrong link shows up in the
// test that relies on it.
class Dialogue : public ::testing::Test, public test::SceneFixture {
 protected:
  Dialogue() : SceneFixture(1, 0.05) {
    hud = create("Subtitles");
    npc = create("Speaker");
    voice = npc->addComponent<AudioSource>();
    voice->playOnAwake = false;
    list = npc->addComponent<SpeechAudioList>();
    list->AudioFX = voice;
    for (int i = 0; i < 2; ++i) {
      auto* t = create("Line " + std::to_string(i), hud);
      t->setActive(false);
      list->TextObjects.push_back(t);
    }
    // The tests time themselves against these lengths. 4.25 s is fractional on purpose: a timer
    // rounded to whole seconds would hide the subtitle at 4 s or 5 s and fail the first test.
    list->SpeechTracks = {clips::define("Dialogue Test A", 4.25), clips::define("Dialogue Test B", 2),
                          clips::define("Dialogue Test C", 1)};
  }
  bool shown(int i) { return list->TextObjects[size_t(i)]->activeSelf(); }
  SceneObject* hud;
  SceneObject* npc;
  AudioSource* voice;
  SpeechAudioList* list;
};

TEST_F(Dialogue, ALineShowsItsSubtitleForTheLengthOfItsClip) {
  list->PlayTrack(0);
  EXPECT_TRUE(voice->isPlaying());
  EXPECT_EQ(voice->clip->name(), "Dialogue Test A");
  EXPECT_TRUE(shown(0));
  // 4.2 s falls just short of the clip's end; the further 0.1 s brings the clock to 4.3 s, just
  // past it.
  simulate(4.2);
  EXPECT_TRUE(shown(0));
  simulate(0.1);
  EXPECT_FALSE(shown(0)) << "4.25 s, not rounded";
}

TEST_F(Dialogue, TheNextLineSwapsTheSubtitleAndRestartsTheTimer) {
  list->PlayTrack(0);
  simulate(1);
  list->PlayTrack(1);
  EXPECT_FALSE(shown(0));
  EXPECT_TRUE(shown(1));
  EXPECT_EQ(voice->clip->name(), "Dialogue Test B");
  // Counted from the second PlayTrack, 1.9 s is inside the 2 s clip and 2.1 s is past it. The
  // clock then reads 3.1 s, before the first line's 4.25 s, so only the new timer can have hidden
  // the subtitle.
  simulate(1.9);
  EXPECT_TRUE(shown(1));
  simulate(0.2);
  EXPECT_FALSE(shown(1));
}

TEST_F(Dialogue, IndexesBeyondEitherListWarnAndChangeNothing) {
  // A valid line goes first, so there is a subtitle and a clip that a rejected index could wrongly
  // disturb.
  list->PlayTrack(1);
  for (int bad : {2, -1, 7}) list->PlayTrack(bad);  // clip 2 exists, its subtitle does not
  EXPECT_EQ(log().count("Invalid track index!"), 3);
  EXPECT_TRUE(shown(1));
  EXPECT_EQ(voice->clip->name(), "Dialogue Test B");
}

TEST_F(Dialogue, TauntsAreSilentWhileSpeakingAndGetTheirFixedVolumeBack) {
  auto* ai = npc->addComponent<AI>();
  ai->setEnabled(false);  // only its voice settings matter here
  // The 0.3 differs from the 0.7 expected at the end, which proves that the volume comes back as a
  // fixed value and not as the one it had before.
  ai->tauntVol = 0.3f;
  list->AiComponent = ai;
  list->PlayTrack(1);
  EXPECT_EQ(ai->tauntVol, 0);
  simulate(1);
  list->PlayTrack(0);
  simulate(3);
  EXPECT_EQ(ai->tauntVol, 0) << "silent until the last line ends";
  simulate(1.5);
  EXPECT_FLOAT_EQ(ai->tauntVol, 0.7f);
}

TEST_F(Dialogue, WithoutAVoiceOrClipTheSubtitleStillHides) {
  list->AudioFX = nullptr;
  list->SpeechTracks[1] = nullptr;
  list->PlayTrack(0);
  simulate(4.5);
  EXPECT_FALSE(shown(0));
  // With no clip there is no length to wait for: the subtitle appears with the call and is gone
  // two frames later.
  list->PlayTrack(1);
  EXPECT_TRUE(shown(1));
  step(2);
  EXPECT_FALSE(shown(1));
}

TEST_F(Dialogue, SubtitlesSystemShowsItselfHidesSiblingsAndStopsOtherVoices) {
  auto* voices = create("Voices");
  auto* mine = create("Mine", voices)->addComponent<AudioSource>();
  auto* other = create("Other", voices)->addComponent<AudioSource>();
  for (auto* s : {mine, other}) {
    s->playOnAwake = false;
    s->clip = clips::define("Dialogue Test B", 2);
  }
  create("Silent", voices);  // no source: passed over
  other->Play();
  auto* image = create("Portrait");
  image->setActive(false);
  auto* sibling = create("Old Line", hud);
  auto* sub = create("New Line", hud);
  sub->setActive(false);
  auto* ss = sub->addComponent<SubtitlesSystem>();
  ss->optionalSoundAudioSource = mine;
  ss->ImageObject = image;
  ss->waitTime = 3;

  // The component was added and its fields filled while the object was inactive, so everything is
  // in place when activation starts the showing.
  sub->setActive(true);
  EXPECT_FALSE(sibling->activeSelf());
  EXPECT_TRUE(image->activeSelf());
  EXPECT_TRUE(mine->isPlaying());
  EXPECT_FALSE(other->isPlaying());
  // Hidden at 1 s, shown again at 2 s: the first showing's hide died with
  // the deactivation, so it is hidden at 5 s.
  simulate(1);
  sub->setActive(false);
  simulate(1);
  sub->setActive(true);
  // This reaches 4.9 s on the clock, well past the 3 s at which the first showing would have
  // hidden it; 0.2 s more passes the second one's end.
  simulate(2.9);
  EXPECT_TRUE(sub->activeSelf());
  simulate(0.2);
  EXPECT_FALSE(sub->activeSelf());
  EXPECT_FALSE(image->activeSelf());
}

TEST_F(Dialogue, ChangeAudioclipPlaysItsClipAndShowsItsText) {
  auto* text = create("Radio Text", hud);
  auto* other = create("Other Text", hud);
  text->setActive(false);
  auto* radio = create("Radio");
  auto* out = radio->addComponent<AudioSource>();
  out->playOnAwake = false;
  auto* trigger = create("Radio Trigger");
  trigger->setActive(false);
  auto* ca = trigger->addComponent<ChangeAudioclip>();
  ca->NewAudio = clips::define("Dialogue Test C", 1);
  ca->AudioOutput = out;
  ca->textObject = text;
  ca->waitTime = 2;
  trigger->setActive(true);
  EXPECT_EQ(out->clip->name(), "Dialogue Test C");
  EXPECT_TRUE(out->isPlaying());
  EXPECT_TRUE(text->activeSelf());
  // Nothing links this text to the component; it is hidden for being a sibling of the shown one.
  EXPECT_FALSE(other->activeSelf());
  simulate(2.1);
  EXPECT_FALSE(text->activeSelf());
}

TEST_F(Dialogue, NewJawSetsTheOpeningAndSaysSoEachTime) {
  auto* lip = npc->addComponent<LipSync>();
  auto* jaw = create("Jaw Control")->addComponent<ControlJawLipSync>();
  jaw->LipSyncComponent = lip;
  // The same value is set twice because the message is counted per call, not per change.
  jaw->NewJaw(0.5f);
  jaw->NewJaw(0.5f);
  EXPECT_EQ(lip->jawMovement, 0.5f);
  EXPECT_EQ(log().count("funcionou"), 2);
  jaw->LipSyncComponent = nullptr;
  jaw->NewJaw(1);
  EXPECT_TRUE(test::logHas(log(), "no lip-sync component set"));
}

}  // namespace
