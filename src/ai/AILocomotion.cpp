// Everything that moves or turns an NPC: the one move request TravelToPoint
// with its navigation-link handlers, the link jump phases, the gait and
// step-interval selector SetSpeed, footsteps, the model's yaw offset, turning
// towards a point, and strafing around a target.
//
// Link handlers share one pattern: entering a link of their kind sets an
// "exit pending" flag and the link's speeds; the first move request after
// the agent has left the link clears the flag and restores the speeds.
#include <cmath>

#include "ai/AI.h"
#include "ai/AILinkLadder.h"
#include "ai/CharacterDamage.h"
#include "platform/audio/AudioSource.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quat.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Runtime.h"

namespace game {

namespace {

const int kAreaWalkable = eng::navAreaFromName("Walkable");
const int kAreaJump = eng::navAreaFromName("Jump");
const int kAreaJumpHuman = eng::navAreaFromName("JumpHuman");
const int kAreaClimb = eng::navAreaFromName("Climb");
const int kAreaClimbHuman = eng::navAreaFromName("ClimbHuman");
const int kAreaClimbNative = eng::navAreaFromName("ClimbNative");
const int kAreaAir = eng::navAreaFromName("Air");
const int kAreaWater = eng::navAreaFromName("Water");
const int kAreaWaterGetOut = eng::navAreaFromName("WaterGetOut");

}  // namespace

// The loops call this again at each tick, and the link handlers depend on that: entering and
// leaving a link are noticed only inside a move request. A request refused in step 1 therefore
// also delays the restoring of speeds and flags. Step 2 writes speedAmt to the agent first, so a
// handler that sets a link speed later in the same call overrides it.
void AI::TravelToPoint(eng::Vec3 position) {
  // 1. A hit reaction or an attack holds the NPC where it is.
  if (state.IsOnHit || !state.attackFinished) return;

  // 2.
  eng::NavAgent* a = liveAgent();
  if (a) {
    a->setDestination(position);
    a->isStopped = false;
    a->speed = state.speedAmt;
  }
  SetSpeed(state.speedAmt);

  // 3. Scene hooks that alternate while a chase keeps targeting the player.
  eng::SceneObject* body = playerBody();
  // The limit is on the squared distance, so 1e-10 means within 0.00001 units: in practice,
  // callers that passed the player's own position. Successive requests of that kind raise
  // OnAttack, OnStopAttack, OnAttack and so on, because PlayerTarget flips each time.
  if (state.PlayerTarget && body && (position - body->position()).sqrMagnitude() < 1e-10f) {
    OnAttack.invoke();
    state.PlayerTarget = false;
  } else {
    OnStopAttack.invoke();
    state.PlayerTarget = true;
  }

  // 4. Link handling, in this order.
  const bool onLink = a && a->isOnOffMeshLink();
  eng::NavLinkData link;
  if (onLink) link = a->currentLinkData();
  const int area = onLink ? link.area : -1;

  // a. Walk links.
  if (WalkOnNavLink) {
    // The exit flag is set for the walkable area alone, so leaving another kind of link restores
    // nothing here. runSpeed is still valid on exit because this handler changes the agent's speed
    // and not the NPC's own.
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaWalkable) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        state.WalkLinkExit = true;
      }
    } else if (state.WalkLinkExit) {
      setAutoTraverse(false);
      setAgentSpeed(runSpeed);
      state.WalkLinkExit = false;
    }
  }
  // b. Native climbs.
  if (ClimbNativeOnNavLink) {
    if (onLink && area == kAreaClimbNative) {
      // Here the NPC's own speeds change as well, so a loop that copies runSpeed or walkSpeed into
      // speedAmt during the climb still asks for the link speed. The exit branch has to take the
      // old values from newRun and newWalk for the same reason.
      runSpeed = walkSpeed = WalkClimbFlySwimAgentSpeedOnLink;
      setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
      state.ClimbNativeExit = true;
    } else if (!onLink && state.ClimbNativeExit) {
      runSpeed = state.newRun;
      setAgentSpeed(state.newRun);
      walkSpeed = state.newWalk;
      state.ClimbNativeExit = false;
    }
  }
  // c. Flying links.
  if (FlyOnNavLink) {
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaAir) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        state.FlyLinkExit = true;
      }
    } else if (state.FlyLinkExit) {
      setAutoTraverse(false);
      setAgentSpeed(runSpeed);
      state.FlyLinkExit = false;
    }
  }
  // d. Swimming in and out of water.
  if (SwimOnNavLink) {
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaWater) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        // The controller swap doubles as the record of where the NPC is: swim controller for in
        // the water, backup controller for on land. The exit branch reads it to choose the speeds.
        setController(AnimControllerSwim);
        state.SwimLinkExit = true;
      } else if (area == kAreaWaterGetOut && controllerIs(AnimControllerSwim)) {
        setController(AnimControllerBackup);
        state.SwimLinkExit = true;
      }
    } else if (state.SwimLinkExit) {
      // Leaving the link into water installs the swim speeds but leaves newRun and newWalk alone,
      // so the land speeds are still there for the way out. If neither controller is active the
      // flag stays set and the next request tries again.
      if (controllerIs(AnimControllerSwim)) {
        setAutoTraverse(false);
        runSpeed = RunSwimSpeed;
        setAgentSpeed(RunSwimSpeed);
        walkSpeed = WalkSwimSpeed;
        state.SwimLinkExit = false;
      }
      if (controllerIs(AnimControllerBackup)) {
        setAutoTraverse(false);
        runSpeed = state.newRun;
        setAgentSpeed(state.newRun);
        walkSpeed = state.newWalk;
        state.SwimLinkExit = false;
      }
    }
  }
  // e. NPCs that live in water only.
  if (SwimOnlyOnNavLink) {
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaWater) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        // Shares its exit flag with the swim handler above, but swaps no controller and keeps the
        // NPC's own speeds, since there is no land gait to return to.
        state.SwimLinkExit = true;
      }
    } else if (state.SwimLinkExit) {
      setAutoTraverse(false);
      setAgentSpeed(runSpeed);
      state.SwimLinkExit = false;
    }
  }
  // f. Long jumps: wait on the edge, then jump (Jumping / EndJumping).
  if (JumpOnNavLink && !state.BlockJumpNavLink) {
    if (onLink) {
      const float length = eng::Vec3::distance(link.start, link.end);
      // Sets the time in the air that Jumping passes to EndJumping: a link of 6 units gives 1 s,
      // one of 8 gives 1.5 s, and exactly 7 keeps the value already there. It is set for a link of
      // any area, before the area is checked.
      if (length < 7) JumpTimeOnLink = 1;
      else if (length > 7) JumpTimeOnLink = 1.5f;
      if (area == kAreaJump) {
        startRoutine("Jumping", Jumping(state.DelayForJump));
        state.HitVoid = false;
        if (IdleAnimBeforeJump) animInt("AnimState", 0);
        animBool("Hit", false);
        // Zero speeds are what hold the NPC on the edge during the wait. The next move request
        // clears isStopped again in step 2, but a caller that takes its speed from these fields
        // then asks for 0.
        runSpeed = walkSpeed = 0;
        state.ForceAttackChase = true;
        state.CanAttack = false;
        a->isStopped = true;
        a->speed = 0;
        // Keeps further requests from starting a second jump while this one waits or flies.
        // EndJumping clears it, so the exit branch below cannot run before the jump's time is up.
        state.BlockJumpNavLink = true;
        state.JumpExit = true;
      }
    } else if (state.JumpExit) {
      state.JumpExit = false;
      state.ForceAttackChase = false;
      state.CanAttack = true;
      state.shootAngle = RangedAttackNewShootAngle ? 90.0f : 3.0f;
    }
  }
  // g, h. Ladders and human climbs.
  auto climb = [&](bool enabled, int climbArea, bool& exitFlag) {
    // Both climb kinds use this body with their own area and exit flag, so each one undoes only a
    // climb it began. The entry branch repeats at each request on the link, which is harmless as
    // it writes the same values again.
    if (!enabled) return;
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == climbArea) {
        animBool("Climb", true);
        state.ForceAttackChase = true;
        state.CanAttack = false;
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        state.HitVoid = false;
        exitFlag = true;
        // The first climber keeps the ladder until AILinkLadder lets it go. A link with no owner
        // or no ladder component is still climbed, just without the turning and the sound.
        if (eng::SceneObject* owner = link.owner.get())
          if (auto* ladder = owner->getComponent<AILinkLadder>())
            if (!ladder->NPC) ladder->NPC = &object();
      }
    } else if (exitFlag) {
      animBool("Climb", false);
      state.ForceAttackChase = false;
      state.CanAttack = true;
      setAgentSpeed(runSpeed);
      exitFlag = false;
      state.HitVoid = true;
      setAutoTraverse(false);
    }
  };
  climb(ClimbOnNavLink, kAreaClimb, state.ClimbExit);
  climb(ClimbHumanOnNavLink, kAreaClimbHuman, state.ClimbHumanExit);
  // i. Short human jumps.
  if (JumpHumanOnNavLink && !state.BlockJumpNavLink) {
    // Shares BlockJumpNavLink with the long jump, which is handled earlier in the same call, so
    // the two kinds cannot overlap. The wait before take-off is a fixed 0.5 s instead of
    // DelayForJump.
    if (onLink && area == kAreaJumpHuman) {
      startRoutine("Jumping", Jumping(0.5f));
      state.HitVoid = false;
      animBool("Hit", false);
      if (IdleAnimBeforeJump) animInt("AnimState", 0);
      runSpeed = walkSpeed = 0;
      state.ForceAttackChase = true;
      state.CanAttack = false;
      a->isStopped = true;
      state.BlockJumpNavLink = true;
      state.JumpShortExit = true;
    } else if (!onLink && state.JumpShortExit) {
      state.JumpShortExit = false;
      state.ForceAttackChase = false;
      state.CanAttack = true;
      runSpeed = state.newRun;
    }
  }

  // 5. A death on a link drops the body differently.
  if (state.CharacterDamageComponent) state.CharacterDamageComponent->IfDieOnNavLink = onLink;
}

