// The shipped player's shots leave the right spray where they strike: blood
// off an NPC's body part, sparks off a wall; each burst from the effects'
// pools, placed at the hit.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/scene/Content.h"
#include "player/PlayerWeapons.h"
#include "player/ScriptedPlayer.h"
#include "player/WeaponEffects.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

// Live particles of the active bursts named `name`, and where the nearest is.
struct Spray {
  int particles = 0;
  Vec3 at;
};
Spray sprayOf(Runtime& rt, const std::string& name) {
  Spray s;
  for (ImpactBurst* b : rt.findObjectsOfType<ImpactBurst>())
    if (b->object().name() == name)
      for (ParticleSystem* p : b->object().getComponentsInChildren<ParticleSystem>()) {
        // A burst may hold several particle systems, so their counts are added up. The total stays
        // 0 when no burst has the name, which is how the test checks for absence.
        s.particles += p->particleCount();
        s.at = b->object().position();
      }
  return s;
}

TEST(ImpactSpray, APistolShotBleedsAnNpcAndSparksOffAWall) {
  struct Case {
    const char* name;
    const char* target;  // what stands 5 m ahead of the player
    const char* sprays;
    // The spray that must stay away. The underscore is needed because `not` is a C++ keyword.
    const char* not_;
  } cases[] = {
      {"npc", R"({ "prefab": "npc/guard", "name": "Guard", "position": [0, 0, 5], "rotation": [0, 180, 0] })", "Blood",
       "Sparks"},
      {"wall", R"({ "name": "Wall", "position": [0, 1.5, 5], "components": [ { "type": "BoxCollider", "fields": { "size": [6, 3, 0.4] } } ] })",
       "Sparks", "Blood"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case has its own runtime, so impacts and pooled bursts from one target cannot count
    // towards the next.
    eng::test::SceneFixture f(1, 1.0 / 60.0);
    std::vector<ContentError> errors;
    auto content = Content::open(eng::test::SceneFixture::contentDir(), errors);
    ASSERT_TRUE(content) << (errors.empty() ? std::string() : errors[0].text());
    f.rt().setContent(content);
    // Parsed through the opened content and not by loadJson, which would use the fixture's own
    // empty content and so lack the prefabs. The target's text closes the object list. The floor
    // is 1 m thick and centred at -0.5, so its top is at the player's height of 0.
    auto desc = content->parseScene(std::string(R"({ "objects": [
        { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [60, 1, 60] } } ] },
        { "name": "NPC Manager", "components": [ { "type": "NPCRegistry" } ] },
        { "prefab": "player/fps_player", "name": "Player", "position": [0, 0, 0] }, )") +
                                        k.target + "] }",
                                    "spray.json", errors);
    ASSERT_TRUE(desc) << (errors.empty() ? std::string() : errors[0].text());
    f.rt().loadSceneNow(desc);
    std::vector<std::string> scriptErrors;
    ASSERT_TRUE(installScriptedPlayer(f.rt(), "3.0 tap fire\n", scriptErrors));
    // Stops 0.1 s before the scripted shot, which leaves the player time to settle and lets the
    // effects and the weapon in hand be checked first.
    f.simulate(2.9);
    auto* effects = f.rt().findObjectOfType<WeaponEffects>();
    ASSERT_NE(effects, nullptr);
    WeaponBehavior* pistol = f.rt().findObjectOfType<PlayerWeapons>()->CurrentWeaponBehaviorComponent.get();
    ASSERT_NE(pistol, nullptr);
    // Up to 20 frames, a third of a second, span the tap at 3.0 s. The loop ends on the frame of
    // the impact, so the burst is looked at while fresh.
    for (int i = 0; i < 20 && effects->impacts == 0; ++i) f.step();
    ASSERT_EQ(effects->impacts, 1);
    f.step();
    Spray hit = sprayOf(f.rt(), k.sprays);
    EXPECT_GE(hit.particles, 10) << k.sprays << " at the hit";
    EXPECT_LT(Vec3::distance(hit.at, effects->lastImpactPoint), 0.01f);
    // The wall is 0.4 m deep and centred at z = 5, so its near face is at 4.8; a burst at the
    // centre or behind it would fail.
    EXPECT_LT(hit.at.z, 5.0f) << "on the near side of the target";
    EXPECT_EQ(sprayOf(f.rt(), k.not_).particles, 0) << "and no " << k.not_;
    // Long enough for the burst to die out: no active burst of that name may still hold live
    // particles.
    f.simulate(1.5);
    EXPECT_EQ(sprayOf(f.rt(), k.sprays).particles, 0) << "the burst is back in its pool";
  }
}

}  // namespace
}  // namespace game::test
