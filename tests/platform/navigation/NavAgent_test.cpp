// The agent on real Detour: arriving, links held or crossed, stopping,
// enabling and disabling, partial paths, off-mesh placement, separation.
#include <gtest/gtest.h>

#include "NavFixture.h"
#include "platform/math/Mathf.h"

using namespace eng;
using namespace eng::test;

namespace {
class Agent : public NavFixture {
 protected:
  // The floor is centred on the origin and reaches 15 m each way, so destinations up to 10 m out
  // stay clear of its edges.
  NavMeshInput plainFloor() {
    NavMeshInput in;
    slab(in, 0, 0, 30, 30);
    return in;
  }
};
}  // namespace

TEST_F(Agent, HasAPathAtOnceAndWalksToTheDestination) {
  useLevel(plainFloor());
  NavAgent* a = agent({0, 0, 0});
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), INFINITY);  // not 0: nothing to arrive at yet

  // The plan is made inside setDestination: no frame is stepped before the path is checked. The
  // straight distance is sqrt(36 + 64) = 10.
  ASSERT_TRUE(a->setDestination({6, 0, 8}));
  EXPECT_TRUE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
  EXPECT_NEAR(a->remainingDistance(), 10, 0.1f);

  ASSERT_TRUE(runUntil([&] { return a->remainingDistance() == 0; }, 6)) << a->object().position();
  EXPECT_LT(flatDistance(a->object().position(), {6, 0, 8}), 0.05f);
  step(5);
  EXPECT_LT(a->velocity().magnitude(), 1e-3f);
  // Turned towards where it went: yaw of (6, 8) is atan2(6, 8).
  EXPECT_NEAR(a->object().eulerAngles().y, std::atan2(6.0f, 8.0f) * mathf::kRad2Deg, 1.0f);
}

TEST_F(Agent, StopsAtTheStoppingDistanceAndKeepsToItsSpeed) {
  useLevel(plainFloor());
  NavAgent* a = agent({-10, 0, 0});
  a->speed = 2;
  a->stoppingDistance = 1.5f;
  ASSERT_TRUE(a->setDestination({10, 0, 0}));
  float fastest = 0;
  // The callback returns false every time, so this runs for the full 14 s and the result is
  // ignored on purpose. The agent has 20 - 1.5 = 18.5 m to cover, about 9.3 s at speed 2, which
  // leaves time to come to rest.
  runUntil(
      [&] {
        fastest = std::max(fastest, a->velocity().magnitude());
        return false;
      },
      14);
  EXPECT_LE(fastest, 2.0f + 1e-3f);
  EXPECT_LE(a->remainingDistance(), 1.5f);  // the arrival test callers make
  // The lower bound catches an agent that coasts well past its stopping distance.
  EXPECT_GT(a->remainingDistance(), 1.3f);
  EXPECT_LT(a->velocity().magnitude(), 1e-3f);
}

TEST_F(Agent, WithoutAutomaticTraversalItWaitsAtTheLinkStartAndReportsTheLink) {
  useLevel(gapLevel());
  // No build() follows here, unlike in the mesh tests; the plans below must still take the new
  // link into account.
  NavLink* jump = link({0, 0, 0}, {0, 0, -1.5f}, {0, 0, 1.5f}, "Jump");
  jump->object().setName("Gap");
  NavAgent* a = agent({0, 0, -6});
  a->autoTraverseOffMeshLink = false;

  // With the jump area masked out the gap can't be crossed directly, so the plan takes the bridge
  // at x 8 to 10, at least 8 m sideways and 8 m back. The destination is set again after the mask
  // is restored, so that the second plan uses the link: about 12 m straight ahead.
  a->areaMask = kAllNavAreas & ~navAreaBit(navarea::kJump);
  ASSERT_TRUE(a->setDestination({0, 0, 6}));
  EXPECT_GT(a->remainingDistance(), 16);  // the bridge
  a->areaMask = kAllNavAreas;
  ASSERT_TRUE(a->setDestination({0, 0, 6}));
  EXPECT_LT(a->remainingDistance(), 13);

  ASSERT_TRUE(runUntil([&] { return a->isOnOffMeshLink(); }, 5));
  NavLinkData l = a->currentLinkData();
  // The link data is read once while the agent waits; the copy in l is still needed after the link
  // is completed, when currentLinkData() is no longer valid.
  ASSERT_TRUE(l.valid);
  EXPECT_EQ(l.area, nav().areaIndex("Jump"));
  EXPECT_LT(Vec3::distance(l.start, {0, 0, -1.5f}), 0.35f);
  EXPECT_LT(Vec3::distance(l.end, {0, 0, 1.5f}), 0.35f);  // snapped onto the mesh
  EXPECT_EQ(l.owner.get(), &jump->object());
  EXPECT_EQ(l.link.get(), jump);

  Vec3 held = a->object().position();
  EXPECT_LT(Vec3::distance(held, l.start), 0.05f);
  step(60);
  EXPECT_TRUE(a->isOnOffMeshLink());
  // Exact equality is meant: a waiting agent must not drift at all over the 60 frames.
  EXPECT_EQ(a->object().position(), held);
  EXPECT_LT(a->velocity().magnitude(), 1e-4f);

  // Completing the link puts the agent at its far end at once and keeps the path: it walks on to
  // (0, 0, 6) without a new setDestination.
  a->CompleteOffMeshLink();
  EXPECT_FALSE(a->isOnOffMeshLink());
  EXPECT_FALSE(a->currentLinkData().valid);
  EXPECT_LT(Vec3::distance(a->object().position(), l.end), 0.05f);
  ASSERT_TRUE(runUntil([&] { return a->remainingDistance() <= 0.01f; }, 5));
  EXPECT_LT(flatDistance(a->object().position(), {0, 0, 6}), 0.05f);
}