// Take-off, after the wait on the edge. EndJumping is started here and not by the caller, so its
// time counts from leaving the ground: on a link of 8 units with the long jump enabled, landing
// comes 1.5 s after the wait ends.
eng::Routine AI::Jumping(float waitTime) {
  co_await eng::waitSeconds(waitTime);
  setAutoTraverse(true);
  if (eng::NavAgent* a = liveAgent()) a->isStopped = false;
  startRoutine("EndJumping", EndJumping(JumpTimeOnLink));
  // Run and walk speed become equal below, so a request at either one lands in SetSpeed's walk
  // branch. This flag stops that branch from putting the walk animation over the jump.
  state.BlockWalkAnim = true;
  state.HitVoid = false;
  animBool("Jump", true);
  animBool("IdleWalkRunAttack", false);
  runSpeed = walkSpeed = JumpAgentSpeedOnLink;
  setAgentSpeed(JumpAgentSpeedOnLink);
  state.ForceAttackChase = true;
  state.CanAttack = false;
  if (!JumpSound.empty() && vocalFx) vocalFx->PlayOneShot(eng::clips::get(JumpSound));
}

// Landing is decided by time, not by the agent's position. ForceAttackChase and CanAttack stay as
// the jump set them until the next TravelToPoint finds the agent off the link and runs the exit
// branch.
eng::Routine AI::EndJumping(float waitTime) {
  co_await eng::waitSeconds(waitTime);
  setAutoTraverse(false);
  state.BlockWalkAnim = false;
  state.HitVoid = true;
  animBool("Jump", false);
  animBool("IdleWalkRunAttack", true);
  runSpeed = state.newRun;
  setAgentSpeed(state.newRun);
  state.BlockJumpNavLink = false;
  walkSpeed = state.newWalk;
}

