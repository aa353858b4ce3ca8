#pragma once
// The data of an NPC's `AI`, in groups by concern. `AI` inherits every group,
// so behaviour code and the other NPC components name a field plainly
// (`ai.runSpeed`), while this file keeps the groups apart and says what each
// field is, its unit and its range. The groups hold designer settings that
// scenes and prefabs set (a few are also changed by commands at run time, as
// noted); the working storage the behaviour writes is AIState, one member of
// `AI` (`ai.state.target`), never registered and reset at activation.
//
// Groups, in the order the inspector lists them:
//   AIWiring           references found at activation
//   AIMotion           spawn chance, speeds, model yaw, faction
//   AIOrders           patrol, following and ordered moves
//   AIVoice            voice lines, chatter, taunts, footsteps and the sources
//   AIRanges           attack and perception ranges
//   AILinks            navigation-link traversal and swimming
//   AIAttackAnims      attack and hit animation choice
//   AIRestore          values restored after hits, jumps and links
//   AIGeneratedRoute   the random patrol route
//   AIControl          stop/resume state and the scene events
//   AIEngagement       retreat, hybrid attack and strafing
//   AILegacyFields     declared for old scenes; nothing reads them
//   AIState            the working state (a member, not a base)
#include <cstdint>
#include <vector>

#include <string>
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneEvent.h"
#include "platform/scene/SceneObject.h"

namespace eng {
class Collider;
class AudioSource;
class NavAgent;
class AnimParams;
}  // namespace eng

