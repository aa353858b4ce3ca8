#pragma once
// An NPC's brain: one component on the NPC's root, beside its navigation
// agent, its CharacterDamage and its attack emitters. Its data lives in the
// groups of AISettings.h (inherited, so every field keeps its plain name);
// its behaviour is split by concern:
//   AI.cpp             registration, activation, first frame, removal
//   AIBehaviour.cpp    the spawn routine, StandWatch and Patrol, chatter
//   AICommands.cpp     the commands scenes, events and the player send
//   AIPerception.cpp   sight, line of sight, hearing, the chase step
//   AILocomotion.cpp   moves, link traversal, gait, footsteps, turning
//   AIRoutes.cpp       waypoint routes, generated routes, the area mask
//   AIAttack.cpp       the attack loop, single attacks and hit reactions
//   AIDebug.cpp        the debug shapes
// Everything runs in routines of this component on the main thread; the
// loops tick every 0.3 s.
#include <string>
#include <vector>

#include "ai/AISettings.h"
#include "ai/PlayerView.h"
#include "platform/math/Color4.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class CharacterController;
class NavMeshWorld;
}  // namespace eng

namespace game {

// One shape of the NPC's debug picture, in world space.
struct AIDebugShape {
  enum class Kind { Sphere, Line };
  Kind kind = Kind::Sphere;
  eng::Vec3 a, b;  // a sphere's centre in a; a line from a to b
  float radius = 0;
  eng::Color4 color;
};

class AI : public eng::SceneComponent,
           public AIAreaBits,
           public AIWiring,
           public AIMotion,
           public AIOrders,
           public AIVoice,
           public AIRanges,
           public AILinks,
           public AIAttackAnims,
           public AIRestore,
           public AIGeneratedRoute,
           public AIControl,
           public AIEngagement,
           public AILegacyFields {
 public:
  AIState state;  // working state; reset at activation, never in scene files

  // ---- lifecycle (AI.cpp) -----------------------------------------------------
  void onEnable() override;   // activation
  void start() override;      // registration and the random spawn chance
  void onDestroy() override;  // unregistration

  // ---- behaviour loops (AIBehaviour.cpp) -------------------------------------
  eng::Routine SpawnNPC();
  eng::Routine StandWatch();
  eng::Routine Patrol();
  eng::Routine Hunt();  // a hunter's engagements, one after another
  // Stops any spawn routine and starts a fresh one: the one way to (re)spawn,
  // so an NPC never runs two set-ups.
  void StartSpawnNPC();
  // How many times the spawn routine was started (one per spawn, normally).
  int spawnStarts() const { return spawnRuns_; }
  // Stand still: no speed, agent stopped, idle once no attack is busy.
  void Halt();

  // ---- commands (AICommands.cpp) ------------------------------------------------
  void CommandNPC();
  void GoToPosition(eng::Vec3 position, bool runToPos);
  void ChangeFaction(int factionChange);
  void StopResumeAI();
  void StopAI();
  void ResumeAIManual();
  void ResumeAISelect(float NewRunSpeed);
  void AISelectRunSpeed(float NewRunSpeed);
  void AISelectWalkSpeed(float NewWalkSpeed);
  void ChangeAttackRange(float NewRange);
  void NeutralBeahavior();
  void FollowPlayer();
  void WalkPatrol();
  void StandSoundsToggle();
  void PatrolSoundsToggle();
  void ChangePickNextDestDist(float NewPickNextDestDist);
  void ChangeAnimController();
  void InitializeAnim();
  // Says a line (a clip name) on the general voice source.
  void Say(const std::string& clip, float pitch, bool spatial);

  // ---- perception (AIPerception.cpp) ---------------------------------------------
  void CanSeeTarget();
  // True when nothing but this NPC stands between its eye and the target's
  // eye point; an unobstructed ray that never meets the target is false.
  bool HasLineOfSightTo(eng::SceneObject* targetTransform, float targetEyeHeight);
  void SearchTarget(eng::Vec3 position = {});

  // ---- locomotion (AILocomotion.cpp) -----------------------------------------------
  void TravelToPoint(eng::Vec3 position);
  void SetSpeed(float speed);
  eng::Routine Jumping(float waitTime);
  eng::Routine EndJumping(float waitTime);
  eng::Routine PlayFootSteps();
  eng::Routine UpdateModelYaw();
  eng::Routine RotateTowards(eng::Vec3 position, float rotationSpeed, float turnTimer, bool attacking);
  bool HandleStrafe(float distance);

  // ---- routes (AIRoutes.cpp) -----------------------------------------------------------
  ObjectRef PickNextWaypoint(ObjectRef currentWaypoint, int curWaypointNumber);
  eng::Routine GenerateWaypoints(float waitTime);
  eng::Routine CheckNewWaypoint(float seconds);
  void ChangeWayPoint();
  void ChangeWayPointParameter(WaypointGroup* OtherWaypointGroup);
  void RemoveWayPoint();
  int BuildAreaMask() const;

  // ---- attack and reactions (AIAttack.cpp) ------------------------------------------------
  eng::Routine AttackTarget();
  eng::Routine Shoot();
  void HitReaction();
  eng::Routine HitNo(float waitTime);
  eng::Routine ShootRangeRecover(float waitTime);
  void CheckSurroundedAndRetreat();
  eng::Routine RetreatBehavior();

  // ---- debug picture (AIDebug.cpp) -----------------------------------------------------------
  // What the overlay draws while drawDebugGizmos is set (empty otherwise).
  std::vector<AIDebugShape> debugShapes();

  // ---- for the other NPC components --------------------------------------------------------
  // Ends every routine of this NPC and clears what a cut-short routine would
  // leave set (an attack in progress, a turn, a retreat), so that the loops
  // started next are not frozen by it.
  void StopAllBehaviour();
  // The NPC's eye: position + upVec x eyeHeight.
  eng::Vec3 eyePosition() const;
  // The target is the player's body or its lean object.
  bool targetIsPlayer() const;
  float playerCapsuleHeight() const;
  // Attacks that reached the moment their emitter fires (tests, the HUD).
  int attacksFired() const { return attacksFired_; }

 private:
  float now() const;
  void resetState();
  // What the player publishes of himself (empty without a player), and
  // readings of it; each answers "none" without a player.
  PlayerView playerView() const;
  eng::SceneObject* playerBody() const;
  eng::SceneObject* leanObject() const;
  float leanAmount() const;
  eng::CharacterController* playerCapsule() const;
  float playerDropTime() const;
  bool isPlayerBody(const eng::SceneObject* o) const;
  bool isLeanObject(const eng::SceneObject* o) const;
  // Where the emitter aims at the target: the player by the centre of his
  // capsule (it sinks as he crouches), an NPC by its eye height.
  eng::Vec3 targetAimPoint();
  // Target changes that keep TargetAIComponent consistent with the target.
  void targetPlayerBody();
  void targetLeanObject();
  void dropTarget();
  // Agent and animation access, each safe without the component.
  eng::NavAgent* liveAgent() const;
  bool agentOnLink() const;
  void setAgentSpeed(float speed);
  void setAutoTraverse(bool on);
  void stopAgent(bool stopped);
  eng::NavMeshWorld& navWorld() const;
  eng::AnimParams* anim() const;
  void animInt(const char* name, int value);
  void animBool(const char* name, bool value);
  void animFloat(const char* name, float value);
  void animTrigger(const char* name);
  bool controllerIs(const std::string& name) const;
  void setController(const std::string& name);
  // Loop preamble steps 2..6: true when a target is engaged (the loop then
  // waits for AttackTarget), false after the registry search.
  bool preamble();
  enum class Chatter { Stand, Patrol };
  void chatter(Chatter kind);
  // One of a pair of lines, on vocalFx (spatial), when a joke is not playing.
  bool sayOneOf(const ClipName& first, const ClipName& second);
  bool jokeIsPlaying() const;
  void chooseLoop();
  int waypointIndex(const eng::SceneObject* waypoint) const;
  void createAudioSources();
  void linkRegistry();
  void setPlayerCollisions(bool collide);
  void startSideRoutines();

  int attacksFired_ = 0;       // attacks that reached the moment the emitter fires
  int spawnRuns_ = 0;          // SpawnNPC starts; an older run gives way to a newer
  float appliedYaw_ = 0;       // model yaw last written by UpdateModelYaw [deg]
  ObjectRef yawModel_;         // the model it was written to
  bool emitterWarned_ = false;  // the missing emitter was said once
  bool audioCreated_ = false;
};

}  // namespace game
