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

void AI::TravelToPoint(eng::Vec3 position) {
  // 1. A hit reaction or an attack holds the NPC where it is.
  if (IsOnHit || !attackFinished) return;

  // 2.
  eng::NavAgent* a = liveAgent();
  if (a) {
    a->setDestination(position);
    a->isStopped = false;
    a->speed = speedAmt;
  }
  SetSpeed(speedAmt);

  // 3. Scene hooks that alternate while a chase keeps targeting the player.
  eng::SceneObject* body = playerBody();
  if (PlayerTarget && body && (position - body->position()).sqrMagnitude() < 1e-10f) {
    OnAttack.invoke();
    PlayerTarget = false;
  } else {
    OnStopAttack.invoke();
    PlayerTarget = true;
  }

  // 4. Link handling, in this order.
  const bool onLink = a && a->isOnOffMeshLink();
  eng::NavLinkData link;
  if (onLink) link = a->currentLinkData();
  const int area = onLink ? link.area : -1;

  // a. Walk links.
  if (WalkOnNavLink) {
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaWalkable) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        WalkLinkExit = true;
      }
    } else if (WalkLinkExit) {
      setAutoTraverse(false);
      setAgentSpeed(runSpeed);
      WalkLinkExit = false;
    }
  }
  // b. Native climbs.
  if (ClimbNativeOnNavLink) {
    if (onLink && area == kAreaClimbNative) {
      runSpeed = walkSpeed = WalkClimbFlySwimAgentSpeedOnLink;
      setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
      ClimbNativeExit = true;
    } else if (!onLink && ClimbNativeExit) {
      runSpeed = newRun;
      setAgentSpeed(newRun);
      walkSpeed = newWalk;
      ClimbNativeExit = false;
    }
  }
  // c. Flying links.
  if (FlyOnNavLink) {
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaAir) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        FlyLinkExit = true;
      }
    } else if (FlyLinkExit) {
      setAutoTraverse(false);
      setAgentSpeed(runSpeed);
      FlyLinkExit = false;
    }
  }
  // d. Swimming in and out of water.
  if (SwimOnNavLink) {
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaWater) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        setController(AnimControllerSwim);
        SwimLinkExit = true;
      } else if (area == kAreaWaterGetOut && controllerIs(AnimControllerSwim)) {
        setController(AnimControllerBackup);
        SwimLinkExit = true;
      }
    } else if (SwimLinkExit) {
      if (controllerIs(AnimControllerSwim)) {
        setAutoTraverse(false);
        runSpeed = RunSwimSpeed;
        setAgentSpeed(RunSwimSpeed);
        walkSpeed = WalkSwimSpeed;
        SwimLinkExit = false;
      }
      if (controllerIs(AnimControllerBackup)) {
        setAutoTraverse(false);
        runSpeed = newRun;
        setAgentSpeed(newRun);
        walkSpeed = newWalk;
        SwimLinkExit = false;
      }
    }
  }
  // e. NPCs that live in water only.
  if (SwimOnlyOnNavLink) {
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == kAreaWater) {
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        SwimLinkExit = true;
      }
    } else if (SwimLinkExit) {
      setAutoTraverse(false);
      setAgentSpeed(runSpeed);
      SwimLinkExit = false;
    }
  }
  // f. Long jumps: wait on the edge, then jump (Jumping / EndJumping).
  if (JumpOnNavLink && !BlockJumpNavLink) {
    if (onLink) {
      const float length = eng::Vec3::distance(link.start, link.end);
      if (length < 7) JumpTimeOnLink = 1;
      else if (length > 7) JumpTimeOnLink = 1.5f;
      if (area == kAreaJump) {
        startRoutine("Jumping", Jumping(DelayForJump));
        HitVoid = false;
        if (IdleAnimBeforeJump) animInt("AnimState", 0);
        animBool("Hit", false);
        runSpeed = walkSpeed = 0;
        ForceAttackChase = true;
        CanAttack = false;
        a->isStopped = true;
        a->speed = 0;
        BlockJumpNavLink = true;
        JumpExit = true;
      }
    } else if (JumpExit) {
      JumpExit = false;
      ForceAttackChase = false;
      CanAttack = true;
      shootAngle = RangedAttackNewShootAngle ? 90.0f : 3.0f;
    }
  }
  // g, h. Ladders and human climbs.
  auto climb = [&](bool enabled, int climbArea, bool& exitFlag) {
    if (!enabled) return;
    if (onLink) {
      a->autoTraverseOffMeshLink = true;
      if (area == climbArea) {
        animBool("Climb", true);
        ForceAttackChase = true;
        CanAttack = false;
        setAgentSpeed(WalkClimbFlySwimAgentSpeedOnLink);
        HitVoid = false;
        exitFlag = true;
        if (eng::SceneObject* owner = link.owner.get())
          if (auto* ladder = owner->getComponent<AILinkLadder>())
            if (!ladder->NPC) ladder->NPC = &object();
      }
    } else if (exitFlag) {
      animBool("Climb", false);
      ForceAttackChase = false;
      CanAttack = true;
      setAgentSpeed(runSpeed);
      exitFlag = false;
      HitVoid = true;
      setAutoTraverse(false);
    }
  };
  climb(ClimbOnNavLink, kAreaClimb, ClimbExit);
  climb(ClimbHumanOnNavLink, kAreaClimbHuman, ClimbHumanExit);
  // i. Short human jumps.
  if (JumpHumanOnNavLink && !BlockJumpNavLink) {
    if (onLink && area == kAreaJumpHuman) {
      startRoutine("Jumping", Jumping(0.5f));
      HitVoid = false;
      animBool("Hit", false);
      if (IdleAnimBeforeJump) animInt("AnimState", 0);
      runSpeed = walkSpeed = 0;
      ForceAttackChase = true;
      CanAttack = false;
      a->isStopped = true;
      BlockJumpNavLink = true;
      JumpShortExit = true;
    } else if (!onLink && JumpShortExit) {
      JumpShortExit = false;
      ForceAttackChase = false;
      CanAttack = true;
      runSpeed = newRun;
    }
  }

  // 5. A death on a link drops the body differently.
  if (CharacterDamageComponent) CharacterDamageComponent->IfDieOnNavLink = onLink;
}

