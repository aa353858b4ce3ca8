// Damage, blocking, the health readout, "Die", healing and bullet time.
#include <gtest/gtest.h>

#include <algorithm>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/LevelLoadFade.h"
#include "platform/scene/AnimParams.h"
#include "player/PlayerCharacter.h"
#include "player/SmoothMouseLook.h"
#include "player/PlayerHud.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

// Checks how the player loses and regains hit points and what follows from it: pain flash and
// cries, the health readout, death, the hit marker and bullet time. SetUp adds a sword whose zoom
// acts as a guard and selects it, so a test raises the guard just by setting zoomed. Most tests
// then call the player's methods directly and read the results from the HUD, the recorded sounds
// and the counters. The death fade test at the end builds its own rig instead of using this class.
class PlayerHealth : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    rig = buildRig(rt());
    rig.fps->painLittle = "pain_little";
    rig.fps->painBig = "pain_big";
    // Counts the event itself, apart from the player's own deathCount, so a test can compare the
    // two.
    rig.fps->OnDie.addListener([this] { ++onDie; });
    step(2);
    sword = rig.addWeapon("Sword", true);
    sword->zoomIsBlock = true;
    sword->blockDefenseAmt = 0.5f;
    sword->blockSound = "block";
    rig.inventory->StartSelect(1);
    step();
    // The guard is a property of the weapon in hand, so the tests cannot start unless the sword
    // really is the current one.
    ASSERT_EQ(rig.fps->WeaponBehaviorComponent.get(), sword);
  }
  // An attacker standing `dz` metres in front (negative: behind) of the player.
  SceneObject* attackerAt(float dz) {
    SceneObject* a = create("Attacker");
    a->setPosition(rig.player->position() + rig.player->forward() * dz);
    return a;
  }
  void guard() { rig.fps->zoomed = true; }
  // The player's own sources, as the player prefab has them.
  void giveSources() {
    rig.motor->movementAudio = create("Movement Audio", rig.player)->addComponent<AudioSource>();
    rig.motor->voiceAudio = create("Voice Audio", rig.player)->addComponent<AudioSource>();
  }
  PlayerRig rig;
  WeaponBehavior* sword = nullptr;
  int onDie = 0;
};

TEST_F(PlayerHealth, BlockHalvesHitsFromTheFrontOnly) {
  // The hit is 40: blocked at 0.5 it costs 20 and leaves 80, unblocked it leaves 60. An attacker
  // on the player's own spot has no direction, so the guard does not count and a warning is
  // logged.
  struct Case {
    const char* name;
    float attackerDz;
    bool zoomed, onlyBlockMelee, melee;
    float expectedHp;
  } cases[] = {
      {"guarded, in front", 3, true, false, true, 80},
      {"guarded, from behind", -3, true, false, true, 60},
      {"not guarding", 3, false, false, true, 60},
      {"melee-only guard, gunshot", 3, true, true, false, 60},
      {"melee-only guard, blow", 3, true, true, true, 80},
      {"attacker on the player's spot", 0, true, false, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.fps->hitPoints = 100;
    rig.fps->zoomed = c.zoomed;
    sword->onlyBlockMelee = c.onlyBlockMelee;
    sword->hitCancelsBlock = false;
    rig.fps->ApplyDamage(40, attackerAt(c.attackerDz), c.melee);
    EXPECT_FLOAT_EQ(rig.fps->hitPoints, c.expectedHp);
  }
  EXPECT_TRUE(logHas(log(), "standing at the player's own position", LogLevel::Warning));
  // One sound for each of the two rows that end at 80.
  EXPECT_EQ(rig.sounds->count("block"), 2);
}

TEST_F(PlayerHealth, ABlockedHitShowsNoPainButTheNextUnblockedOneDoes) {
  sword->hitCancelsBlock = false;  // a shield: the guard stays up
  guard();
  rig.fps->ApplyDamage(10, attackerAt(3), true);
  EXPECT_FLOAT_EQ(rig.hud->painFlash.a, 0);
  EXPECT_TRUE(rig.fps->zoomed);
  // The guard is still up, but this hit comes from behind and so is not blocked.
  rig.fps->ApplyDamage(10, attackerAt(-3), true);
  EXPECT_GT(rig.hud->painFlash.a, 0) << "the blocked mark must not carry over to the next hit";
}

TEST_F(PlayerHealth, AParryEndsTheGuard) {
  guard();
  // hitCancelsBlock keeps its default here, and the blocked hit lowers the guard; the shield case
  // above turns it off.
  rig.fps->ApplyDamage(10, attackerAt(3), true);
  EXPECT_FALSE(rig.fps->zoomed);
}

TEST_F(PlayerHealth, InvulnerableTakesFeedbackButNoHitPoints) {
  rig.fps->invulnerable = true;
  // A hit without an attacker is valid and simply has no direction.
  rig.fps->ApplyDamage(35, nullptr, false);
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 100);
  EXPECT_GT(rig.hud->painFlash.a, 0);
  EXPECT_EQ(rig.sounds->count("pain_big"), 1);  // over 30 is the big cry
  EXPECT_FLOAT_EQ(rig.fps->timeLastDamaged, rt().time().time());
}

