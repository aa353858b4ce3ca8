// Quest prompts, the voiced quest list and locked volumes.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "interaction/Quests.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "player/FPSPlayer.h"
#include "player/PlayerMotor.h"

using namespace eng;
using namespace game;

// Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4, and 0.5 gives 0. Rounding
// halves up would fail on 2.5 and 0.5.
TEST(QuestInteract, RoundsClipLengthsHalfToEven) {
  const std::pair<double, int> cases[] = {{2.4, 2}, {2.5, 2}, {2.6, 3}, {3.5, 4}, {10.4, 10}, {0.5, 0}};
  for (auto [len, secs] : cases) EXPECT_EQ(roundClipSeconds(len), secs) << len;
}

// The second use comes 6 s in, so its 10 s wait ends at 16 s, and the checks fall at 15.9 s and
// 16.1 s. A first hide left running would fire at 10 s and fail the earlier check.
TEST(QuestInteract, TextStaysForTheVoiceLineFromTheLatestUse) {
  eng::test::SceneFixture f;
  SceneObject* group = f.create("Quest texts");
  SceneObject* text = f.create("Quest", group);
  SceneObject* other = f.create("Old quest", group);
  SceneObject* image = f.create("Quest image");
  SceneObject* voiceObj = f.create("Voice");
  auto* voice = voiceObj->addComponent<AudioSource>();
  voice->playOnAwake = false;
  voice->clip = clips::define("quest_voice_10_4", 10.4);
  auto* q = f.create("Quest giver")->addComponent<QuestInteract>();
  q->textObject = text->ref();
  q->ImageObject = image->ref();
  q->VoiceOverAudioSource = Ref<AudioSource>(voice);
  // Called by hand once the references are set, because the object was already active when the
  // component was added.
  q->onEnable();
  q->PickUpItem();
  EXPECT_EQ(q->waitTime, 10);
  EXPECT_TRUE(text->activeSelf());
  // The other text shares the parent of the shown one and is turned off by the use, so a single
  // text of the group is visible.
  EXPECT_FALSE(other->activeSelf());
  f.simulate(6);
  q->PickUpItem();  // cancels the first hide
  f.simulate(9.9);
  EXPECT_TRUE(text->activeSelf());
  EXPECT_TRUE(image->activeSelf());
  f.simulate(0.2);
  EXPECT_FALSE(text->activeSelf());
  EXPECT_FALSE(image->activeSelf());
}

// With no voice source set, the optional sound's clip gives the wait: 2.5 s rounds to the even 2.
TEST(QuestInteract, ASoundWithoutAVoiceSetsTheTime) {
  eng::test::SceneFixture f;
  auto* sound = f.create("Sound")->addComponent<AudioSource>();
  sound->playOnAwake = false;
  sound->clip = clips::define("quest_sound_2_5", 2.5);
  auto* q = f.create("Quest")->addComponent<QuestInteract>();
  q->optionalSoundAudioSource = Ref<AudioSource>(sound);
  q->onEnable();  // a parentless sound: an empty group, nothing to stop
  q->PickUpItem();
  EXPECT_EQ(q->waitTime, 2);
}

namespace {

// A list of three tracks next to a player rig that has two audio sources of its own. The
// constructor ends with one frame, so a test can call PlayTrack straight away.
struct ListWorld : eng::test::SceneFixture {
  game::test::PlayerRig rig = game::test::buildRig(rt());
  SceneObject* subtitles = create("Subtitles");
  std::vector<SceneObject*> subs;
  QuestListInteract* list = nullptr;
  std::vector<AudioSource*> playerSources;

  ListWorld() {
    SceneObject* o = create("Quest list");
    auto* fx = o->addComponent<AudioSource>();
    fx->playOnAwake = false;
    list = o->addComponent<QuestListInteract>();
    list->AudioFX = Ref<AudioSource>(fx);
    for (int i = 0; i < 3; ++i) {
      subs.push_back(create("Subtitle " + std::to_string(i), subtitles));
      // Subtitles start hidden, so an active one can only have been shown by PlayTrack.
      subs.back()->setActive(false);
      list->TextObjects.push_back(subs.back()->ref());
      // Lengths are 2, 3 and 4 s for tracks 0, 1 and 2; the waits in the tests are built on these.
      list->SpeechTracks.push_back(clips::define("quest_track_" + std::to_string(i), 2.0 + i));
    }
    // The player's own sources: movement and voice.
    for (const char* name : {"Movement Audio", "Voice Audio"})
      playerSources.push_back(create(name, rig.player)->addComponent<AudioSource>());
    step();  // first frame: the list finds the player
  }
  // Not the negation of unmuted(): with one source muted and the other not, both return false, so
  // a half-applied mute or restore fails whichever is expected.
  bool muted() const {
    for (auto* a : playerSources)
      if (!a->mute) return false;
    return !rig.motor->JumpSoundActive;
  }
  bool unmuted() const {
    for (auto* a : playerSources)
      if (a->mute) return false;
    return rig.motor->JumpSoundActive;
  }
};

}  // namespace

// Track 2 lasts 4 s, so the checks at 3.9 s and 4.1 s sit on either side of its end.
TEST(QuestListInteract, ATrackShowsItsSubtitleAndMutesThePlayerUntilItEnds) {
  ListWorld w;
  ASSERT_TRUE(w.list->FPSPlayerComponent);
  w.list->PlayTrack(2);
  EXPECT_FALSE(w.subs[0]->activeSelf());
  EXPECT_TRUE(w.subs[2]->activeSelf());
  EXPECT_TRUE(w.muted());
  w.simulate(3.9);
  EXPECT_TRUE(w.subs[2]->activeSelf());
  w.simulate(0.2);
  for (auto* s : w.subs) EXPECT_FALSE(s->activeSelf());
  EXPECT_TRUE(w.unmuted());
}