eng::Routine AI::Jumping(float waitTime) {
  co_await eng::waitSeconds(waitTime);
  setAutoTraverse(true);
  if (eng::NavAgent* a = liveAgent()) a->isStopped = false;
  startRoutine("EndJumping", EndJumping(JumpTimeOnLink));
  BlockWalkAnim = true;
  HitVoid = false;
  animBool("Jump", true);
  animBool("IdleWalkRunAttack", false);
  runSpeed = walkSpeed = JumpAgentSpeedOnLink;
  setAgentSpeed(JumpAgentSpeedOnLink);
  ForceAttackChase = true;
  CanAttack = false;
  if (!JumpSound.empty() && vocalFx) vocalFx->PlayOneShot(eng::clips::get(JumpSound));
}

eng::Routine AI::EndJumping(float waitTime) {
  co_await eng::waitSeconds(waitTime);
  setAutoTraverse(false);
  BlockWalkAnim = false;
  HitVoid = true;
  animBool("Jump", false);
  animBool("IdleWalkRunAttack", true);
  runSpeed = newRun;
  setAgentSpeed(newRun);
  BlockJumpNavLink = false;
  walkSpeed = newWalk;
}

void AI::SetSpeed(float speed) {
  if (isStrafing) return;
  if (canStrafe) animBool("Strafe", false);
  eng::NavAgent* a = liveAgent();
  const bool hasPath = a && a->hasPath();
  if (speed > walkSpeed && hasPath) {
    animInt("AnimState", 2);
    stepInterval = runStepTime;
  } else if (speed > 0 && hasPath) {
    if (!BlockWalkAnim) animInt("AnimState", 1);
    stepInterval = walkStepTime;
  } else {
    if (attackFinished && attackTime < now()) animInt("AnimState", 0);
    stepInterval = -1;
  }
}

eng::Routine AI::PlayFootSteps() {
  for (;;) {
    if (!footSteps.empty() && stepInterval > 0 && footstepsFx) {
      const ClipName& clip = footSteps[size_t(random().range(0, int(footSteps.size())))];
      footstepsFx->pitch = 1;
      footstepsFx->volume = footStepVol;
      if (!clip.empty()) footstepsFx->PlayOneShot(eng::clips::get(clip));
    }
    if (stepInterval > 0) co_await eng::waitSeconds(stepInterval);
    else co_await eng::nextFrame();
  }
}