TEST_F(Agent, CrossesALinkAtItsSpeedOnceTraversalIsOn) {
  useLevel(gapLevel());
  link({0, 0, 0}, {0, 0, -1.5f}, {0, 0, 1.5f}, "Jump");
  // Both orders have to work: traversal already on when the agent reaches the link, and traversal
  // switched on while it is waiting there.
  for (bool onFromTheStart : {true, false}) {
    SCOPED_TRACE(onFromTheStart ? "traversal on from the start" : "traversal switched on at the link");
    NavAgent* a = agent({0, 0, -6});
    a->speed = 2;
    a->autoTraverseOffMeshLink = onFromTheStart;
    ASSERT_TRUE(a->setDestination({0, 0, 6}));
    ASSERT_TRUE(runUntil([&] { return a->isOnOffMeshLink(); }, 5));
    if (!onFromTheStart) {
      step(30);
      EXPECT_TRUE(a->isOnOffMeshLink());
      a->autoTraverseOffMeshLink = true;
    }
    // The clock starts after any waiting at the link, so the time measured is the crossing alone.
    double t0 = rt().time().now();
    float length = Vec3::distance(a->currentLinkData().start, a->currentLinkData().end);
    float midZ = 0;
    ASSERT_TRUE(runUntil(
        [&] {
          // Sampled only while the agent is still on the link, so midZ ends as the last position
          // before it leaves. A jump from the start to the end would leave it near -1.5.
          if (a->isOnOffMeshLink()) midZ = a->object().position().z;
          return !a->isOnOffMeshLink();
        },
        5));
    double took = rt().time().now() - t0;
    // At speed 2 a link of about 3 m takes about 1.5 s.
    EXPECT_NEAR(took, length / 2, 2.5 / 61);
    EXPECT_GT(midZ, 1.0f);  // it was moving along the link, not jumping to its end
    ASSERT_TRUE(runUntil([&] { return a->remainingDistance() <= 0.01f; }, 5));
    // The first agent ends up at (0, 0, 6), exactly where the second one is sent, so it is removed
    // before the next pass.
    rt().destroy(&a->object());
    step();
  }
}