namespace game {

class AI;
class NPCAttack;
class NPCSpawner;
class NPCRegistry;
class WaypointGroup;
class CharacterDamage;

using ObjectRef = eng::Ref<eng::SceneObject>;  // an object is its own transform
// A sound by its clip asset name ("" for none), as scenes and the audio model name it.
using ClipName = std::string;

// Navigation area bits of the agent's area mask, one per area of the
// project's area list ("Walkable" = 0 ... "WaterGetOut" = 9).
struct AIAreaBits {
  static constexpr int WALK = 1;
  static constexpr int NOTWALK = 2;
  static constexpr int JUMP = 4;
  static constexpr int JUMP_HUMAN = 8;
  static constexpr int CLIMB = 16;
  static constexpr int CLIMB_HUMAN = 32;
  static constexpr int CLIMB_NATIVE = 64;
  static constexpr int AIR = 128;
  static constexpr int WATER = 256;
  static constexpr int WATER_GETOUT = 512;
};

// A ray hit kept beyond the frame of its query: the collider is a handle.
struct AIRayHit {
  eng::Vec3 point;
  eng::Vec3 normal;
  int faceIndex = -1;
  float distance = 0;  // from the ray's origin [m]
  float textureU = 0, textureV = 0;
  eng::Ref<eng::Collider> collider;
};

struct AIWiring {
  bool spawned = false;  // set by the spawner that made this NPC; a placed NPC spawns itself
  eng::Ref<NPCSpawner> NPCSpawnerComponent;          // the spawner that made this NPC
  ObjectRef objectWithAnims;  // model child with the state machine; empty: the NPC itself
};

struct AIMotion {
  float randomSpawnChance = 1;  // chance to survive the first frame [0..1]
  float runSpeed = 6;   // current running speed [m/s, >= 0]; changed by links, hits, commands
  float walkSpeed = 1;  // current walking speed [m/s, >= 0]
  float idleYaw = 0;    // model yaw while standing [deg]
  float movingYaw = 0;  // model yaw while stepping [deg]
  int factionNum = 1;   // 1 the player's side, 2 and 3 hostile, other: hostile to nobody
  bool ignoreFriendlyFire = false;  // the player's hits do not provoke this NPC
};

struct AIOrders {
  bool huntPlayer = false;    // hunt the player everywhere
  bool patrolOnce = false;    // stop for good at the last waypoint
  bool walkOnPatrol = true;   // walk, not run, between waypoints
  eng::Ref<WaypointGroup> waypointGroup;  // the route (ordered waypoints)
  int firstWaypoint = 1;      // first waypoint to approach [1-based]
  bool standWatch = false;    // guard even when a route is set
  bool followPlayer = false;  // follow the player
  bool followOnUse = false;   // the player can command this NPC
  bool leadPlayer = false;    // left out when the player orders followers to a point
  bool orderedMove = false;   // an ordered (run) move to startPosition is in force
  float pickNextDestDist = 2.5f;  // arrival radius for waypoints, home and following [m, > 0]
};

struct AIVoice {
  float vocalVol = 0.7f;  // volume of the voice sources [0..1]
  ClipName stayFx1, stayFx2;      // said when told to stay
  ClipName followFx1, followFx2;  // said when told to follow
  ClipName moveToFx1, moveToFx2;  // said by the first follower ordered to a point
  ClipName jokeFx, jokeFx2;       // joke lines
  int jokeActivate = 33;   // rapid uses before the joke [count, >= 0]
  std::vector<ClipName> tauntSnds;  // taunts while attacking
  bool cancelAttackTaunt = false;  // silence the voices when an attack fires
  float tauntDelay = 2;     // minimum gap between taunts [s]
  float tauntChance = 0.5f; // per attack tick [0..1]
  float tauntVol = 0.7f;    // [0..1]
  float tauntSndsDistance = 40;  // audible distance [m]
  bool PatrolSounds = true;  // patrol chatter on
  std::vector<ClipName> patrolSnds;
  float patrolDelay = 2;     // [s]
  float patrolChance = 0.5f; // [0..1]
  float patrolVol = 0.7f;    // [0..1]
  float patrolSndsDistance = 40;  // [m]
  bool StandSounds = true;   // guard chatter on
  std::vector<ClipName> standSnds;
  float standDelay = 2;      // [s]
  float standChance = 0.5f;  // [0..1]
  float standVol = 0.7f;     // [0..1]
  float standSndsDistance = 40;  // [m]
  std::vector<ClipName> alertSnds;  // said once when an engagement starts
  float alertVol = 0.7f;     // [0..1]
  // The five sources, created once on the first activation and reused.
  eng::Ref<eng::AudioSource> vocalFx;        // general voice
  eng::Ref<eng::AudioSource> vocalFxHit;     // hit cries
  eng::Ref<eng::AudioSource> vocalFxStand;   // guard chatter
  eng::Ref<eng::AudioSource> vocalFxPatrol;  // patrol chatter
  eng::Ref<eng::AudioSource> footstepsFx;    // footsteps
  std::vector<ClipName> footSteps;
  float footStepVol = 0.5f;  // [0..1]
  float walkStepTime = 1;    // step interval walking [s, > 0]
  float runStepTime = 1;     // step interval running [s, > 0]
};

struct AIRanges {
  float shootRange = 15;        // attack distance [m]
  float NewSRange = 3;          // attack distance against a target 2 m or more above or below [m]
  float rangedShootRange = 10;  // attack distance of a hybrid NPC's ranged mode [m]
  float attackRange = 30;       // detection range [m, > 0]
  float listenRange = 30;       // hearing range [m, >= 0]
  float shotDuration = 0;       // lower bound of the pause after an attack [s]
  float sneakRangeMod = 0.4f;   // detection factor for a crouched player [0..1]
  float delayShootTime = 0.35f; // wind-up before the emitter fires [s]
  float eyeHeight = 0.4f;       // eye above the NPC's origin [m]
  bool drawDebugGizmos = false; // publish the debug shapes
  float viewDotLimit = -0.45f;  // cosine limit of the field of view [-1..1]
};

struct AILinks {
  bool EnableCollisionWithPlayer = false;  // NPC and player collide physically
  bool WalkOnNavLink = true;        // handle "Walkable" links
  bool ClimbOnNavLink = false;      // handle "Climb" links (ladders)
  bool ClimbHumanOnNavLink = false; // handle "ClimbHuman" links
  bool JumpHumanOnNavLink = false;  // handle "JumpHuman" links
  bool JumpOnNavLink = false;       // handle "Jump" links
  ClipName JumpSound;           // played at a jump
  bool IdleAnimBeforeJump = true;   // idle pose while waiting to jump
  bool ClimbNativeOnNavLink = false;  // handle "ClimbNative" links
  bool FlyOnNavLink = false;        // handle "Air" links
  bool RangedAttackNewShootAngle = false;  // 90 deg attack tolerance instead of 3
  bool SwimOnNavLink = false;       // handle "Water" and "WaterGetOut" links
  bool SwimOnlyOnNavLink = false;   // lives on water areas only
  std::string AnimControllerBackup; // the normal controller
  std::string AnimControllerNew;    // alternative controller (ChangeAnimController)
  std::string AnimControllerSwim;   // swimming controller
  float WalkClimbFlySwimAgentSpeedOnLink = 1;  // agent speed on walk/climb/fly/swim links [m/s]
  float JumpAgentSpeedOnLink = 3.5f;  // speed during a jump [m/s]
  float JumpTimeOnLink = 1;           // jump duration [s]; 1 or 1.5 by link length
  float WalkSwimSpeed = 1;            // walking speed in water [m/s]
  float RunSwimSpeed = 2;             // running speed in water [m/s]
};

struct AIAttackAnims {
  bool HaveMultipleAttack = false;       // several attack animations
  bool BlendTreeMultipleAttack = false;  // chosen by the float "Attacks"
  int AttacksCount = 0;                  // blend-tree attacks [count, >= 2 when used]
  std::vector<int> Attackstates;         // one entry per attack state (the count is used)
  ClipName HitSound;                 // hit cry
  bool HaveMultipleHitReaction = false;
  bool BlendTreeMultipleHitReaction = false;  // chosen by the float "Hits"
  std::vector<int> HitStates;            // one entry per hit state (the count is used)
  std::vector<float> HitWaitTimes;       // duration of each hit reaction [s]
};

struct AIRestore {
  float waitTime = 1;  // length of a hit reaction [s]; multiple reactions set it from HitWaitTimes
};

struct AIGeneratedRoute {
  bool RandomPatrol = false;       // generate a random route around the spawn point
  int numberOfChildren = 5;        // generated waypoints [count, >= 0]
  float radius = 5;                // radius of the generated route [m, > 0]
  eng::Ref<WaypointGroup> OtherWaypointGroup;  // the route ChangeWayPoint switches to
};

struct AIControl {
  eng::SceneEvent OnAttack;          // a move is ordered to the player's exact position
  eng::SceneEvent OnStopAttack;      // any other move
  eng::SceneEvent OnPatrolComplete;  // a patrolOnce route ended
};

struct AIEngagement {
  uint32_t AiSearchMask = 0xFFD02C01u;  // layers 0, 10, 11, 13, 20 and 22..31