eng::Routine AI::UpdateModelYaw() {
  for (;;) {
    eng::SceneObject* model = objectWithAnims.get();
    if (!model) co_return;
    const float goal = stepInterval > 0 ? movingYaw : idleYaw;
    yawAmt = eng::mathf::moveTowards(yawAmt, goal, 180.0f * time().deltaTime());
    // Rewriting an unchanged pose would still count as a move for the
    // physics and navigation layers, every frame, for every NPC.
    if (yawAmt != appliedYaw_ || model != yawModel_.get()) {
      model->setLocalRotation(eng::Quat::euler(0, yawAmt, 0));
      appliedYaw_ = yawAmt;
      yawModel_ = model;
    }
    co_await eng::nextFrame();
  }
}

eng::Routine AI::RotateTowards(eng::Vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
  if (IsOnHit) co_return;
  // However the turn ends (time out, cancel, a zero offset, or stopped from
  // outside), the NPC is no longer turning.
  struct EndTurn {
    AI* ai;
    ~EndTurn() {
      ai->turning = false;
      ai->cancelRotate = false;
    }
  } endTurn{this};
  const float startTime = now();
  SetSpeed(0);
  stopAgent(true);
  eng::Vec3 point = position;
  while (now() < startTime + turnTimer && !cancelRotate) {
    turning = true;
    eng::SceneObject* tgt = target.get();
    if (pursueTarget) {
      if (eng::SceneObject* lean = leanObject()) point = lean->position();
    } else if (attacking && tgt && (targetIsPlayer() || (TargetAIComponent && TargetAIComponent->enabled()))) {
      lastVisibleTargetPosition = tgt->position() + tgt->up() * targetEyeHeight;
    } else {
      lastVisibleTargetPosition = point;
    }
    const eng::Vec3 pos = object().position();
    const float dx = lastVisibleTargetPosition.x - pos.x;
    const float dz = lastVisibleTargetPosition.z - pos.z;
    if (dx == 0 || dz == 0) co_return;
    eng::Quat look = eng::Quat::lookRotation({dx, 0, dz}, eng::Vec3::up());
    const eng::Quat current = object().rotation();
    const float yaw = eng::Quat::slerp(current, look, rotationSpeed * time().deltaTime()).eulerAngles().y;
    // Once it faces the point, holding still is not a move.
    if (std::fabs(eng::mathf::deltaAngle(current.eulerAngles().y, yaw)) > 1e-4f ||
        std::fabs(current.x) + std::fabs(current.z) > 1e-6f)
      object().setRotation(eng::Quat::euler(0, yaw, 0));
    co_await eng::nextFrame();
  }
}

bool AI::HandleStrafe(float distance) {
  eng::NavAgent* a = liveAgent();
  eng::SceneObject* tgt = target.get();
  const bool possible = a && !agentOnLink() && distance >= strafeMinDistance &&
                        distance <= strafeMaxDistance && tgt;
  if (possible) {
    const float t = now();
    if (t > nextStrafeTime) {
      strafeDir = random().value() > 0.5f ? 1 : -1;
      isStrafing = random().value() < strafeChance;
      nextStrafeTime = t + strafeChangeTime;
      if (isStrafing) {
        animBool("Strafe", true);
        animFloat("StrafeDir", float(strafeDir));
      } else {
        a->speed = speedAmt;
        animBool("Strafe", false);
      }
    }
    if (!isStrafing) return false;
    const eng::Vec3 d = (tgt->position() - object().position()).normalized();
    const eng::Vec3 side = eng::Vec3::cross(eng::Vec3::up(), d) * float(strafeDir) * 3.0f;
    eng::NavHit hit;
    if (navWorld().samplePosition(object().position() + side, 3, a->areaMask, hit)) {
      a->speed = strafeSpeed;
      a->isStopped = false;
      a->setDestination(hit.position);
      animBool("Strafe", true);
      animFloat("StrafeDir", float(strafeDir));
      if (!turning) {
        stopRoutine("RotateTowards");
        startRoutine("RotateTowards", RotateTowards(lastVisibleTargetPosition, 20, 0.3f, true));
      }
      return true;
    }
  }
  isStrafing = false;
  animBool("Strafe", false);
  return false;
}

// ---- agent and animation helpers -------------------------------------------------

eng::NavAgent* AI::liveAgent() const {
  eng::NavAgent* a = agent.get();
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

eng::AnimParams* AI::anim() const { return AnimStateMachine.get(); }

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

bool AI::controllerIs(const std::string& name) const {
  auto* m = anim();
  return m && !name.empty() && m->controller == name;
}

void AI::setController(const std::string& name) {
  if (auto* m = anim(); m && !name.empty()) m->setController(name);
}

}  // namespace game
