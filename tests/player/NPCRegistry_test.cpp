// The NPC registry: the closest-target search, unregistering and ordering
// the player's followers.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "ai/AI.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"
#include "ai/NPCRegistry.h"
#include "player/PlayerMotor.h"

namespace game::test {
namespace {

using namespace eng;

// Checks which target the registry picks for an NPC, and how it keeps its list and orders
// followers. A test places NPCs with npc(), steps the scene so that they enter the registry, then
// calls search(), which clears the NPC's target, runs the registry's search and turns the result
// into a name. On the way search() also checks that the fields stored beside the target agree with
// it. Within a test the same world is reused, with factions, stances or positions changed directly
// between searches.
class ClosestTarget : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    // The player starts 60 m away, outside the searchers' 30 m range, so tests that do not move
    // the player choose among NPCs only.
    rig = buildRig(rt(), {.feet = {0, 0, -60}});
    step();
  }
  AI* npc(const std::string& name, Vec3 feet, int faction) {
    SceneObject* o = create(name);
    // Object positions are at the middle of the body: half of the 1.8 m capsule is 0.9, which puts
    // its lower end at `feet`.
    o->setPosition(feet + Vec3{0, 0.9f, 0});
    o->setLayer(13);
    o->setTag("Flesh");
    auto* body = o->addComponent<CapsuleCollider>();
    body->radius = 0.3f;
    body->height = 1.8f;
    auto* ai = o->addComponent<AI>();
    ai->factionNum = faction;
    return ai;
  }
  // Uses the same 0.9 m offset as npc(), so heights cancel out and the distances in the tests are
  // plain ground distances.
  void placePlayer(Vec3 feet) { rig.player->setPosition(feet + Vec3{0, 0.9f, 0}); }
  // Runs the search for `ai` and names what it chose ("player", an NPC's
  // name, or "none").
  std::string search(AI* ai) {
    // Cleared first, so that "none" means this search found nothing and not that an earlier answer
    // was left in place.
    ai->state.target = nullptr;
    ai->state.TargetAIComponent = nullptr;
    rig.registry->FindClosestTarget(&ai->object(), ai, ai->object().position(), ai->state.attackRangeAmt, ai->factionNum);
    if (!ai->state.target) return "none";
    if (ai->state.target.get() == rig.player) {
      // The player is no AI, so this reference must be empty; a leftover from an earlier NPC
      // target would be wrong.
      EXPECT_FALSE(ai->state.TargetAIComponent);
      EXPECT_FLOAT_EQ(ai->state.targetEyeHeight, rig.capsule->height * 0.25f);
      return "player";
    }
    EXPECT_EQ(ai->state.TargetAIComponent->object().name(), ai->state.target->name());
    EXPECT_FLOAT_EQ(ai->state.targetEyeHeight, ai->state.TargetAIComponent->eyeHeight);
    // Can be compared exactly, since nothing steps between the search and this line and the target
    // has not moved.
    EXPECT_EQ(ai->state.lastVisibleTargetPosition, ai->state.target->position() + Vec3::up() * ai->state.TargetAIComponent->eyeHeight);
    return ai->state.target->name();
  }
  PlayerRig rig;
};

// Factions 1, 2 and 3 are hostile to each other but not to themselves, while searchers of faction
// 4 or 0 attack none of the candidates listed. One pair of NPCs serves all rows; only the numbers
// change.
TEST_F(ClosestTarget, FactionMatrix) {
  struct Case {
    int searcher, candidate;
    bool hostile;
  } cases[] = {{1, 1, false}, {1, 2, true},  {1, 3, true},  {2, 1, true},  {2, 2, false}, {2, 3, true},
               {3, 1, true},  {3, 2, true},  {3, 3, false}, {4, 1, false}, {4, 2, false}, {4, 3, false},
               {0, 2, false}};
  AI* s = npc("Searcher", {0, 0, 0}, 1);
  AI* c = npc("Candidate", {10, 0, 0}, 1);
  step();
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "faction " << k.searcher << " looking at faction " << k.candidate);
    s->factionNum = k.searcher;
    c->factionNum = k.candidate;
    EXPECT_EQ(search(s), k.hostile ? "Candidate" : "none");
  }
}

