// The attack emitter on its own: aim and scatter, where the cast ends,
// damage by what it strikes, bursts, and what it does without a sound or a
// target.
#include <algorithm>
#include <cmath>

#include "AIWorld.h"
#include "ai/LocationDamage.h"
#include "ai/NPCAttack.h"
#include "platform/audio/AudioSource.h"
#include "player/FPSPlayer.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// Drives one NPC's weapon by hand and checks where its shots go, what they hurt and how a burst
// runs and ends. A case calls shooter first, because aimAt writes the target into the state of the
// NPC that shooter leaves in shooter_. Fire, called directly or through shootOnce, then shoots at
// that target, and the case reads the outcome from the emitter: aim point, struck object, damage
// dealt and shot count. The shooter's own AI stays disabled, so it does not overwrite the target a
// case has set.
class Emitter : public AIWorld {
 protected:
  void SetUp() override {
    plainLevel();
    player({0, 0, 10});
    manager();
  }
  // A shooter at the origin facing +z whose own loops are switched off, so
  // only the test aims it.
  NPCAttack* shooter(const std::function<void(NPCAttack&)>& setup = {}) {
    NPCAttack* e = nullptr;
    AI* ai = npc("Shooter", {0, 0, 0}, [&](AI& a) {
      a.eyeHeight = 1.6f;
      a.object().addComponent<AudioSource>();
      e = a.object().addComponent<NPCAttack>();
      e->firesnd = "NPC Rifle Shot";
      // Runs after the defaults above, so a case can override them, as the silent one does by
      // clearing firesnd.
      if (setup) setup(*e);
    });
    simulate(0.3);
    // Comes after the 0.3 s of start-up, so that the loops begun in that time are stopped as well.
    ai->StopAllBehaviour();
    ai->setEnabled(false);
    shooter_ = ai;
    return e;
  }
  // Points the shooter at an NPC target or at the player.
  void aimAt(AI* targetNpc, Vec3 aimPoint) {
    shooter_->state.target = targetNpc ? &targetNpc->object() : player_;
    shooter_->state.TargetAIComponent = targetNpc;
    shooter_->state.targetEyeHeight = targetNpc ? targetNpc->eyeHeight : 0.45f;
    shooter_->state.lastVisibleTargetPosition = aimPoint;
  }
  // One shot now, whatever the fire rate says.
  static void shootOnce(NPCAttack* e) {
    // Clearing the flag lets calls follow one another within a single frame; the scatter case
    // takes 40 shots that way.
    e->shooting = false;
    e->Fire();
  }
  AI* shooter_ = nullptr;
};

}  // namespace