TEST_F(Agent, StoppedHoldsTheAgentOnTheMeshAndOnALink) {
  useLevel(gapLevel());
  link({0, 0, 0}, {0, 0, -1.5f}, {0, 0, 1.5f}, "Jump");
  NavAgent* a = agent({0, 0, -8});
  // The slow speed makes the 3 m link last about 3 s, long enough to stop, hold and restart the
  // agent while it is still on it.
  a->speed = 1;
  ASSERT_TRUE(a->setDestination({0, 0, 6}));
  simulate(1);

  // Stops the agent, gives it half a second to brake, then demands that the position stays exactly
  // the same for a second. The path and the link state must survive the stop, so clearing
  // isStopped is enough to get it moving again.
  auto holds = [&](const char* where) {
    SCOPED_TRACE(where);
    a->isStopped = true;
    simulate(0.5);  // brakes at its acceleration
    Vec3 held = a->object().position();
    bool onLink = a->isOnOffMeshLink();
    simulate(1);
    EXPECT_EQ(a->object().position(), held);
    EXPECT_LT(a->velocity().magnitude(), 1e-4f);
    EXPECT_TRUE(a->hasPath());
    EXPECT_EQ(a->isOnOffMeshLink(), onLink);
    a->isStopped = false;
    simulate(0.3);
    EXPECT_GT(Vec3::distance(a->object().position(), held), 0.05f);
  };
  holds("on the mesh");
  ASSERT_TRUE(runUntil([&] { return a->isOnOffMeshLink(); }, 10));
  // Half a second of crossing brings the agent part of the way along the link, so the stop is
  // tested between the ends and not at the start.
  simulate(0.5);
  ASSERT_TRUE(a->isOnOffMeshLink());
  holds("on the link");
  ASSERT_TRUE(runUntil([&] { return a->remainingDistance() <= 0.01f; }, 12));
}

TEST_F(Agent, DisablingDropsThePathAndEnablingSnapsToTheMesh) {
  useLevel(plainFloor());
  NavAgent* a = agent({0, 0, 0});
  ASSERT_TRUE(a->setDestination({10, 0, 0}));
  simulate(0.5);
  a->setEnabled(false);
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->isOnNavMesh());
  // A disabled agent refuses destinations as well as dropping the one it had.
  EXPECT_FALSE(a->setDestination({10, 0, 0}));

  // The object is moved while the agent is disabled, to a point 0.6 m above the floor; enabling
  // must start from this place and not from where the agent was switched off.
  a->object().setPosition({2, 0.6f, 3});
  simulate(0.5);
  a->setEnabled(true);
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  EXPECT_EQ(a->remainingDistance(), INFINITY);
  Vec3 p = a->object().position();
  EXPECT_NEAR(p.x, 2, 0.01f);
  EXPECT_NEAR(p.z, 3, 0.01f);
  EXPECT_NEAR(p.y, 0, 0.15f);  // on the floor, not where it was dropped
  simulate(1);
  // The old destination must not come back: with no path the agent stays where it was snapped.
  EXPECT_EQ(a->object().position(), p);
}

TEST_F(Agent, UnreachableDestinationIsAPartialPathToTheNearestEdge) {
  NavMeshInput in;
  slab(in, 0, 0, 10, 10);
  // The first slab ends at x = 5 and this one starts at x = 17, with nothing joining them.
  slab(in, 20, 0, 6, 6);
  useLevel(in);
  NavAgent* a = agent({0, 0, 0});
  ASSERT_TRUE(a->setDestination({20, 0, 0}));
  EXPECT_TRUE(a->hasPath());
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Partial);
  // The status is watched on every frame, because a replan on the way or the arrival at the edge
  // must not turn the partial path into a complete one.
  bool everComplete = false;
  ASSERT_TRUE(runUntil(
      [&] {
        everComplete |= a->pathStatus() == NavPathStatus::Complete;
        return a->remainingDistance() <= 0.01f;
      },
      5));
  EXPECT_FALSE(everComplete);
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Partial);
  // The slab ends at 5 and the mesh is set back from it by about the agent radius.
  EXPECT_NEAR(a->object().position().x, 4.5f, 0.3f);

  // Far above the mesh (a roof without mesh) it can only be approached.
  ASSERT_TRUE(a->setDestination({0, 8, 0}));
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Partial);
  ASSERT_TRUE(a->setDestination({0, 1.5f, 0}));  // a target's eye height is fine
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
  // Too far above the mesh even to approach: the call fails, and it also drops the path that the
  // previous call had set.
  EXPECT_FALSE(a->setDestination({0, 30, 0}));
  EXPECT_FALSE(a->hasPath());
}

TEST_F(Agent, PlacedOffTheMeshItIsNotOnTheNavMesh) {
  useLevel(plainFloor());
  NavAgent* a = agent({50, 0, 50}, "Lost");
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_TRUE(log().contains("NavAgent on \"Lost\": no navigation mesh within 2 m of (50, 0, 50)", LogLevel::Warning))
      << log().dump();
  EXPECT_FALSE(a->setDestination({0, 0, 0}));
  EXPECT_FALSE(a->hasPath());
  simulate(0.5);
  EXPECT_EQ(a->object().position(), Vec3(50, 0, 50));
  EXPECT_EQ(log().countLevel(LogLevel::Warning), 1) << log().dump();  // said once, not every frame

  // warp brings the lost agent onto the mesh without disabling and enabling it, and destinations
  // are accepted again.
  EXPECT_TRUE(a->warp({1, 0, 1}));
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(a->setDestination({0, 0, 0}));
}