TEST_F(PlayerHealth, PainSoundsWaitForThePainTimer) {
  rig.fps->ApplyDamage(5, nullptr, false);
  // Comes at the same moment as the first hit, so it must not add a second cry; after 0.8 s the
  // pain timer has run out and the next hit is heard again.
  rig.fps->ApplyDamage(5, nullptr, false);
  EXPECT_EQ(rig.sounds->count("pain_little"), 1);
  simulate(0.8);
  rig.fps->ApplyDamage(5, nullptr, false);
  EXPECT_EQ(rig.sounds->count("pain_little"), 2);
}

TEST_F(PlayerHealth, ReadoutRoundsHalfToEvenAndTakesItsColour) {
  const Color4 normal = rig.fps->healthTextColor;
  const Color4 yellow(1, 235.0f / 255.0f, 4.0f / 255.0f, 1), red(1, 0, 0, 1);
  // The text rounds halves to the even number: 25.5 gives 26, 2.5 gives 2, 3.5 gives 4 and 0.5
  // gives 0. The colour goes by the exact value, yellow from 40 down and red from 25 down, so 40.4
  // reads "40" in the normal colour while 40 is yellow.
  struct Case {
    float hp;
    const char* text;
    Color4 colour;
  } cases[] = {{100, "100", normal}, {40.4f, "40", normal}, {40, "40", yellow}, {25.5f, "26", yellow},
               {25, "25", red},      {2.5f, "2", red},      {3.5f, "4", red},   {0.5f, "0", red}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    rig.fps->hitPoints = c.hp;
    rig.fps->UpdateHealthText();
    EXPECT_EQ(rig.hud->healthText, c.text);
    EXPECT_EQ(rig.hud->healthColor, c.colour);
  }
}

TEST_F(PlayerHealth, AFatalHitSendsDieOnceAndLaterHitsKeepZero) {
  auto* body = rig.player->addComponent<PlayerCharacter>();
  auto* bodyAnim = rig.player->addComponent<AnimParams>();
  body->UseHitOrPickUpAnim = true;
  step();
  rig.motor->PlayerCharacterComponent = body;
  rig.fps->hitPoints = 30;
  // 30 - 29.5 leaves 0.5. Death starts below 1 and not at 0, so this hit kills, while the
  // remaining half point is kept and shown as "0".
  rig.fps->ApplyDamage(29.5f, nullptr, false);
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 0.5f);
  EXPECT_EQ(rig.hud->healthText, "0");
  EXPECT_EQ(rig.hud->healthColor, Color4(1, 0, 0, 1));
  EXPECT_EQ(rig.fps->deathCount, 1);
  EXPECT_EQ(onDie, 1);
  EXPECT_EQ(bodyAnim->triggerCount("Hit"), 1) << "the body reacts to the fatal hit too";
  // A hit on a dead player sets the hit points to 0 but sends no second "Die" and plays no further
  // reaction.
  rig.fps->ApplyDamage(10, nullptr, false);
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 0);
  EXPECT_EQ(rig.fps->deathCount, 1);
  EXPECT_EQ(bodyAnim->triggerCount("Hit"), 1);

  rig.fps->hitPoints = 0.5f;
  // With this option on, a hit on the dead leaves the value alone: 0.5 becomes neither 0 nor -9.5.
  rig.fps->showHpUnderZero = true;
  rig.fps->ApplyDamage(10, nullptr, false);
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 0.5f);
}

