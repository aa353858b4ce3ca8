// The registry's target search with its grid chooses exactly what the rule
// chooses scanning the whole list in order: checked on random levels full of
// ties, walls, neutral NPCs and ranges small and large.
#include "AIWorld.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

class SearchIndex : public AIWorld {
 protected:
  // The closest-target rule over the whole list, in list order.
  static void reference(NPCRegistry& reg, AI* ai, Vec3 p, float r, int f, SceneObject* player, float capsule,
                        ObjectRef& target, Ref<AI>& targetAI) {
    float nearest = r;
    AI* best = nullptr;
    for (auto& ref : reg.Npcs) {
      AI* c = ref.get();
      if (!c || c->NeutralBehavior) continue;
      const float d = Vec3::distance(c->object().position(), p);
      if (!(d < r && d < nearest) || c == ai) continue;
      if (!NPCRegistry::factionHostile(f, c->factionNum)) continue;
      if (!ai->HasLineOfSightTo(&c->object(), c->eyeHeight)) continue;
      best = c;
      nearest = d;
    }
    const float dp = Vec3::distance(player->position(), p);
    if ((f != 1 && dp < r && dp < nearest) || ai->huntPlayer) {
      target = player;
      targetAI.reset();
    } else if (best) {
      target = &best->object();
      targetAI = best;
    }
    (void)capsule;
  }
};

}  // namespace

TEST_F(SearchIndex, ChoosesWhatTheWholeListScanChooses) {
  floor(0, 0, 200, 200);
  buildNav();
  player({0, 0, 0});
  manager();
  Random rnd(99);
  // NPCs on a 4 m lattice, so many stand at equal distances from a searcher.
  std::vector<AI*> npcs;
  for (int i = 0; i < 160; ++i) {
    const Vec3 at{float(rnd.range(-20, 21)) * 4, 0, float(rnd.range(-20, 21)) * 4};
    npcs.push_back(npc("N" + std::to_string(i), at, [&](AI& a) {
      a.factionNum = rnd.range(1, 5);  // 4: hostile to nobody
      a.NeutralBehavior = rnd.value() < 0.1f;
    }));
  }
  for (int w = 0; w < 25; ++w)
    wall({rnd.range(-80.0f, 80.0f), 1, rnd.range(-80.0f, 80.0f)}, {rnd.range(1.0f, 8.0f), 2, rnd.range(1.0f, 8.0f)});
  step(2);  // registered; stand still from here on
  for (AI* ai : npcs) ai->stopAllRoutines();
  ASSERT_GE(registry_->Npcs.size(), NPCGrid::kMinNpcs);

  int searches = 0, found = 0;
  for (int round = 0; round < 3; ++round) {
    // Some of them move between rounds (the grid follows frame by frame).
    for (AI* ai : npcs)
      if (rnd.value() < 0.3f)
        ai->object().setPosition({float(rnd.range(-20, 21)) * 4, 0, float(rnd.range(-20, 21)) * 4});
    step();
    for (AI* ai : npcs) {
      for (float r : {12.0f, 30.0f, 2048.0f}) {
        const Vec3 p = ai->object().position();
        ObjectRef expected;
        Ref<AI> expectedAI;
        reference(*registry_, ai, p, r, ai->factionNum, player_, 1.8f, expected, expectedAI);
        ai->state.target.reset();
        ai->state.TargetAIComponent.reset();
        registry_->FindClosestTarget(&ai->object(), ai, p, r, ai->factionNum);
        ASSERT_EQ(ai->state.target.get(), expected.get()) << ai->object().name() << " range " << r;
        ASSERT_EQ(ai->state.TargetAIComponent.get(), expectedAI.get()) << ai->object().name() << " range " << r;
        ++searches;
        if (expected) ++found;
      }
    }
  }
  EXPECT_GT(found, searches / 4) << "the cases mostly find something";
}