void AI::SetSpeed(float speed) {
  if (state.isStrafing) return;
  if (canStrafe) animBool("Strafe", false);
  eng::NavAgent* a = liveAgent();
  const bool hasPath = a && a->hasPath();
  if (speed > walkSpeed && hasPath) {
    animInt("AnimState", 2);
    state.stepInterval = runStepTime;
  } else if (speed > 0 && hasPath) {
    if (!state.BlockWalkAnim) animInt("AnimState", 1);
    state.stepInterval = walkStepTime;
  } else {
    // Idle is written only when no attack is under way, so standing still to attack does not cut
    // the attack animation short.
    if (state.attackFinished && state.attackTime < now()) animInt("AnimState", 0);
    // A negative interval means standing: PlayFootSteps falls silent and UpdateModelYaw heads for
    // idleYaw.
    state.stepInterval = -1;
  }
}

eng::Routine AI::PlayFootSteps() {
  for (;;) {
    if (!footSteps.empty() && state.stepInterval > 0 && footstepsFx) {
      const ClipName& clip = footSteps[size_t(random().range(0, int(footSteps.size())))];
      footstepsFx->pitch = 1;
      footstepsFx->volume = footStepVol;
      if (!clip.empty()) footstepsFx->PlayOneShot(eng::clips::get(clip));
    }
    // The interval is read after each step, so a change from walk to run is heard once the current
    // wait is over. A standing NPC is polled every frame, which lets the first step sound as soon
    // as it moves.
    if (state.stepInterval > 0) co_await eng::waitSeconds(state.stepInterval);
    else co_await eng::nextFrame();
  }
}