TEST(QuestListInteract, APainCryDuringATrackPlaysOnTheMutedVoice) {
  ListWorld w;
  // The order follows the names in ListWorld: index 0 is the movement source and index 1 the
  // voice.
  w.rig.motor->movementAudio = Ref<AudioSource>(w.playerSources[0]);
  w.rig.motor->voiceAudio = Ref<AudioSource>(w.playerSources[1]);
  w.rig.fps->painLittle = "pain_little";
  w.list->PlayTrack(0);
  // No frame runs between PlayTrack and the damage, so the mute must already be in place when
  // PlayTrack returns.
  w.rig.fps->ApplyDamage(5, nullptr, false);
  ASSERT_EQ(w.rig.sounds->count("pain_little"), 1);
  AudioSource* via = w.rig.sounds->played.back().via;
  EXPECT_EQ(via, w.playerSources[1]);
  EXPECT_TRUE(via && via->mute) << "the quest line is not talked over";
}

// Valid indices are 0 to 2. Both 3 and -1 must leave track 0 running with its subtitle up.
TEST(QuestListInteract, BadIndicesAreIgnoredAndANewTrackReplacesTheOld) {
  ListWorld w;
  w.list->PlayTrack(0);
  w.list->PlayTrack(3);
  w.list->PlayTrack(-1);
  EXPECT_TRUE(w.subs[0]->activeSelf());
  w.simulate(1);
  // Track 0 would have ended at 2 s, but this one runs from 1 s to 4 s. At 3.9 s the player must
  // still be muted, which fails if the replaced track's ending still restores the sound.
  w.list->PlayTrack(1);  // 3 s from now
  EXPECT_TRUE(w.subs[1]->activeSelf());
  EXPECT_FALSE(w.subs[0]->activeSelf());
  w.simulate(2.9);
  EXPECT_TRUE(w.subs[1]->activeSelf());
  EXPECT_TRUE(w.muted());
  w.simulate(0.2);
  EXPECT_FALSE(w.subs[1]->activeSelf());
  EXPECT_TRUE(w.unmuted());
}

// Track 1 lasts 3 s, yet a single frame after the two calls hides its subtitle and unmutes the
// player, while the audio source plays on. Changing the order of work in Stop or PlayTrack can
// show up here.
TEST(QuestListInteract, StopThenPlayInOneFrameHidesTheNewSubtitleAtTheNextResumption) {
  ListWorld w;
  w.list->Stop();
  w.list->PlayTrack(1);
  EXPECT_TRUE(w.subs[1]->activeSelf());
  w.step();
  EXPECT_FALSE(w.subs[1]->activeSelf());
  EXPECT_TRUE(w.unmuted());
  EXPECT_TRUE(w.list->AudioFX->isPlaying());
}

// Uses the bare fixture instead of ListWorld, whose rig would give the list a player to find.
TEST(QuestListInteract, WithoutACameraItLogsAndPlaysWithoutMuting) {
  eng::test::SceneFixture f;
  auto* list = f.create("List")->addComponent<QuestListInteract>();
  f.step();
  EXPECT_TRUE(f.log().contains("Main Camera not found!", LogLevel::Error));
  EXPECT_FALSE(list->FPSPlayerComponent);
}

TEST(OnContactLocked, ShowsFeedbackOnlyWhileThePlayerIsInside) {
  eng::test::SceneFixture f;
  SceneObject* group = f.create("Locked texts");
  SceneObject* text = f.create("Locked", group);
  SceneObject* other = f.create("Other", group);
  SceneObject* image = f.create("Locked image");
  text->setActive(false);
  image->setActive(false);
  SceneObject* volume = f.create("Locked area");
  auto* c = volume->addComponent<OnContactLocked>();
  c->LockedText = text->ref();
  c->LockedImage = image->ref();
  c->onEnable();
  SceneObject* crate = f.create("Crate");
  auto* crateCol = crate->addComponent<BoxCollider>();
  // The trigger callbacks are called directly, so no physics step is involved. The crate lacks the
  // Player tag and must show nothing.
  c->onTriggerEnter(*crateCol);
  EXPECT_FALSE(text->activeSelf());
  SceneObject* player = f.create("Player");
  player->setTag("Player");
  auto* col = player->addComponent<BoxCollider>();
  c->onTriggerEnter(*col);
  EXPECT_TRUE(text->activeSelf());
  EXPECT_TRUE(image->activeSelf());
  EXPECT_FALSE(other->activeSelf());
  // The exit is filtered by tag like the entry; otherwise a crate leaving would hide the text
  // while the player is still inside.
  c->onTriggerExit(*crateCol);
  EXPECT_TRUE(text->activeSelf());
  c->onTriggerExit(*col);
  EXPECT_FALSE(text->activeSelf());
  EXPECT_FALSE(image->activeSelf());
}

// No list is assigned, so PickUpItem has to get past the missing reference before it reaches the
// deactivation.
TEST(OnListInteract, WithoutAListItStillDeactivatesWhenAsked) {
  eng::test::SceneFixture f;
  auto* o = f.create("Walk-in line")->addComponent<OnListInteract>();
  o->DisableThisObject = true;
  o->PickUpItem();
  EXPECT_FALSE(o->object().activeSelf());
}
