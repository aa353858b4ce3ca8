// The top of an NPC's behaviour: the spawn routine that sets the NPC up and
// picks its loop, the two loops StandWatch (guard a spot or follow the
// player) and Patrol (walk a route back and forth), the preamble both run
// every tick, halting, and guard and patrol chatter.
#include "ai/AI.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Runtime.h"
#include "ai/NPCRegistry.h"
#include "ai/WaypointGroup.h"

namespace game {

void AI::StartSpawnNPC() {
  stopRoutine("SpawnNPC");
  startRoutine("SpawnNPC", SpawnNPC());
}

eng::Routine AI::SpawnNPC() {
  // Whoever starts the routine, the latest start is the one that sets up.
  const int run = ++spawnRuns_;
  co_await eng::waitSeconds(0.1);
  if (run != spawnRuns_) co_return;

  // 2, 3. A fresh agent on the mesh, with the NPC's own link abilities.
  state.agent = object().getComponent<eng::NavAgent>();
  if (eng::NavAgent* a = state.agent.get()) {
    a->setEnabled(false);
    a->setEnabled(true);
    a->speed = runSpeed;
    a->acceleration = 60;
    if (a->isActiveAndEnabled()) {
      a->autoTraverseOffMeshLink = false;
      a->areaMask = uint32_t(BuildAreaMask());
      if (RangedAttackNewShootAngle) state.shootAngle = 90;
    }
  }
  // 4. What hits, links and stops restore.
  state.newRun = runSpeed;
  state.newWalk = walkSpeed;
  state.NewSRangeBackup = NewSRange;
  state.shootRangebackup = shootRange;
  state.rangedShootRangebackup = rangedShootRange;

  // 5. A random route around the spawn point.
  if (RandomPatrol && !state.BlockRandomPatrol) {
    state.NewWayPointGroup = runtime().createObject(object().name() + " Route");
    state.ChildNewWayPointGroup = runtime().createObject(object().name() + " Route Point");
    state.waypointTemplate = state.ChildNewWayPointGroup;
    state.BlockRandomPatrol = true;
    startRoutine("GenerateWaypoints", GenerateWaypoints(0.5f));
  }
  // 6.
  if (EnableCollisionWithPlayer) {
    setPlayerCollisions(true);
    state.collisionState = true;
  }
  // 7. The agent may need a frame to find the mesh.
  if (!liveAgent() || !liveAgent()->isOnNavMesh()) {
    co_await eng::nextFrame();
    if (!liveAgent() || !liveAgent()->isOnNavMesh()) {
      eng::log::error(
          "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to "
          "navmesh.");
      co_return;
    }
  }
  // 8.
  state.spawnTime = now();
  startSideRoutines();

  // 9. Hunters go straight for the player.
  if (huntPlayer && playerBody()) {
    factionNum = 3;
    targetPlayerBody();
    attackRange = 2048;
    eng::SceneObject* body = playerBody();
    state.lastVisibleTargetPosition = targetAimPoint();
    startRoutine("Hunt", Hunt());
    setPlayerCollisions(false);
    state.collisionState = true;
    state.speedAmt = runSpeed;
    TravelToPoint(body->position());
    co_return;
  }
  // 10.
  chooseLoop();
}

// A hunter's engagement ends only when the player is out of the game for a
// moment (inactive, between lives): it hunts again once he is back, rather
// than standing with no loop at all.
eng::Routine AI::Hunt() {
  for (;;) {
    co_await startRoutine("AttackTarget", AttackTarget());
    co_await eng::waitSeconds(0.3);
    co_await eng::waitUntil([this] {
      eng::SceneObject* b = playerBody();
      return b && b->activeInHierarchy();
    });
    if (!huntPlayer) co_return;
    targetPlayerBody();
    state.speedAmt = runSpeed;
  }
}

// Footsteps and the model's yaw run for the NPC's whole life: a second
// spawn (a re-spawn, or a spawner that starts the routine again) must not
// start a second copy of them.
void AI::startSideRoutines() {
  if (!isRoutineRunning("PlayFootSteps")) startRoutine("PlayFootSteps", PlayFootSteps());
  if (objectWithAnims && objectWithAnims.get() != &object() && !isRoutineRunning("UpdateModelYaw"))
    startRoutine("UpdateModelYaw", UpdateModelYaw());
}

bool AI::preamble() {
  const float t = now();
  // 2. Hurt NPCs look much farther for a while.
  state.attackRangeAmt = t < state.attackedTime + 6 ? attackRange * 6 : attackRange;
  // 3.
  if (state.playerObj && state.playerObj->activeInHierarchy() && !state.collisionState && playerCapsule()) {
    setPlayerCollisions(false);
    state.collisionState = true;
  }
  // 4, 5.
  CanSeeTarget();
  if ((state.target && state.targetVisible) || state.heardPlayer || state.heardTarget) return true;
  // 6. The result is acted on at the next tick.
  if (NPCRegistry* reg = state.NPCRegistryComponent.get())
    reg->FindClosestTarget(&object(), this, object().position(), state.attackRangeAmt, factionNum);
  return false;
}

void AI::Halt() {
  state.speedAmt = 0;
  stopAgent(true);
  SetSpeed(0);
  if (state.attackFinished && state.attackTime < now()) animInt("AnimState", 0);
}

eng::Routine AI::StandWatch() {
  for (;;) {
    // 1. Preamble.
    if (huntPlayer) {
      StartSpawnNPC();
      co_return;
    }
    if (preamble()) co_await startRoutine("AttackTarget", AttackTarget());

    // 2. Move only when no attack keeps the NPC busy.
    if (state.attackTime < now()) {
      const eng::Vec3 pos = object().position();
      bool moved = false;
      bool halted = false;
      if (!followPlayer || orderedMove) {
        // a. Home, or the ordered position (run there).
        if (eng::Vec3::distance(state.startPosition, pos) > pickNextDestDist) {
          state.speedAmt = orderedMove ? runSpeed : walkSpeed;
          InitializeAnim();
          TravelToPoint(state.startPosition);
          moved = true;
        } else if (!followPlayer) {
          Halt();
          halted = true;
        }
      }
      if (!moved && !halted && !orderedMove) {
        // b. Following the player: walk when close, run when far behind.
        if (eng::SceneObject* body = playerBody()) {
          const float d = eng::Vec3::distance(body->position(), pos);
          if (d > pickNextDestDist) {
            if (d > 2 * pickNextDestDist) {
              state.speedAmt = runSpeed;
              state.lastRunTime = now();
            } else if (now() > state.lastRunTime + 2) {
              state.speedAmt = walkSpeed;
            }
            InitializeAnim();
            TravelToPoint(body->position());
            moved = true;
          }
        }
      }
      // c.
      if (!moved && !halted) Halt();
    }

    // 3.
    if (state.animInit) co_await eng::nextFrame();
    else co_await eng::waitSeconds(0.3);
    chatter(Chatter::Stand);
  }
}

eng::Routine AI::Patrol() {
  for (;;) {
    // 1.
    if (huntPlayer) {
      StartSpawnNPC();
      co_return;
    }
    WaypointGroup* group = waypointGroup.get();
    if (!state.curWayPoint || !group || group->wayPoints.empty()) {
      startRoutine("StandWatch", StandWatch());
      co_return;
    }
    // 2.
    const eng::Vec3 p = state.curWayPoint->position();
    const int n = waypointIndex(state.curWayPoint.get());
    const int count = int(group->wayPoints.size());
    const float d = eng::Vec3::distance(p, object().position());

    // 3. Arrivals. A waypoint no longer on the route is still headed for,
    // but no next one is picked from it.
    if (n >= 0) {
      if (patrolOnce && n == count - 1) {
        if (d < pickNextDestDist) {
          state.speedAmt = 0;
          state.startPosition = p;
          OnPatrolComplete.invoke();
          startRoutine("StandWatch", StandWatch());
          co_return;
        }
      } else if (d < pickNextDestDist) {
        if (count == 1) {
          state.speedAmt = 0;
          state.startPosition = p;
          startRoutine("StandWatch", StandWatch());
          co_return;
        }
        state.curWayPoint = PickNextWaypoint(state.curWayPoint, n);
        if (spawned) walkOnPatrol = true;
      }
    }

    // 4. Preamble steps 2..6; an engagement goes straight to the wait.
    bool engaged = preamble();
    if (engaged) co_await startRoutine("AttackTarget", AttackTarget());

    // 5.
    if (!engaged && state.attackTime < now()) {
      const eng::Vec3 pos = object().position();
      if (orderedMove) {
        if (followPlayer) {
          state.speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
          TravelToPoint(p);
        } else if (eng::Vec3::distance(state.startPosition, pos) > pickNextDestDist) {
          state.speedAmt = runSpeed;
          TravelToPoint(state.startPosition);
        } else {
          Halt();
          startRoutine("StandWatch", StandWatch());
          co_return;
        }
      } else if (followPlayer) {
        eng::SceneObject* body = playerBody();
        const float dp = body ? eng::Vec3::distance(body->position(), pos) : 0.0f;
        if (body && dp > pickNextDestDist) {
          if (dp > 2 * pickNextDestDist) {
            state.speedAmt = runSpeed;
            state.lastRunTime = now();
          } else if (now() > state.lastRunTime + 2) {
            state.speedAmt = walkSpeed;
          }
          TravelToPoint(body->position());
        } else {
          Halt();
        }
      } else {
        state.speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
        TravelToPoint(p);
      }
    }

    // 6.
    co_await eng::waitSeconds(0.3);
    chatter(Chatter::Patrol);
  }
}

void AI::chatter(Chatter kind) {
  const bool stand = kind == Chatter::Stand;
  const bool on = stand ? StandSounds : PatrolSounds;
  float& last = stand ? state.laststandTime : state.lastPatrolTime;
  const float delay = stand ? standDelay : patrolDelay;
  const float chance = stand ? standChance : patrolChance;
  const std::vector<ClipName>& clips = stand ? standSnds : patrolSnds;
  eng::AudioSource* source = (stand ? vocalFxStand : vocalFxPatrol).get();
  eng::AudioSource* other = (stand ? vocalFxPatrol : vocalFxStand).get();
  const float t = now();
  if (!on || !(t > last + delay)) return;
  if (!(random().value() < chance)) return;
  if (!(state.alertTaunt || alertSnds.empty()) || clips.empty() || !source) return;
  source->volume = stand ? standVol : patrolVol;
  source->maxDistance = stand ? standSndsDistance : patrolSndsDistance;
  source->pitch = random().range(0.94f, 1.0f);
  source->spatialBlend = 1;
  const ClipName& line = clips[size_t(random().range(0, int(clips.size())))];
  if (!line.empty()) {
    source->clip = eng::clips::get(line);
    source->Play();
  }
  last = t;
  if (vocalFx) vocalFx->Stop();
  if (other) other->Stop();
}

void AI::setPlayerCollisions(bool collide) {
  eng::CharacterController* capsule = playerCapsule();
  if (!capsule) return;
  eng::PhysicsWorld& world = eng::physics(*this);
  for (auto& c : state.colliders)
    if (eng::Collider* col = c.get()) world.ignoreCollision(col, capsule, !collide);
}

}  // namespace game
