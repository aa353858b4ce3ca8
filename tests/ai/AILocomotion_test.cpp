// Moving and turning: the area mask, the move request and its refusals, the
// attack events, jump and ladder links, gait and footsteps, the model yaw,
// turning, the ladder and swim helpers and the debug picture.
#include "AIWorld.h"
#include "ai/AILinkLadder.h"
#include "ai/AISwim.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"

using namespace eng;
using namespace game;
using namespace game::test;

namespace {

// The level is made by a call and not in SetUp, because the jump and ladder tests derive from or
// use this fixture but lay their own floors before the nav mesh is built.
class Locomotion : public AIWorld {
 protected:
  void standardLevel() {
    plainLevel();
    player({0, 0, -25});
    manager();
  }
};

}  // namespace

// One NPC goes through the whole table before it has spawned, and BuildAreaMask is called
// directly, so each row checks the mask as a pure result of the flags. Only the last assertion
// looks at what the agent was given.
TEST_F(Locomotion, AreaMaskFollowsTheLinkFlags) {
  standardLevel();
  AI* ai = npc("Mask", {0, 0, 0});
  struct Case {
    const char* name;
    std::function<void(AI&)> flags;
    int mask;
  };
  // All bits set except the seven link bits, which add up to 508. Areas outside those bits
  // therefore stay walkable, and each link flag adds its own bit back: jumping alone gives none |
  // 4. "Water only" is the exception, as it replaces the whole mask with 256 even though the jump
  // flag is set beside it.
  const int none = ~(4 | 8 | 16 | 32 | 64 | 128 | 256);
  const Case cases[] = {
      {"no link flags", [](AI&) {}, none},
      {"jumps", [](AI& a) { a.JumpOnNavLink = true; }, none | 4},
      {"human jumps and ladders", [](AI& a) { a.JumpHumanOnNavLink = a.ClimbOnNavLink = true; }, none | 8 | 16},
      {"human and native climbs", [](AI& a) { a.ClimbHumanOnNavLink = a.ClimbNativeOnNavLink = true; },
       none | 32 | 64},
      {"flying", [](AI& a) { a.FlyOnNavLink = true; }, none | 128},
      {"swimming", [](AI& a) { a.SwimOnNavLink = true; }, none | 256},
      {"water only", [](AI& a) { a.SwimOnlyOnNavLink = a.JumpOnNavLink = true; }, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same NPC is reused, so a flag left over from the row before would add its bit to this
    // row's mask.
    ai->JumpOnNavLink = ai->JumpHumanOnNavLink = ai->ClimbOnNavLink = ai->ClimbHumanOnNavLink = false;
    ai->ClimbNativeOnNavLink = ai->FlyOnNavLink = ai->SwimOnNavLink = ai->SwimOnlyOnNavLink = false;
    c.flags(*ai);
    EXPECT_EQ(ai->BuildAreaMask(), c.mask);
  }
  // The agent gets its mask while the NPC spawns, here with the flags of the last row still set.
  // SwimOnlyOnNavLink stays on afterwards, so dropping the jump flag must not change the mask.
  simulate(0.3);
  ai->JumpOnNavLink = false;
  EXPECT_EQ(ai->state.agent->areaMask, uint32_t(ai->BuildAreaMask())) << "the spawn routine gave it to the agent";
}

TEST_F(Locomotion, NoMoveDuringAHitReactionOrAnAttack) {
  standardLevel();
  AI* ai = npc("Held", {0, 0, 0});
  simulate(0.3);
  // With its routines stopped the NPC requests no moves of its own, so the destination changes
  // only through the calls below.
  ai->stopAllRoutines();
  ai->TravelToPoint({5, 0, 5});
  // The accepted destination is compared with a tolerance, but it is kept so that a refused
  // request can be checked exactly: the refusal must leave the agent's destination untouched.
  const Vec3 first = ai->state.agent->destination();
  ASSERT_LT(flat(first, {5, 0, 5}), 0.1f);

  ai->state.IsOnHit = true;
  ai->TravelToPoint({-5, 0, 5});
  EXPECT_EQ(ai->state.agent->destination(), first);
  ai->state.IsOnHit = false;
  ai->state.attackFinished = false;
  ai->TravelToPoint({-5, 0, 5});
  EXPECT_EQ(ai->state.agent->destination(), first);
  ai->state.attackFinished = true;
  ai->TravelToPoint({-5, 0, 5});
  EXPECT_LT(flat(ai->state.agent->destination(), {-5, 0, 5}), 0.1f);
}

// Requests to the player's position take turns: the first raises OnAttack, the second
// OnStopAttack, the third OnAttack again. The move to another point raises OnStopAttack, and the
// next move to the player starts with OnAttack, which gives "ASASA".
TEST_F(Locomotion, MovesToThePlayerAlternateTheAttackEvents) {
  standardLevel();
  AI* ai = npc("Chaser", {0, 0, 0});
  simulate(0.3);
  ai->stopAllRoutines();
  std::string events;
  ai->OnAttack.addListener([&] { events += "A"; });
  ai->OnStopAttack.addListener([&] { events += "S"; });
  ai->TravelToPoint(player_->position());
  ai->TravelToPoint(player_->position());
  ai->TravelToPoint(player_->position());
  ai->TravelToPoint({3, 0, 3});
  ai->TravelToPoint(player_->position());
  EXPECT_EQ(events, "ASASA");
}

TEST_F(Locomotion, GaitAndFootstepsFollowTheRequestedSpeed) {
  standardLevel();
  clips::define("npc/step", 0.2);
  AI* ai = npc("Walker", {0, 0, 0}, [](AI& a) {
    a.footSteps = {"npc/step"};
    a.walkStepTime = 0.5f;
    a.runStepTime = 0.25f;
  });
  simulate(0.3);
  ai->stopAllRoutines();
  // Stopping all routines ended the footsteps too, so this one is started again by hand. The
  // standing routine stays off, since its halts would set the gait and the step interval back.
  ai->startRoutine("PlayFootSteps", ai->PlayFootSteps());
  AnimParams* anim = ai->state.AnimStateMachine.get();
  ai->state.speedAmt = ai->walkSpeed;
  ai->TravelToPoint({0, 0, 20});
  EXPECT_EQ(anim->GetInteger("AnimState"), 1);
  EXPECT_FLOAT_EQ(ai->state.stepInterval, 0.5f);
  const int before = ai->footstepsFx->oneShotCount();
  simulate(2);
  // Two seconds at one step per 0.5 s make four steps. One more or less is allowed, because the
  // window need not begin on a step.
  EXPECT_NEAR(ai->footstepsFx->oneShotCount() - before, 4, 1);
  ai->state.speedAmt = ai->runSpeed;
  // The point is the same as before; the request is repeated because the gait and the step
  // interval are read after a request made with the new speedAmt.
  ai->TravelToPoint({0, 0, 20});
  EXPECT_EQ(anim->GetInteger("AnimState"), 2);
  EXPECT_FLOAT_EQ(ai->state.stepInterval, 0.25f);
  ai->Halt();
  EXPECT_EQ(anim->GetInteger("AnimState"), 0);
  // An interval of -1 means standing still, and the footstep routine plays nothing while it holds,
  // as the unchanged one-shot count below shows.
  EXPECT_FLOAT_EQ(ai->state.stepInterval, -1);
  EXPECT_TRUE(ai->state.agent->isStopped);
  const int stopped = ai->footstepsFx->oneShotCount();
  simulate(1);
  EXPECT_EQ(ai->footstepsFx->oneShotCount(), stopped);
}

TEST_F(Locomotion, TheModelTurnsToItsMovingYawAtHalfATurnASecond) {
  standardLevel();
  AI* ai = npc("Modelled", {0, 0, 0}, [&](AI& a) {
    a.objectWithAnims = create("Model", &a.object());
    a.movingYaw = 90;
    a.idleYaw = 0;
  });
  simulate(0.3);
  ai->stopRoutine("StandWatch");  // its halts would set the interval back
  SceneObject* model = ai->objectWithAnims.get();
  // The interval stands in for movement here: a positive one turns the model to movingYaw, -1 back
  // to idleYaw. The NPC itself never has to walk.
  ai->state.stepInterval = 1;
  // Half a turn a second is 180 degrees a second, so a quarter of a second brings the yaw to about
  // 45.
  simulate(0.25);
  EXPECT_NEAR(ai->state.yawAmt, 45, 4);
  // At this rate another half second would reach 135, so an exact 90 shows that the yaw stops at
  // its goal. The way back takes 0.5 s, and the 0.6 s below likewise end at exactly 0.
  simulate(0.5);
  EXPECT_FLOAT_EQ(ai->state.yawAmt, 90);
  EXPECT_NEAR(model->localEulerAngles().y, 90, 0.01f);
  ai->state.stepInterval = -1;
  simulate(0.6);
  EXPECT_FLOAT_EQ(ai->state.yawAmt, 0);
}

TEST_F(Locomotion, TurningFacesThePointAndEndsAtOnceOnAnAxisLine) {
  standardLevel();
  AI* ai = npc("Turner", {0, 0, 0});
  simulate(0.3);
  ai->stopAllRoutines();
  const Vec3 at = ai->object().position();
  // Equal x and z offsets put the point at a yaw of 45 degrees. The turn is given 2 s, and the
  // turning flag stays up for that time even after the NPC already faces the point.
  ai->startRoutine("RotateTowards", ai->RotateTowards(at + Vec3{10, 0, 10}, 20, 2, false));
  EXPECT_TRUE(ai->state.turning);
  simulate(1);
  EXPECT_NEAR(ai->object().eulerAngles().y, 45, 1);
  EXPECT_TRUE(ai->state.turning);
  simulate(1.1);
  EXPECT_FALSE(ai->state.turning) << "the turn timer ran out";
  // Exactly on the NPC's z line: the turn ends before it starts.
  ai->startRoutine("RotateTowards", ai->RotateTowards(at + Vec3{0, 0, -10}, 20, 2, false));
  // No frame has passed since the start: the routine runs to its end inside startRoutine. The yaw
  // therefore stays at 45, although the point lies straight behind on the z line.
  EXPECT_FALSE(ai->state.turning);
  EXPECT_EQ(running(ai, "RotateTowards"), 0);
  EXPECT_NEAR(ai->object().eulerAngles().y, 45, 1);
  // A cancelled turn clears both flags; so does one stopped from outside.
  ai->startRoutine("RotateTowards", ai->RotateTowards(at + Vec3{-10, 0, 3}, 1, 2, false));
  // The frame gets the slow turn under way, so that the cancel meets a running routine.
  step();
  ai->state.cancelRotate = true;
  step(2);
  EXPECT_FALSE(ai->state.turning);
  EXPECT_FALSE(ai->state.cancelRotate);
  ai->startRoutine("RotateTowards", ai->RotateTowards(at + Vec3{-10, 0, 3}, 1, 2, false));
  step();
  ASSERT_TRUE(ai->state.turning);
  // The flag is checked with no frame in between, so the clean-up has to happen as the routine is
  // stopped, not on a later tick.
  ai->stopRoutine("RotateTowards");
  EXPECT_FALSE(ai->state.turning);
}

namespace {

struct JumpCase {
  float length;    // of the link [m]
  float jumpTime;  // JumpTimeOnLink after the jump; at exactly 7 m it keeps its value
};

// Two platforms and a jump link of `length` metres between them, the link's
// ends a metre in from the edges.
class GapLevel : public Locomotion {
 protected:
  // For a length of 5 the gap is 3: the platforms, 16 deep and centred at z -9.5 and 9.5, end at
  // -1.5 and 1.5, and the link runs from -2.5 to 2.5. Floors and link must exist before buildNav,
  // and the NPC is spawned by the test after this call.
  void gapLevel(float length) {
    const float gap = length - 2;
    floor(0, -(gap / 2 + 8), 12, 16);
    floor(0, gap / 2 + 8, 12, 16);
    link({0, 0, -length / 2}, {0, 0, length / 2}, "Jump", "Gap");
    buildNav();
    player({5, 0, -14});
    manager();
  }
};

class JumpLink : public GapLevel, public ::testing::WithParamInterface<JumpCase> {};

}  // namespace

TEST_P(JumpLink, TheJumpWaitsThenLastsByTheLinkLength) {
  const JumpCase c = GetParam();
  gapLevel(c.length);
  // Start and goal lie 6 m beyond the link's ends, at z -8.5 and 8.5 for a 5 m link, so the link
  // is the only way across.
  const float far = c.length / 2 + 6;
  WaypointGroup* group = route("Across", {{0, 0, far}});
  AI* ai = npc("Jumper", {0, 0, -far}, [&](AI& a) {
    a.JumpOnNavLink = true;
    // A value that is neither the 1 s of a short link nor the 1.5 s of a long one, so the 7 m case
    // can show that it is left alone.
    a.JumpTimeOnLink = 1.25f;
    a.waypointGroup = group;
    a.runSpeed = a.walkSpeed = 3;
  });
  AnimParams* anim = ai->state.AnimStateMachine.get();
  // Times of the three stages, -1 until seen. Each is taken once, on the first frame its state
  // shows.
  double blocked = -1, jumped = -1, landed = -1;
  runUntil(
      [&] {
        const double t = rt().time().now();
        if (blocked < 0 && ai->state.BlockJumpNavLink) blocked = t;
        if (jumped < 0 && anim->GetBool("Jump")) jumped = t;
        // "Jump" is also false before the take-off, so a landing counts only once a jump has been
        // seen.
        if (jumped >= 0 && landed < 0 && !anim->GetBool("Jump")) landed = t;
        return landed >= 0;
      },
      20);
  ASSERT_GE(blocked, 0) << "never reached the link";
  ASSERT_GE(landed, 0) << "never landed";
  EXPECT_FLOAT_EQ(ai->JumpTimeOnLink, c.jumpTime);
  // The stages are sampled once a frame, so each measured span may be off by about a frame; hence
  // the tolerance of one and a half.
  EXPECT_NEAR(jumped - blocked, ai->state.DelayForJump, frameSeconds * 1.5);
  EXPECT_NEAR(landed - jumped, c.jumpTime, frameSeconds * 1.5);
  EXPECT_FALSE(ai->state.BlockJumpNavLink);
  EXPECT_FLOAT_EQ(ai->runSpeed, ai->state.newRun) << "speeds are restored";
  // Landing is not yet the end of the crossing. The NPC first has to walk on past the link's far
  // end, and a second later the jump flags must be cleared and attacking allowed again.
  ASSERT_TRUE(runUntil([&] { return ai->object().position().z > c.length / 2; }, 6));
  simulate(1);
  EXPECT_FALSE(ai->state.JumpExit);
  EXPECT_FALSE(ai->state.ForceAttackChase);
  EXPECT_TRUE(ai->state.CanAttack);
}

// The lengths lie below, at and above 7 m, the point where the jump time changes.
INSTANTIATE_TEST_SUITE_P(Lengths, JumpLink, ::testing::Values(JumpCase{5, 1}, JumpCase{7, 1.25f}, JumpCase{9, 1.5f}),
                         [](const ::testing::TestParamInfo<JumpCase>& i) {
                           // Test names may hold no decimal point, so the length is cut to a whole
                           // number, giving "5m". Two lengths with the same whole part would
                           // clash.
                           return std::to_string(int(i.param.length)) + "m";
                         });

TEST_F(GapLevel, WithoutTheJumpFlagTheLinkIsNotTaken) {
  gapLevel(5);
  WaypointGroup* group = route("Across", {{0, 0, 9}});
  AI* ai = npc("Walker", {0, 0, -9}, [&](AI& a) { a.waypointGroup = group; });
  simulate(4);
  EXPECT_FALSE(ai->state.BlockJumpNavLink);
  // The near platform ends at z -1.5 for this length, so the NPC has not left it.
  EXPECT_LT(ai->object().position().z, -1.5f);
}

TEST_F(Locomotion, ALadderTakesItsClimberAndLetsAVanishedOneGo) {
  floor(0, 0, 10, 10);
  floor(0, 12, 10, 10);
  // The floors end at z 5 and begin again at z 7, so only this link leads to the waypoint at z 14.
  eng::NavLink* l = link({0, 0, 4}, {0, 0, 8}, "Climb", "Ladder");
  auto* ladder = l->object().addComponent<AILinkLadder>();
  ladder->Area = "Climb";
  ladder->target = create("Ladder Face");
  ladder->target->setEulerAngles({0, 90, 0});
  buildNav();
  player({3, 0, -3});
  manager();
  WaypointGroup* group = route("Up", {{0, 0, 14}});
  AI* ai = npc("Climber", {0, 0, -2}, [&](AI& a) {
    a.ClimbOnNavLink = true;
    a.waypointGroup = group;
  });
  // The handle turns null when the climber is destroyed; the raw pointer must not be used after
  // that.
  Ref<AI> climber(ai);
  ASSERT_TRUE(runUntil([&] { return ladder->Climbing; }, 10)) << "never climbed";
  EXPECT_EQ(ladder->NPC.get(), &ai->object());
  EXPECT_TRUE(ladder->AgentAssigned);
  EXPECT_TRUE(ai->state.ClimbExit);
  EXPECT_FALSE(ai->state.CanAttack);
  EXPECT_TRUE(ai->state.AnimStateMachine->GetBool("Climb"));
  // The climber is killed off mid-climb.
  rt().destroy(&ai->object());
  // A destroyed climber cannot sign itself off, so the ladder has to let go by itself, and two
  // frames are enough for it.
  step(2);
  EXPECT_FALSE(climber);
  EXPECT_FALSE(ladder->NPC);
  EXPECT_FALSE(ladder->AgentAssigned);
  EXPECT_FALSE(ladder->Climbing);
}

TEST_F(Locomotion, SwimmingSwitchesAGroupToWaterSpeeds) {
  standardLevel();
  // Only this swimmer names a swim controller. The other has none, so its animator must keep the
  // controller it has while its speeds and ranges still change.
  AI* a = npc("Swimmer A", {0, 0, 0}, [](AI& x) { x.AnimControllerSwim = "swim"; });
  AI* b = npc("Swimmer B", {3, 0, 0});
  simulate(0.3);
  SceneObject* o = create("Lake");
  auto* swim = o->addComponent<AISwim>();
  swim->AIList = {a, b};
  swim->ActivateSwim();
  for (AI* ai : {a, b}) {
    EXPECT_FLOAT_EQ(ai->runSpeed, ai->RunSwimSpeed);
    EXPECT_FLOAT_EQ(ai->walkSpeed, ai->WalkSwimSpeed);
    EXPECT_FLOAT_EQ(ai->shootRange, 3);
    EXPECT_FLOAT_EQ(ai->NewSRange, 3);
  }
  EXPECT_EQ(a->state.AnimStateMachine->controller, "swim");
  EXPECT_EQ(b->state.AnimStateMachine->controllerChanges(), 0);
}

TEST_F(Locomotion, TheDebugPictureShowsSightAndReach) {
  standardLevel();
  AI* ai = npc("Debugged", {0, 0, 0});
  simulate(0.3);
  EXPECT_TRUE(ai->debugShapes().empty()) << "only while asked for";
  ai->drawDebugGizmos = true;
  // The sight line, shape 2, ends here, 10 m ahead. The wall added at z 5 stands halfway along it
  // and turns it from green to red. The shapes are checked by index, so their order matters.
  ai->state.lastVisibleTargetPosition = {0, 0.4f, 10};
  std::vector<AIDebugShape> shapes = ai->debugShapes();
  ASSERT_EQ(shapes.size(), 7u);  // no target: no line to its eye
  EXPECT_EQ(shapes[0].color, (Color4{1, 0.92156863f, 0.015686275f, 1}));
  EXPECT_EQ(shapes[2].kind, AIDebugShape::Kind::Line);
  EXPECT_EQ(shapes[2].color, (Color4{0, 1, 0, 1}));
  wall({0, 1, 5}, {2, 3, 0.5f});
  shapes = ai->debugShapes();
  EXPECT_EQ(shapes[2].color, (Color4{1, 0, 0, 1})) << "red when something is in the way";
  ai->state.target = player_;
  EXPECT_EQ(ai->debugShapes().size(), 8u);
}

TEST_F(Locomotion, StrafingStepsSidewaysWithinItsDistances) {
  standardLevel();
  AI* ai = npc("Strafer", {0, 0, 0}, [](AI& a) {
    a.canStrafe = true;
    a.strafeChance = 1;  // always strafes when it decides
  });
  simulate(0.3);
  ai->stopAllRoutines();
  ai->state.target = player_;
  // The metre to the side matters: for a point exactly on the NPC's z line, RotateTowards ends at
  // once, and the turn expected below would not be running.
  player_->setPosition({1, 0, 8});
  ASSERT_TRUE(ai->HandleStrafe(8));
  EXPECT_TRUE(ai->state.isStrafing);
  EXPECT_TRUE(ai->state.AnimStateMachine->GetBool("Strafe"));
  EXPECT_FLOAT_EQ(ai->state.AnimStateMachine->GetFloat("StrafeDir"), float(ai->state.strafeDir));
  EXPECT_FLOAT_EQ(ai->state.agent->speed, ai->strafeSpeed);
  // Three metres to the side of the line to the target.
  const Vec3 to = ai->state.agent->destination();
  // The NPC stands at the origin, so its destination can be used as an offset. The strafe may go
  // to either side, hence the absolute value; the part along the line to the target must be about
  // zero.
  const Vec3 d = Vec3{1, 0, 8}.normalized();
  EXPECT_NEAR(std::fabs(Vec3::dot(to, {d.z, 0, -d.x})), 3, 0.3f);
  EXPECT_NEAR(Vec3::dot(to, d), 0, 0.3f);
  EXPECT_EQ(running(ai, "RotateTowards"), 1);
  // Too close to strafe: it stops strafing.
  EXPECT_FALSE(ai->HandleStrafe(3));
  // The distance is an argument, so 3 counts as too close although the player has not been moved.
  EXPECT_FALSE(ai->state.isStrafing);
  EXPECT_FALSE(ai->state.AnimStateMachine->GetBool("Strafe"));
}