TEST_F(Agent, AgentsMeetingHeadOnPassEachOther) {
  useLevel(plainFloor());
  NavAgent* a = agent({0, 0, -8}, "A");
  NavAgent* b = agent({0, 0, 8}, "B");
  ASSERT_TRUE(a->setDestination({0, 0, 8}));
  ASSERT_TRUE(b->setDestination({0, 0, -8}));
  // Both agents walk the line x = 0 in opposite directions. Without avoidance they would go
  // through each other and this minimum would fall close to 0.
  float closest = INFINITY;
  ASSERT_TRUE(runUntil(
      [&] {
        closest = std::min(closest, flatDistance(a->object().position(), b->object().position()));
        return a->remainingDistance() <= 0.01f && b->remainingDistance() <= 0.01f;
      },
      15));
  EXPECT_GT(closest, 0.6f);
}

TEST_F(Agent, MovedFromOutsideItGoesOnFromThereAndANewMeshIsPlannedAgain) {
  NavMeshInput in = plainFloor();
  useLevel(in);
  NavAgent* a = agent({-10, 0, 0});
  ASSERT_TRUE(a->setDestination({10, 0, 0}));
  simulate(0.5);
  a->object().setPosition({5, 0, 5});
  step();
  // From (5, 0, 5) the way is sqrt(50) = 7.07 m, so the plan has been made again from the new
  // place; one frame is enough for that.
  EXPECT_LT(a->remainingDistance(), 7.2f);

  in.addBox({8, 1, 0}, {0.5f, 2, 8}, navarea::kNotWalkable);  // a wall in the way
  // Neither build() nor setDestination() is called after this. The rebuild and the new plan have
  // to happen while the agent runs, and the path must now lead round a wall that covers z from -4
  // to 4.
  nav().setExtraInput(in);
  ASSERT_TRUE(runUntil([&] { return a->remainingDistance() <= 0.01f; }, 10));
  EXPECT_GT(nav().generation(), 1u);
  EXPECT_LT(flatDistance(a->object().position(), {10, 0, 0}), 0.05f);
}

TEST_F(Agent, WithUpdatePositionOffItOnlyPlans) {
  useLevel(plainFloor());
  NavAgent* a = agent({0, 0, 0});
  a->updatePosition = false;
  const Vec3 placed = a->object().position();
  ASSERT_TRUE(a->setDestination({0, 0, 10}));
  simulate(1);
  EXPECT_EQ(a->object().position(), placed);
  // The velocity still reports the motion that the agent wants, so other code can move the object
  // by it.
  EXPECT_GT(a->velocity().z, 3.0f);
  a->object().setPosition({0, 0, 4});  // root motion moved it
  step();
  // The agent takes up the object's new position: 10 - 4 = 6 m are left.
  EXPECT_NEAR(a->remainingDistance(), 6, 0.1f);
}

TEST_F(Agent, BadSettingsAreLoggedAndReplaced) {
  useLevel(plainFloor());
  NavAgent* a = agent({0, 0, 0}, "Npc");
  a->acceleration = 0;
  a->speed = -2;
  ASSERT_TRUE(a->setDestination({0, 0, 5}));
  step();
  EXPECT_TRUE(log().contains("NavAgent on \"Npc\": acceleration 0 is out of range, using 8", LogLevel::Error));
  EXPECT_TRUE(log().contains("NavAgent on \"Npc\": speed -2 is out of range, using 3.5", LogLevel::Error));
  // The replacement values are really used: with speed -2 or no acceleration the agent could not
  // cover the 5 m.
  EXPECT_TRUE(runUntil([&] { return a->remainingDistance() <= 0.01f; }, 4));
  EXPECT_FALSE(a->setDestination({NAN, 0, 0}));
  EXPECT_TRUE(log().contains("NavAgent on \"Npc\": destination (NaN, 0, 0) is not a point, ignored", LogLevel::Error))
      << log().dump();
}