TEST_F(PlayerHealth, Healing) {
  // 98 + 5 stops at 100. A loss of 10 costs the same with and without hunger, but hunger raises no
  // pain flash. At 0.5 the player is already dead, so healing has no effect.
  struct Case {
    const char* name;
    float hp, heal;
    bool hungry;
    float expected;
    bool pain;
  } cases[] = {
      {"tops up to the maximum", 98, 5, false, 100, false},
      {"adds below the maximum", 50, 20, false, 70, false},
      {"the dead are not healed", 0.5f, 5, false, 0.5f, false},
      {"negative heal is a hit", 50, -10, false, 40, true},
      {"hunger drains quietly", 50, -10, true, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, since the flash of the "hit" row would otherwise still be there for
    // the hunger row.
    rig.hud->painFlash = Color4::clear();
    rig.fps->hitPoints = c.hp;
    rig.fps->HealPlayer(c.heal, c.hungry);
    EXPECT_FLOAT_EQ(rig.fps->hitPoints, c.expected);
    EXPECT_EQ(rig.hud->painFlash.a > 0, c.pain);
    EXPECT_EQ(rig.hud->healthText, FPSPlayer::healthTextFor(c.expected));
  }
  EXPECT_EQ(rig.fps->deathCount, 0);
}

TEST_F(PlayerHealth, StarvingToDeathSendsDieOnce) {
  rig.fps->hitPoints = 3;
  rig.fps->HealPlayer(-2.5f, true);
  // 3 - 2.5 leaves 0.5, which is below 1 and therefore death, even though the loss came from
  // hunger and not from a hit.
  EXPECT_FLOAT_EQ(rig.fps->hitPoints, 0.5f);
  EXPECT_EQ(rig.fps->deathCount, 1);
  rig.fps->HealPlayer(-2.5f, true);  // the dead do not starve twice
  EXPECT_EQ(rig.fps->deathCount, 1);
}

TEST_F(PlayerHealth, TheHitMarkerShowsAfterAHitForAMoment) {
  rig.fps->UpdateHitTime();
  // False means that a hit is waiting to be shown; the HUD picks it up on the next frame, and the
  // flag is true again once the marker has had its time.
  EXPECT_FALSE(rig.fps->hitMarkerShown);
  step();
  EXPECT_TRUE(rig.hud->hitMarkerVisible);
  simulate(0.5);
  EXPECT_FALSE(rig.hud->hitMarkerVisible);
  EXPECT_TRUE(rig.fps->hitMarkerShown);
}

TEST_F(PlayerHealth, BulletTimeSlowsAndReturnsExactlyToNormal) {
  giveSources();
  float fixed = rt().time().fixedDeltaTime();
  // The tap is set in unscaled time, so slowed time does not shift it, and slightly ahead, so it
  // falls into a coming frame.
  rig.script->tap(InputButton::BulletTime, rt().time().unscaledTime() + 0.01);
  simulate(0.1);
  // After 0.1 s the slowdown is under way but need not be complete; the sources must already
  // follow the pitch at this point.
  ASSERT_LT(rig.fps->audioPitch, 1.0f);
  EXPECT_FLOAT_EQ(rig.motor->movementAudio->pitch, rig.fps->audioPitch) << "the player's sources slow with time";
  EXPECT_FLOAT_EQ(rig.motor->voiceAudio->pitch, rig.fps->audioPitch);
  simulate(0.9);
  EXPECT_TRUE(rig.fps->bulletTimeActive);
  EXPECT_FLOAT_EQ(rt().time().timeScale(), rig.fps->bulletTimeSpeed);
  EXPECT_FLOAT_EQ(rig.motor->voiceAudio->pitch, rig.fps->bulletTimeSpeed);
  EXPECT_FLOAT_EQ(rig.motor->moveSpeedMult, rig.fps->sloMoMoveSpeed);
  // The physics step shrinks in the same proportion as time, so slow motion keeps its number of
  // steps per real second.
  EXPECT_NEAR(rt().time().fixedDeltaTime(), fixed * rig.fps->bulletTimeSpeed, 1e-6);

  rig.script->tap(InputButton::BulletTime, rt().time().unscaledTime() + 0.01);
  simulate(2.0);
  EXPECT_FALSE(rig.fps->bulletTimeActive);
  // Compared exactly, unlike the slowed values above: an easing that merely comes near 1 would
  // leave the game running slightly slow for good.
  EXPECT_EQ(rt().time().timeScale(), 1.0f) << "the return must not stop short of normal speed";
  EXPECT_EQ(rt().time().fixedDeltaTime(), fixed);
  EXPECT_EQ(rig.motor->moveSpeedMult, 1.0f);
  EXPECT_EQ(rig.fps->audioPitch, 1.0f);
  EXPECT_EQ(rig.motor->movementAudio->pitch, 1.0f);
  EXPECT_EQ(rig.motor->voiceAudio->pitch, 1.0f);
}

TEST_F(PlayerHealth, PainAndDeathCriesPlayOnThePlayersVoice) {
  giveSources();
  rig.fps->dieSnd = "die";
  rig.fps->ApplyDamage(5, nullptr, false);
  // Waits out the pain timer, or the next hit would stay silent. The 500 are over 30 and fatal, so
  // that one hit brings both the big cry and the death cry.
  simulate(0.8);
  rig.fps->ApplyDamage(500, nullptr, false);
  for (const char* clip : {"pain_little", "pain_big", "die"}) {
    SCOPED_TRACE(clip);
    auto it = std::find_if(rig.sounds->played.begin(), rig.sounds->played.end(),
                           [&](const SoundPlay& p) { return p.clip == clip; });
    ASSERT_NE(it, rig.sounds->played.end());
    // The clip alone would not show where it was played; via must be the voice source and not the
    // movement source.
    EXPECT_EQ(it->via, rig.motor->voiceAudio.get());
  }
}

TEST_F(PlayerHealth, ActivateBulletTimeRunsForItsDuration) {
  rig.fps->StartBulletTime(0.5f);
  EXPECT_TRUE(rig.fps->bulletTimeActive);
  rig.fps->StartBulletTime(3);  // already slowed: the second start leaves it alone
  // Also tells the two starts apart: had the second one set its duration of 3, bullet time would
  // still be running here.
  simulate(1.5);  // 0.5 s of game time at the slowed scale
  EXPECT_FALSE(rig.fps->bulletTimeActive);
}

TEST(PlayerDeath, FadesToBlackStopsTheViewAndTurnsBulletTimeOff) {
  eng::test::SceneFixture f;
  PlayerRig rig = buildRig(f.rt(), {.fade = true});
  // Keeps the scene in place after the fade, so the rig can still be examined.
  rig.fade->ReloadScene = false;
  f.step(2);
  // Only the flag is set, without StartBulletTime; the death itself has to clear it.
  rig.fps->bulletTimeActive = true;
  rig.fps->hitPoints = 5;
  rig.fps->ApplyDamage(10, nullptr, false);
  EXPECT_FALSE(rig.look->enabled());
  EXPECT_FALSE(rig.fps->bulletTimeActive);
  EXPECT_TRUE(rig.fade->object().activeSelf());
  // Enough time for the fade to finish; the colour must then be fully opaque black.
  f.simulate(1.3);
  EXPECT_TRUE(rig.fade->fadeOutFinished);
  EXPECT_EQ(rig.fade->color, Color4(0, 0, 0, 1));
}

}  // namespace
}  // namespace game::test