TEST_F(ClosestTarget, ThePlayerMustBeStrictlyCloserThanTheBestNPC) {
  AI* s = npc("Searcher", {0, 0, 0}, 2);
  npc("Ally", {10, 0, 0}, 1);
  step();
  // Both are 10 m away, on opposite sides. At 9.5 m the player is nearer and wins.
  placePlayer({-10, 0, 0});
  EXPECT_EQ(search(s), "Ally") << "equal distance keeps the NPC";
  placePlayer({-9.5f, 0, 0});
  EXPECT_EQ(search(s), "player");
}

TEST_F(ClosestTarget, SneakingShrinksThePlayersDetectionRange) {
  // Crouching cuts the range to 30 * 0.4 = 12 m, so 15 m fails and 11 m passes. Prone cuts it
  // further to 9 m, tried from both sides at 10 and 8 m. Having heard the player lifts the
  // crouched limit.
  AI* s = npc("Searcher", {0, 0, 0}, 2);  // attackRange 30, sneakRangeMod 0.4
  step();
  struct Case {
    const char* name;
    float distance;
    bool crouched, prone, heard;
    const char* expected;
  } cases[] = {
      {"standing at 15 m", 15, false, false, false, "player"},
      {"crouched at 15 m (12 m range)", 15, true, false, false, "none"},
      {"crouched at 11 m", 11, true, false, false, "player"},
      {"prone at 10 m (9 m range)", 10, false, true, false, "none"},
      {"prone at 8 m", 8, false, true, false, "player"},
      {"crouched at 15 m but heard", 15, true, false, true, "player"},
      {"standing beyond the range", 31, false, false, false, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    placePlayer({0, 0, c.distance});
    // The stance is written straight to the motor and no frame runs before the search, so the
    // motor cannot replace it from the input. All three flags are set in each case, or one would
    // carry over into the next.
    rig.motor->crouched = c.crouched;
    rig.motor->prone = c.prone;
    s->state.heardPlayer = c.heard;
    EXPECT_EQ(search(s), c.expected);
  }
}

TEST_F(ClosestTarget, FriendlyNPCsNeverPickThePlayerUnlessHunting) {
  AI* s = npc("Friend", {0, 0, 0}, 1);
  step();
  placePlayer({0, 0, 2});
  EXPECT_EQ(search(s), "none");
  s->huntPlayer = true;
  // Far beyond the 30 m range, so only the hunting flag can explain the find.
  placePlayer({0, 0, 200});  // hunters find the player anywhere
  EXPECT_EQ(search(s), "player");
}

TEST_F(ClosestTarget, NeutralNPCsAreNoTargets) {
  AI* s = npc("Searcher", {0, 0, 0}, 2);
  AI* bystander = npc("Bystander", {0, 0, 5}, 3);
  // At (3, 10) it is about 10.4 m away, twice as far as the bystander, so it is chosen only when
  // the nearer one is skipped.
  npc("Enemy", {3, 0, 10}, 3);  // off the line through the bystander
  step();
  bystander->NeutralBehavior = true;
  EXPECT_EQ(search(s), "Enemy");
  bystander->NeutralBehavior = false;
  EXPECT_EQ(search(s), "Bystander");
}

TEST_F(ClosestTarget, OnlyNPCsInSightAndTiesKeepTheEarlierOne) {
  AI* s = npc("Searcher", {0, 0, 0}, 2);
  npc("First", {10, 0, 0}, 3);
  npc("Second", {-10, 0, 0}, 3);
  step();
  // Both are 10 m away, so the one created first wins. The walls then take away one candidate
  // after the other.
  EXPECT_EQ(search(s), "First");
  addBox(rt(), "Wall", {5, 1, 0}, {0.3f, 3, 3});
  step();
  EXPECT_EQ(search(s), "Second") << "the wall hides the first";
  addBox(rt(), "Wall 2", {-5, 1, 0}, {0.3f, 3, 3});
  step();
  EXPECT_EQ(search(s), "none");
}

TEST_F(ClosestTarget, LineOfSightNeedsTheTargetItselfOnTheRay) {
  AI* s = npc("Searcher", {0, 0, 0}, 2);
  step();
  // The ghost has no collider. A ray that reaches its position without hitting anything does not
  // count as seeing it.
  SceneObject* ghost = create("Ghost");  // nothing to hit there
  ghost->setPosition({0, 0.9f, 6});
  EXPECT_FALSE(s->HasLineOfSightTo(ghost, 0.4f));
  EXPECT_FALSE(s->HasLineOfSightTo(nullptr, 0.4f));
  EXPECT_TRUE(s->HasLineOfSightTo(&s->object(), 0.4f)) << "its own eye";
}

TEST_F(ClosestTarget, UnregisterRemovesEveryEntry) {
  AI* a = npc("A", {0, 0, 0}, 2);
  npc("B", {3, 0, 0}, 2);
  step();
  // The step has already put both NPCs in the list, so this adds A a second time and makes three
  // entries. Unregistering has to take out both of A's, not just the first.
  rig.registry->RegisterNPC(a);
  ASSERT_EQ(rig.registry->Npcs.size(), 3u);
  rig.registry->UnregisterNPC(a);
  ASSERT_EQ(rig.registry->Npcs.size(), 1u);
  EXPECT_EQ(rig.registry->Npcs[0]->object().name(), "B");
  // No explicit unregistering here: after the next step the destroyed NPC must be gone from the
  // list by itself.
  rt().destroy(&rig.registry->Npcs[0]->object());
  step();
  EXPECT_TRUE(rig.registry->Npcs.empty()) << "a destroyed NPC leaves the list";
}

TEST_F(ClosestTarget, FollowersAreOrderedToAPoint) {
  // Five NPCs cover the cases: one that follows, one already under orders, one that follows but
  // also leads, one that does neither, and a follower of another faction. Only the first two may
  // be moved.
  AI* follower = npc("Follower", {0, 0, 0}, 1);
  AI* ordered = npc("Ordered", {2, 0, 0}, 1);
  AI* leader = npc("Leader", {4, 0, 0}, 1);
  AI* guard = npc("Guard", {6, 0, 0}, 1);
  AI* enemy = npc("Enemy", {8, 0, 0}, 2);
  follower->followPlayer = true;
  // Both sounds of an NPC get the same name, so the count below holds whichever of the two is
  // played.
  follower->moveToFx1 = follower->moveToFx2 = "moving";
  ordered->orderedMove = true;
  ordered->moveToFx1 = ordered->moveToFx2 = "also moving";
  leader->followPlayer = leader->leadPlayer = true;
  enemy->followPlayer = true;
  step();
  Vec3 spot{5, 0, 5};
  EXPECT_EQ(rig.registry->MoveFollowers(spot), 2);
  for (AI* ai : {follower, ordered}) {
    EXPECT_TRUE(ai->orderedMove);
    EXPECT_FALSE(ai->followPlayer);
    EXPECT_EQ(ai->state.startPosition, spot);
  }
  EXPECT_TRUE(leader->followPlayer);
  EXPECT_FALSE(guard->orderedMove);
  EXPECT_FALSE(enemy->orderedMove);
  EXPECT_EQ(rig.sounds->count("moving"), 1) << "only the first follower answers";
  EXPECT_EQ(rig.sounds->count("also moving"), 0);
  ASSERT_FALSE(rig.sounds->played.empty());
  EXPECT_EQ(rig.sounds->played[0].spatialBlend, 0);
  EXPECT_GE(rig.sounds->played[0].pitch, 0.94f);
}

}  // namespace
}  // namespace game::test