TEST_F(Emitter, CloseTargetsAreHitDeadOnAndFarOnesScatter) {
  NPCAttack* e = shooter();
  AI* near = npc("Near", {0, 0, 2});
  // Stands 3 m to the side so that the near NPC does not block the line to it.
  AI* far = npc("Far", {3, 0, 10});
  simulate(0.3);
  struct Case {
    const char* name;
    AI* target;  // null: the player
    Vec3 aim;
    bool crouched;
    float meanLift;  // expected mean of the aim's rise over L [m]
    bool scatters;
  } cases[] = {
      {"an NPC at 2 m", near, {0, 1, 2}, false, 0, false},
      {"an NPC at 10 m", far, {3, 1, 10}, false, 0, true},
      {"the player standing at 10 m", nullptr, {0, 0.9f, 10}, false, 0.45f, true},
      {"the player crouched at 10 m", nullptr, {0, 0.5f, 10}, true, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // aimAt stores the same eye height for the player in both stances, so this flag is what
    // separates a lift of 0.45 m from none.
    motor_->crouched = k.crouched;
    aimAt(k.target, k.aim);
    float lift = 0, spread = 0;
    const int shots = 40;
    for (int i = 0; i < shots; ++i) {
      shootOnce(e);
      const Vec3 off = e->targetPos - k.aim;
      EXPECT_LE(std::fabs(off.x), e->inaccuracy + 1e-4f);
      EXPECT_LE(std::fabs(off.z), e->inaccuracy + 1e-4f);
      EXPECT_LE(std::fabs(off.y - k.meanLift), e->inaccuracy + 1e-4f);
      // Adds up to the mean over the 40 shots, while spread keeps the largest sideways miss. At 2
      // m that miss must be exactly zero.
      lift += off.y / shots;
      spread = std::max(spread, std::fabs(off.x));
    }
    EXPECT_NEAR(lift, k.meanLift, 0.15f);
    if (k.scatters) EXPECT_GT(spread, 0.2f);
    else EXPECT_EQ(spread, 0.0f);
  }
}

TEST_F(Emitter, TheCastEndsAtTheAimPoint) {
  NPCAttack* e = shooter([](NPCAttack& x) { x.inaccuracy = 0; });
  // The wall fills z = 6.4 to 6.6 and stands in front of the player at z = 10. The aim point at z
  // = 5 lies before it and the one at z = 7 behind it, so only the second cast can reach it.
  wall({0, 1, 6.5f}, {2, 2, 0.2f});
  aimAt(nullptr, {0, 1.6f, 5});  // open air half a metre short of the wall
  motor_->crouched = true;     // no standing lift
  shootOnce(e);
  EXPECT_FALSE(e->hitObject);
  aimAt(nullptr, {0, 1.6f, 7});
  shootOnce(e);
  EXPECT_TRUE(e->hitObject);
  EXPECT_EQ(e->lastStruck->name(), "Wall");
}

TEST_F(Emitter, DamageGoesByWhatTheShotStrikes) {
  auto* fps = player_->addComponent<FPSPlayer>();
  struct Case {
    const char* name;
    bool atPlayer, damagePlayer;
    bool hurts;
  } cases[] = {
      {"an NPC's body part", false, true, true},
      {"the player", true, true, true},
      {"the player, with DamagePlayer clear", true, false, false},
  };
  NPCAttack* e = shooter([](NPCAttack& x) { x.inaccuracy = 0; });
  AI* victim = npc("Victim", {0, 0, 6});
  auto* part = victim->object().find("Body")->addComponent<LocationDamage>();
  part->AIComponent = victim;
  simulate(0.3);
  CharacterDamage* cd = victim->object().getComponent<CharacterDamage>();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    e->DamagePlayer = k.damagePlayer;
    // The victim at z = 6 stands in the line of fire to the player at z = 10, so it is switched
    // off while he is the target.
    victim->object().setActive(!k.atPlayer);
    step();
    const float npcBefore = cd->hitPoints, playerBefore = fps->hitPoints;
    if (k.atPlayer) aimAt(nullptr, {0, 0.9f, 10});
    else aimAt(victim, {0, 1, 6});
    motor_->crouched = true;
    shootOnce(e);
    // Holds for the last row too: with DamagePlayer clear the shot still strikes the player and
    // only the harm is left out.
    ASSERT_TRUE(e->hitObject);
    const float taken = k.atPlayer ? playerBefore - fps->hitPoints : npcBefore - cd->hitPoints;
    if (k.hurts) {
      // The damage varies from shot to shot between one and two times the base value; damageAmt
      // holds what this shot dealt.
      EXPECT_GE(taken, e->damage);
      EXPECT_LE(taken, 2 * e->damage);
      EXPECT_FLOAT_EQ(taken, e->damageAmt);
    } else {
      EXPECT_EQ(taken, 0);
    }
  }
}

TEST_F(Emitter, ABurstFiresItsShotsFireRateApartWhileTheTargetLives) {
  NPCAttack* e = shooter([](NPCAttack& x) {
    x.burstShots = 2;
    x.randomShots = 3;
  });
  AI* target = npc("Target", {0, 0, 8});
  simulate(0.3);
  std::vector<int> counts;
  for (int attack = 0; attack < 8; ++attack) {
    aimAt(target, {0, 1, 8});
    const int before = e->shotsTotal();
    std::vector<double> times;
    e->Fire();
    times.push_back(rt().time().time());
    for (int f = 0; f < 61; ++f) {
      // The count is taken before the step, so a rise stamps the frame in which the shot left. The
      // first shot leaves inside Fire itself and is stamped above.
      const int n = e->shotsTotal();
      step();
      if (e->shotsTotal() > n) times.push_back(rt().time().time());
    }
    EXPECT_TRUE(e->doneShooting);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], e->fireRate - 1e-4);
    counts.push_back(e->shotsTotal() - before);
  }
  // The first shot, then burstShots + a draw in [0, randomShots) - 1 more:
  // 2 to 4 shots an attack.
  for (int c : counts) {
    EXPECT_GE(c, 2);
    EXPECT_LE(c, 4);
  }
  // Eight attacks of equal length would mean that the random part is not drawn anew for each.
  EXPECT_GT(*std::max_element(counts.begin(), counts.end()), *std::min_element(counts.begin(), counts.end()));

  // A target that dies mid-burst ends it.
  e->burstShots = 20;
  aimAt(target, {0, 1, 8});
  e->Fire();
  step(3);
  // Disabling the AI stands in for death, since a killed NPC's AI is disabled as well.
  target->setEnabled(false);
  const int at = e->shotsTotal();
  simulate(0.5);
  EXPECT_EQ(e->shotsTotal(), at);
  EXPECT_TRUE(e->doneShooting);
  EXPECT_EQ(said("the target is gone; the burst ends"), 1) << log().dump();
}

TEST_F(Emitter, WithoutASoundTheShotStillFliesAndTheFaultIsSaidOnce) {
  NPCAttack* e = shooter([](NPCAttack& x) { x.firesnd.clear(); });
  AI* target = npc("Target", {0, 0, 5});
  simulate(0.3);
  aimAt(target, {0, 1, 5});
  shootOnce(e);
  shootOnce(e);
  EXPECT_EQ(e->shotsTotal(), 2);
  EXPECT_EQ(said("its shots are silent"), 1) << log().dump();
}