  bool HaveEscapeBehavior = false;   // retreat when surrounded
  float surroundedCheckRadius = 2;   // [m]
  int surroundedThreshold = 3;       // hostile colliders that count as surrounded
  float retreatCooldown = 5;         // [s]
  bool NeutralBehavior = false;      // perceives nothing and is never a target
  bool HybridAttack = false;         // switch between a melee and a ranged emitter
  float hybridSwitchChance = 0.35f;  // [0..1]
  float hybridSwitchDelay = 2;       // [s]
  eng::Ref<NPCAttack> meleeAttackComponent, rangedAttackComponent;
  bool canStrafe = false;            // strafe around the target
  float strafeMinDistance = 5;       // [m]
  float strafeMaxDistance = 12;      // [m]
  float strafeSpeed = 3;             // [m/s]
  float strafeChangeTime = 2;        // time between strafe decisions [s]
  float strafeChance = 0.5f;         // [0..1]
};

// The working state of an NPC: written by its behaviour, never by scene
// files (it is not registered), and reset when the NPC is activated, so a
// reused or re-enabled NPC starts as a fresh one.
struct AIState {
  // -- AIWiring
  ObjectRef playerObj;        // the player's root object (from the registry)
  ObjectRef playerTransform;  // the player's transform
  ObjectRef NPCMgrObj;        // the object named "NPC Manager"
  eng::Ref<NPCAttack> NPCAttackComponent;            // the emitter attacks fire
  eng::Ref<CharacterDamage> CharacterDamageComponent;
  eng::Ref<NPCRegistry> NPCRegistryComponent;
  eng::Ref<AI> TargetAIComponent;  // the targeted NPC's AI; none when the target is the player
  eng::Ref<eng::NavAgent> agent;
  std::vector<eng::Ref<eng::Collider>> colliders;  // every collider of the NPC's hierarchy
  bool collisionState = false;  // NPC/player collisions have been set up
  eng::Ref<eng::AnimParams> AnimStateMachine;  // the one on objectWithAnims
  // -- AIMotion
  float speedAmt = 1;   // speed asked for the current move [m/s]
  float lastRunTime = 0;  // when following last switched to running [s]
  float yawAmt = 0;     // current model yaw [deg]
  bool playerAttacked = false;      // the player has hurt this NPC
  float attackedTime = -16;  // time of the last damage [s]; -16 is long ago
  ObjectRef myTransform;     // own transform
  eng::Vec3 upVec = eng::Vec3::up();  // eye offset direction
  // -- AIOrders
  ObjectRef curWayPoint;      // the waypoint being approached
  bool animInit = false;         // the loop's next wait is one frame
  bool animInitialized = false;  // animInit was granted once
  float commandedTime = 0;    // last follow/stay toggle [s]
  float talkedTime = 0;       // last use counted toward the joke [s]
  bool countBackwards = false;  // route direction
  eng::Vec3 startPosition;    // home or ordered position
  float spawnTime = 0;        // end of the spawn routine [s]; perception starts 1 s later
  // -- AIVoice
  float jokePlaying = 0;   // start of the last joke [s]
  int jokeCount = 0;       // rapid uses counted
  float lastTauntTime = 0;  // [s]
  float lastPatrolTime = 0;  // [s]
  float laststandTime = 0;   // [s]
  bool alertTaunt = false;   // the alert was said in this engagement
  float stepInterval = 0;    // current interval [s]; -1 not stepping
  // -- AIRanges
  bool ForceAttackChase = false;  // never stop to attack in place (links)
  bool CanAttack = true;        // attacks allowed (off during hits and jumps)
  float attackRangeAmt = 30;    // effective detection range [m]
  float shootAngle = 3;         // facing tolerance for attacks [deg]
  // -- AILinks
  // link traversal in progress, one flag per kind
  bool ClimbNativeExit = false, BlockJumpNavLink = false, ClimbExit = false, ClimbHumanExit = false,
       JumpExit = false, JumpShortExit = false, WalkLinkExit = false, FlyLinkExit = false, SwimLinkExit = false;
  // -- AIAttackAnims
  int HitIndex = -1;                     // last chosen hit reaction
  // -- AIRestore
  float newRun = 0;   // running speed to restore [m/s]; copied from runSpeed at spawn
  float newWalk = 0;  // walking speed to restore [m/s]
  float NewSRangeBackup = 0, shootRangebackup = 0, rangedShootRangebackup = 0;  // [m]
  bool HitVoid = true;    // hit reactions allowed
  bool IsOnHit = false;   // a hit reaction runs; the emitter holds fire
  float DelayForJump = 0.5f;  // wait before a "Jump" link jump [s]
  bool ToggleAnimControllerNew = true;  // which controller ChangeAnimController sets next
  bool BlockWalkAnim = false;  // no walk animation during a jump
  // -- AIGeneratedRoute
  ObjectRef NewWayPointGroup, ChildNewWayPointGroup;
  bool BlockRandomPatrol = false;  // the route was generated
  ObjectRef waypointTemplate;      // cloned for each generated waypoint
  // -- AIControl
  bool stopped = false;      // StopAI / StopResumeAI
  bool PlayerTarget = true;  // OnAttack / OnStopAttack alternation
  // -- AIEngagement
  float lastRetreatTime = 0;         // [s]
  bool isRetreating = false;
  float nextHybridSwitchTime = 0;    // [s]
  bool usingRangedMode = false;
  bool RangedAttackActive = false;   // ranged emitter in use
  float nextStrafeTime = 0;          // [s]
  int strafeDir = 1;                 // +1 or -1
  bool isStrafing = false;
  // -- target tracking and the sight test's results
  ObjectRef target;             // the player, its lean object, or another NPC
  bool targetVisible = false;   // result of the last sight test
  eng::Vec3 targetPos;          // target's eye point at the last sight test
  float attackTime = -16;       // end of the current attack's busy time [s]
  bool attackFinished = true;   // no attack routine in progress
  bool turning = false;         // a RotateTowards turn runs
  bool cancelRotate = false;    // stop the running turn at its next step
  float targetDistance = 0;     // eye to target at the last sight test [m]
  eng::Vec3 targetDirection;    // unit direction eye -> target
  std::vector<AIRayHit> hits;   // the last sight ray's hits, nearest first
  bool sightBlocked = false;    // the last sight test was blocked or out of range
  bool playerIsBehind = false;  // the last sight test found the player out of view
  float targetEyeHeight = 0;    // eye height of the target [m]
  bool pursueTarget = false;    // the target is the player's lean object
  eng::Vec3 lastVisibleTargetPosition;  // aim point of the emitter
  float timeout = 0;            // searching continues until then [s]
  bool heardPlayer = false;     // the player's shots were heard
  bool heardTarget = false;     // an attacking NPC target was heard
  bool damaged = false;         // retaliation in force
  uint32_t searchMask = 0;      // layers the sight rays test (from AiSearchMask)
  AIRayHit attackHit;           // the sight ray's hit on the target, last success
};

struct AILegacyFields {
  ObjectRef weaponObj;
  float animSpeed = 0;
  bool recycleNpcObjOnDeath = false;
  float walkAnimSpeed = 1;
  float runAnimSpeed = 1;
  bool playerFollow = false;
  float stepTime = 0;
  float shootAnimSpeed = 1;
  float randShotDelay = 0.75f;
  float lastVisibleTime = 0;
  float targetRadius = 0;
  bool followed = false;
  bool damagedState = false;
  float lastDamageTime = 0;
};

}  // namespace game
