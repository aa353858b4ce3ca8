// The NPC prefabs a designer drops into a level, and the NPC test level run
// as the headless game runs it: what its log says is what its NPCs did.
#include <algorithm>

#include "AIWorld.h"
#include "ai/NPCAttack.h"
#include "platform/scene/Content.h"
#include "platform/scene/Desc.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

class Content_ : public AIWorld {
 protected:
  void openContent() {
    std::vector<ContentError> errs;
    auto c = Content::open(contentDir(), errs);
    ASSERT_TRUE(c) << (errs.empty() ? "" : errs[0].text());
    content_ = c;
    rt().setContent(content_);
  }
  // Index of the first log line that starts with `prefix`, -1 when none.
  int lineStarting(const std::string& prefix) {
    const auto& lines = log().lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.rfind(prefix, 0) == 0) return int(i);
    return -1;
  }
};

struct PrefabCase {
  const char* prefab;
  int faction;  // after spawning
  bool standWatch, followOnUse, hunts;
};

}  // namespace

TEST_F(Content_, EachNpcPrefabSpawnsAsItsKind) {
  openContent();
  plainLevel();
  player({0, 0, -20});
  manager();
  const PrefabCase cases[] = {
      {"npc/guard", 2, true, false, false},
      {"npc/patroller", 2, false, false, false},
      {"npc/follower", 1, false, true, false},
      {"npc/hunter", 3, false, false, true},
      {"npc/brawler", 3, true, false, false},
      {"npc/hybrid", 2, true, false, false},
  };
  float x = -9;
  for (const PrefabCase& c : cases) {
    SCOPED_TRACE(c.prefab);
    std::vector<ContentError> errs;
    PrefabRef prefab = content().prefab(c.prefab, errs);
    ASSERT_TRUE(prefab) << (errs.empty() ? "" : errs[0].text());
    SceneObject* o = rt().instantiate(prefab, {x += 4, 0, 0}, Quat::identity());
    AI* ai = o->getComponent<AI>();
    ASSERT_TRUE(ai);
    simulate(0.4);
    EXPECT_EQ(ai->factionNum, c.faction);
    EXPECT_EQ(ai->standWatch, c.standWatch);
    EXPECT_EQ(ai->followOnUse, c.followOnUse);
    EXPECT_EQ(running(ai, c.hunts ? "AttackTarget" : "StandWatch"), 1);
    if (c.hunts) {
      EXPECT_EQ(ai->attackRange, 2048);
    }
    EXPECT_NE(ai->objectWithAnims.get(), &ai->object()) << "a model child the yaw turns";
    EXPECT_EQ(running(ai, "UpdateModelYaw"), 1);
    EXPECT_EQ(running(ai, "PlayFootSteps"), 1);
    EXPECT_EQ(ai->state.colliders.size(), 12u) << "a collider per limb";
    EXPECT_TRUE(ai->state.CharacterDamageComponent);
    EXPECT_TRUE(ai->state.NPCAttackComponent);
  }
  EXPECT_EQ(log().countLevel(LogLevel::Error), 0) << log().dump();
}

TEST_F(Content_, TheNpcTestLevelTellsWhatItsNpcsDo) {
  openContent();
  std::vector<ContentError> errs;
  auto scene = content().scene("AiTest", errs);
  ASSERT_TRUE(scene) << (errs.empty() ? "" : errs[0].text());
  rt().loadSceneNow(scene);
  SceneObject* followerObj = rt().find("Follower");
  ASSERT_TRUE(followerObj);
  AI* follower = followerObj->getComponent<AI>();
  SceneObject* playerObj = rt().find("Player");

  // Told to follow at 0.6 s, to stay at 2.7 s; the whole story takes the
  // game binary's default 10 s.
  simulate(2.6);
  EXPECT_TRUE(follower->followPlayer);
  EXPECT_LT(flat(followerObj->position(), playerObj->position()), 5.5f) << "it kept up with the player";
  simulate(0.2);
  EXPECT_FALSE(follower->followPlayer);
  const Vec3 stayedAt = followerObj->position();
  simulate(7.2);
  EXPECT_LT(flat(followerObj->position(), stayedAt), 0.5f) << "it stayed";
  EXPECT_GT(flat(followerObj->position(), playerObj->position()), 15) << "while the player walked away";

  EXPECT_EQ(log().countLevel(LogLevel::Error), 0) << log().dump();
  for (const char* line : {"Patroller: patrols, heading for waypoint 2 of 3 at (20.0, -12.0)",
                           "Patroller: jumps across a gap",
                           "Patroller: patrols, heading for waypoint 3 of 3 at (32.0, -15.0)",
                           "Patroller: climbs a ladder", "Guard: stands watch at (-56.0, 8.0)",
                           "Follower: told to follow, follows the player", "Follower: told to stay, stays at"})
    EXPECT_GE(lineStarting(line), 0) << "missing: " << line << "\n" << log().dump();
  // The guard does not see the player coming up behind it, then sees him
  // in front of it and engages.
  const int behind = lineStarting("Guard: does not see the player behind it");
  const int front = lineStarting("Guard: sees the player in front of it");
  const int engages = lineStarting("Guard: engages its target");
  ASSERT_GE(behind, 0) << log().dump();
  ASSERT_GE(front, 0) << log().dump();
  EXPECT_LT(behind, front);
  EXPECT_GT(engages, behind);
}
