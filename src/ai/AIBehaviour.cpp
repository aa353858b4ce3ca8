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
#include "player/NPCRegistry.h"
#include "player/WaypointGroup.h"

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
  agent = object().getComponent<eng::NavAgent>();
  if (eng::NavAgent* a = agent.get()) {
    a->setEnabled(false);
    a->setEnabled(true);
    a->speed = runSpeed;
    a->acceleration = 60;
    if (a->isActiveAndEnabled()) {
      a->autoTraverseOffMeshLink = false;
      a->areaMask = uint32_t(BuildAreaMask());
      if (RangedAttackNewShootAngle) shootAngle = 90;
    }
  }
  // 4. What hits, links and stops restore.
  newRun = runSpeed;
  newWalk = walkSpeed;
  NewSRangeBackup = NewSRange;
  shootRangebackup = shootRange;
  rangedShootRangebackup = rangedShootRange;

  // 5. A random route around the spawn point.
  if (RandomPatrol && !BlockRandomPatrol) {
    NewWayPointGroup = runtime().createObject(object().name() + " Route");
    ChildNewWayPointGroup = runtime().createObject(object().name() + " Route Point");
    waypointTemplate = ChildNewWayPointGroup;
    BlockRandomPatrol = true;
    startRoutine("GenerateWaypoints", GenerateWaypoints(0.5f));
  }
  // 6.
  if (EnableCollisionWithPlayer) {
    setPlayerCollisions(true);
    collisionState = true;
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
  spawnTime = now();
  startSideRoutines();

  // 9. Hunters go straight for the player.
  if (huntPlayer && playerBody()) {
    factionNum = 3;
    targetPlayerBody();
    attackRange = 2048;
    eng::SceneObject* body = playerBody();
    lastVisibleTargetPosition = body->position() + body->up() * targetEyeHeight;
    startRoutine("AttackTarget", AttackTarget());
    setPlayerCollisions(false);
    collisionState = true;
    speedAmt = runSpeed;
    TravelToPoint(body->position());
    co_return;
  }
  // 10.
  chooseLoop();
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
  attackRangeAmt = t < attackedTime + 6 ? attackRange * 6 : attackRange;
  // 3.
  if (playerObj && playerObj->activeInHierarchy() && !collisionState && playerCapsule()) {
    setPlayerCollisions(false);
    collisionState = true;
  }
  // 4, 5.
  CanSeeTarget();
  if ((target && targetVisible) || heardPlayer || heardTarget) return true;
  // 6. The result is acted on at the next tick.
  if (NPCRegistry* reg = NPCRegistryComponent.get())
    reg->FindClosestTarget(&object(), this, object().position(), attackRangeAmt, factionNum);
  return false;
}

void AI::Halt() {
  speedAmt = 0;
  stopAgent(true);
  SetSpeed(0);
  if (attackFinished && attackTime < now()) animInt("AnimState", 0);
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
    if (attackTime < now()) {
      const eng::Vec3 pos = object().position();
      bool moved = false;
      bool halted = false;
      if (!followPlayer || orderedMove) {
        // a. Home, or the ordered position (run there).
        if (eng::Vec3::distance(startPosition, pos) > pickNextDestDist) {
          speedAmt = orderedMove ? runSpeed : walkSpeed;
          InitializeAnim();
          TravelToPoint(startPosition);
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
              speedAmt = runSpeed;
              lastRunTime = now();
            } else if (now() > lastRunTime + 2) {
              speedAmt = walkSpeed;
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
    if (animInit) co_await eng::nextFrame();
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
    if (!curWayPoint || !group || group->wayPoints.empty()) {
      startRoutine("StandWatch", StandWatch());
      co_return;
    }
    // 2.
    const eng::Vec3 p = curWayPoint->position();
    const int n = waypointIndex(curWayPoint.get());
    const int count = int(group->wayPoints.size());
    const float d = eng::Vec3::distance(p, object().position());

    // 3. Arrivals. A waypoint no longer on the route is still headed for,
    // but no next one is picked from it.
    if (n >= 0) {
      if (patrolOnce && n == count - 1) {
        if (d < pickNextDestDist) {
          speedAmt = 0;
          startPosition = p;
          OnPatrolComplete.invoke();
          startRoutine("StandWatch", StandWatch());
          co_return;
        }
      } else if (d < pickNextDestDist) {
        if (count == 1) {
          speedAmt = 0;
          startPosition = p;
          startRoutine("StandWatch", StandWatch());
          co_return;
        }
        curWayPoint = PickNextWaypoint(curWayPoint, n);
        if (spawned) walkOnPatrol = true;
      }
    }

    // 4. Preamble steps 2..6; an engagement goes straight to the wait.
    bool engaged = preamble();
    if (engaged) co_await startRoutine("AttackTarget", AttackTarget());

    // 5.
    if (!engaged && attackTime < now()) {
      const eng::Vec3 pos = object().position();
      if (orderedMove) {
        if (followPlayer) {
          speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
          TravelToPoint(p);
        } else if (eng::Vec3::distance(startPosition, pos) > pickNextDestDist) {
          speedAmt = runSpeed;
          TravelToPoint(startPosition);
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
            speedAmt = runSpeed;
            lastRunTime = now();
          } else if (now() > lastRunTime + 2) {
            speedAmt = walkSpeed;
          }
          TravelToPoint(body->position());
        } else {
          Halt();
        }
      } else {
        speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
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
  float& last = stand ? laststandTime : lastPatrolTime;
  const float delay = stand ? standDelay : patrolDelay;
  const float chance = stand ? standChance : patrolChance;
  const std::vector<ClipName>& clips = stand ? standSnds : patrolSnds;
  eng::AudioSource* source = (stand ? vocalFxStand : vocalFxPatrol).get();
  eng::AudioSource* other = (stand ? vocalFxPatrol : vocalFxStand).get();
  const float t = now();
  if (!on || !(t > last + delay)) return;
  if (!(random().value() < chance)) return;
  if (!(alertTaunt || alertSnds.empty()) || clips.empty() || !source) return;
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
  for (auto& c : colliders)
    if (eng::Collider* col = c.get()) world.ignoreCollision(col, capsule, !collide);
}

}  // namespace game