// Swings the model between its moving and idle yaw at 180 degrees a second, so a change of 90
// degrees takes half a second. The model must be a separate object from the NPC, as
// startSideRoutines checks: writing a local yaw to the NPC itself would fight with RotateTowards.
eng::Routine AI::UpdateModelYaw() {
  for (;;) {
    eng::SceneObject* model = objectWithAnims.get();
    if (!model) co_return;
    const float goal = state.stepInterval > 0 ? movingYaw : idleYaw;
    state.yawAmt = eng::mathf::moveTowards(state.yawAmt, goal, 180.0f * time().deltaTime());
    // Rewriting an unchanged pose would still count as a move for the
    // physics and navigation layers, every frame, for every NPC.
    if (state.yawAmt != appliedYaw_ || model != yawModel_.get()) {
      model->setLocalRotation(eng::Quat::euler(0, state.yawAmt, 0));
      appliedYaw_ = state.yawAmt;
      // Remembering the model as well as the yaw makes a newly assigned model get its pose even
      // when the angle has not changed.
      yawModel_ = model;
    }
    co_await eng::nextFrame();
  }
}

eng::Routine AI::RotateTowards(eng::Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
  // Leaves before endTurn exists, so a turn refused because of a hit does not touch turning or
  // cancelRotate.
  if (state.IsOnHit) co_return;
  // However the turn ends (time out, cancel, a zero offset, or stopped from
  // outside), the NPC is no longer turning.
  struct EndTurn {
    AI* ai;
    ~EndTurn() {
      ai->state.turning = false;
      ai->state.cancelRotate = false;
    }
  } endTurn{this};
  const float startTime = now();
  SetSpeed(0);
  stopAgent(true);
  eng::Vec3 point = position;
  // A cancelRotate already set, as GoToPosition does, ends the turn before its first step.
  // CommandNPC clears it before starting one.
  while (now() < startTime + turnTimer && !state.cancelRotate) {
    state.turning = true;
    eng::SceneObject* tgt = state.target.get();
    if (state.pursueTarget) {
      if (eng::SceneObject* lean = leanObject()) point = lean->position();
    } else if (attacking && tgt && (targetIsPlayer() || (state.TargetAIComponent && state.TargetAIComponent->enabled()))) {
      // An attacking turn follows a moving target by refreshing the aim point each frame. The
      // heading below is computed from this shared field, so a turn to a plain point overwrites it
      // too.
      state.lastVisibleTargetPosition = targetAimPoint();
    } else {
      state.lastVisibleTargetPosition = point;
    }
    const eng::Vec3 pos = object().position();
    const float dx = state.lastVisibleTargetPosition.x - pos.x;
    const float dz = state.lastVisibleTargetPosition.z - pos.z;
    if (dx == 0 || dz == 0) co_return;
    // The height difference is dropped, so the NPC stays upright when the point is above or below
    // it.
    eng::Quat look = eng::Quat::lookRotation({dx, 0, dz}, eng::Vec3::up());
    const eng::Quat current = object().rotation();
    // Covers a fraction of the remaining angle each frame, so the turn slows as it closes in. At
    // rotationSpeed 10 and 60 frames a second the fraction is 1/6: with 90 degrees left it turns
    // 15, then 12.5.
    const float yaw = eng::Quat::slerp(current, look, rotationSpeed * time().deltaTime()).eulerAngles().y;
    // Once it faces the point, holding still is not a move.
    if (std::fabs(eng::mathf::deltaAngle(current.eulerAngles().y, yaw)) > 1e-4f ||
        std::fabs(current.x) + std::fabs(current.z) > 1e-6f)
      object().setRotation(eng::Quat::euler(0, yaw, 0));
    co_await eng::nextFrame();
  }
}

// Returns true when this call has itself sent the agent sideways, and false when the NPC is not
// strafing or no spot was found. Whether to strafe, and to which side, is drawn once per
// strafeChangeTime and holds in between.
bool AI::HandleStrafe(float distance) {
  eng::NavAgent* a = liveAgent();
  eng::SceneObject* tgt = state.target.get();
  const bool possible = a && !agentOnLink() && distance >= strafeMinDistance &&
                        distance <= strafeMaxDistance && tgt;
  if (possible) {
    const float t = now();
    if (t > state.nextStrafeTime) {
      state.strafeDir = random().value() > 0.5f ? 1 : -1;
      state.isStrafing = random().value() < strafeChance;
      state.nextStrafeTime = t + strafeChangeTime;
      if (state.isStrafing) {
        animBool("Strafe", true);
        animFloat("StrafeDir", float(state.strafeDir));
      } else {
        a->speed = state.speedAmt;
        animBool("Strafe", false);
      }
    }
    if (!state.isStrafing) return false;
    const eng::Vec3 d = (tgt->position() - object().position()).normalized();
    // The side step is at right angles to the line to the target. With the target straight along
    // +z and strafeDir 1, the offset is 3 units along +x; strafeDir -1 gives -x.
    const eng::Vec3 side = eng::Vec3::cross(eng::Vec3::up(), d) * float(state.strafeDir) * 3.0f;
    eng::NavHit hit;
    // The raw point may lie off the mesh or in an area this agent may not enter, so the nearest
    // allowed spot within 3 units is used. If there is none, control falls through and the strafe
    // ends.
    if (navWorld().samplePosition(object().position() + side, 3, a->areaMask, hit)) {
      a->speed = strafeSpeed;
      a->isStopped = false;
      a->setDestination(hit.position);
      animBool("Strafe", true);
      animFloat("StrafeDir", float(state.strafeDir));
      // A turn in progress is left to finish, since it already tracks the aim point; restarting it
      // at each call would only reset its 0.3 s.
      if (!state.turning) {
        stopRoutine("RotateTowards");
        startRoutine("RotateTowards", RotateTowards(state.lastVisibleTargetPosition, 20, 0.3f, true));
      }
      return true;
    }
  }
  // Reached when strafing is impossible or no spot was found. nextStrafeTime is kept, so an NPC
  // that comes back into range waits for the next draw before it can strafe again.
  state.isStrafing = false;
  animBool("Strafe", false);
  return false;
}

// ---- agent and animation helpers -------------------------------------------------

eng::NavAgent* AI::liveAgent() const {
  eng::NavAgent* a = state.agent.get();
  return a && a->isActiveAndEnabled() ? a : nullptr;
}

bool AI::agentOnLink() const {
  eng::NavAgent* a = liveAgent();
  return a && a->isOnOffMeshLink();
}

void AI::setAgentSpeed(float s) {
  if (eng::NavAgent* a = liveAgent()) a->speed = s;
}

void AI::setAutoTraverse(bool on) {
  if (eng::NavAgent* a = liveAgent()) a->autoTraverseOffMeshLink = on;
}

void AI::stopAgent(bool stopped) {
  if (eng::NavAgent* a = liveAgent()) a->isStopped = stopped;
}

eng::NavMeshWorld& AI::navWorld() const { return runtime().module<eng::NavMeshWorld>(); }

eng::AnimParams* AI::anim() const { return state.AnimStateMachine.get(); }

void AI::animInt(const char* name, int value) {
  if (auto* m = anim()) m->SetInteger(name, value);
}
void AI::animBool(const char* name, bool value) {
  if (auto* m = anim()) m->SetBool(name, value);
}
void AI::animFloat(const char* name, float value) {
  if (auto* m = anim()) m->SetFloat(name, value);
}
void AI::animTrigger(const char* name) {
  if (auto* m = anim()) m->SetTrigger(name);
}

// An empty name matches nothing, so an unset swim or backup controller cannot select an exit
// branch in the swim handler.
bool AI::controllerIs(const std::string& name) const {
  auto* m = anim();
  return m && !name.empty() && m->controller == name;
}

void AI::setController(const std::string& name) {
  if (auto* m = anim(); m && !name.empty()) m->setController(name);
}

}  // namespace game
