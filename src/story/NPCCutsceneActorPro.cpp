/*
 * Drives a cutscene character along a waypoint loop, walked by the navigation agent or by root
 * motion, or to a single destination given by a command. Each update() pushes the settings to the
 * agent, turns the actor, tests for arrival, applies the look-at and finally writes the gait to
 * the animator. The loop's index and pause live in work_, which start() resets. start() also looks
 * up the agent and the animator, so a command called before it finds neither.
 */
#include "story/NPCCutsceneActorPro.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/math/Quat.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "story/WaypointMover.h"

namespace game {

using eng::Quat;
using eng::Vec3;

ENG_COMPONENT(NPCCutsceneActorPro) {
  t.field("waypoints", &NPCCutsceneActorPro::waypoints, "the loop")
      .field("walkSpeed", &NPCCutsceneActorPro::walkSpeed, "[m/s]").range(0, eng::kMaxSpeed)
      .field("runSpeed", &NPCCutsceneActorPro::runSpeed, "[m/s]").range(0, eng::kMaxSpeed)
      .field("speedToFaceWaypoint", &NPCCutsceneActorPro::speedToFaceWaypoint, "turn rate [1/s]")
      .field("waitTime", &NPCCutsceneActorPro::waitTime, "pause at each waypoint [s]").range(0, eng::kMaxDuration)
      .field("isRunning", &NPCCutsceneActorPro::isRunning)
      .field("FollowWaypoint", &NPCCutsceneActorPro::FollowWaypoint, "follow the loop")
      .field("BlockAnimStates", &NPCCutsceneActorPro::BlockAnimStates, "leave \"AnimState\" alone")
      .field("MoveToWaypoint", &NPCCutsceneActorPro::MoveToWaypoint, "off: root motion moves the actor")
      .field("PatrolOnce", &NPCCutsceneActorPro::PatrolOnce, "root-motion mode stops at the last waypoint")
      .field("ObjectToLookAt", &NPCCutsceneActorPro::ObjectToLookAt)
      .field("rotationSpeed", &NPCCutsceneActorPro::rotationSpeed, "look-at turn rate [1/s]")
      .field("IgnoreY", &NPCCutsceneActorPro::IgnoreY)
      .op("CaminharPara", &NPCCutsceneActorPro::CaminharPara)
      .op("CorrerPara", &NPCCutsceneActorPro::CorrerPara)
      .op("BlockAnis", &NPCCutsceneActorPro::BlockAnis)
      .op("UnBlockAnis", &NPCCutsceneActorPro::UnBlockAnis)
      .op("PlayAnimState", &NPCCutsceneActorPro::PlayAnimState)
      .op("ConfigurarModoMovimentoRaiz", &NPCCutsceneActorPro::ConfigurarModoMovimentoRaiz)
      .op("NewObjectToLookAt", &NPCCutsceneActorPro::NewObjectToLookAt)
      .op("NewObjectToLookAtNull", &NPCCutsceneActorPro::NewObjectToLookAtNull);
}

namespace {
// update() writes 0 for standing, 1 for walking and 2 for running; PlayAnimState may write other
// values for single animations.
constexpr const char* kAnimState = "AnimState";
// Root-motion mode counts a waypoint as reached this close [m].
constexpr float kRootMotionArrival = 0.3f;
constexpr float kStandingSpeed = 0.1f;  // [m/s]
}  // namespace

// False for a missing agent as well as a disabled one, so a caller that has seen true may use
// agent() without a null test.
bool NPCCutsceneActorPro::agentOn() const {
  auto* a = agent();
  return a && a->enabled();
}

// ---- commands ----------------------------------------------------------------

void NPCCutsceneActorPro::moveTo(eng::SceneObject* destino, bool run, const char* operation) {
  // Switching the agent on also lifts the animation block, so a command given after PlayAnimState
  // gets its walk or run shown.
  if (!agentOn()) UnBlockAnis();
  isRunning = run;
  // The loop has to end here, or its next arrival would replace the commanded destination with a
  // waypoint.
  FollowWaypoint = false;
  auto* a = agent();
  if (!a) return;  // UnBlockAnis said so
  if (!destino) {
    eng::log::warning("NPCCutsceneActorPro on \"{}\": {} without a destination; the actor stays", object().name(),
                      operation);
    return;
  }
  if (a->isOnNavMesh()) a->setDestination(destino->position());
}

void NPCCutsceneActorPro::CaminharPara(eng::SceneObject* destino) { moveTo(destino, false, "CaminharPara"); }
void NPCCutsceneActorPro::CorrerPara(eng::SceneObject* destino) { moveTo(destino, true, "CorrerPara"); }

// Freezes the animator value and stops steering. The path is dropped while the agent is still
// enabled, and only on the mesh; UnBlockAnis sets no new destination itself.
void NPCCutsceneActorPro::BlockAnis() {
  BlockAnimStates = true;
  if (auto* a = agent(); a && a->enabled()) {
    if (a->isOnNavMesh()) a->resetPath();
    a->setEnabled(false);
  }
}

void NPCCutsceneActorPro::UnBlockAnis() {
  if (auto* a = agent()) {
    a->setEnabled(true);
  } else {
    eng::log::warning("NPCCutsceneActorPro on \"{}\": no navigation agent to switch on", object().name());
  }
  BlockAnimStates = false;
}

// The block comes first: without it, the next update() would overwrite the value with its own 0, 1
// or 2. It lasts until UnBlockAnis, which moveTo also calls when it finds the agent off.
void NPCCutsceneActorPro::PlayAnimState(int animState) {
  BlockAnis();
  if (auto* anim = animator()) anim->SetInteger(kAnimState, animState);
}

// Keeps the two flags opposite, so that either the agent or the animation carries the actor, not
// both. The agent learns of the change at the next updateSettings().
void NPCCutsceneActorPro::ConfigurarModoMovimentoRaiz(bool usarMovimentoRaiz) {
  MoveToWaypoint = !usarMovimentoRaiz;
  if (auto* anim = animator()) anim->applyRootMotion = usarMovimentoRaiz;
}

// ---- loop -------------------------------------------------------------------------

void NPCCutsceneActorPro::StartWaiting() {
  work_.isWaiting = true;
  work_.waitTimer = waitTime;
}

// Runs once per frame while the agent stands at its waypoint. With waitTime 2 and frames of 0.5 s
// the timer goes 1.5, 1, 0.5, 0, and the fourth call moves on.
void NPCCutsceneActorPro::ProcessWaiting(float dt) {
  work_.waitTimer -= dt;
  if (work_.waitTimer > 0) return;
  work_.isWaiting = false;
  GoToNextWaypoint();
}

void NPCCutsceneActorPro::GoToNextWaypoint() {
  // Besides having nowhere to go, an empty list would make the modulo below divide by zero.
  if (waypoints.empty()) return;
  // Wraps round: with three waypoints, index 2 is followed by 0. A single waypoint is followed by
  // itself.
  work_.currentWaypointIndex = (work_.currentWaypointIndex + 1) % int(waypoints.size());
  SetDestinationToWaypoint();
}

// Leaves the agent's destination as it was when the agent is off, off the mesh, or the entry is
// unset; update() passes over an unset entry. The index is not checked here, so it must already be
// in range.
void NPCCutsceneActorPro::SetDestinationToWaypoint() {
  auto* a = agent();
  if (!agentOn() || !a->isOnNavMesh() || waypoints.empty()) return;
  if (auto* wp = waypoints[size_t(work_.currentWaypointIndex)].get()) a->setDestination(wp->position());
}

// Called every frame, so a change to the speeds, isRunning or MoveToWaypoint takes effect at the
// next update(). A disabled agent is left alone and catches up once it is on again.
void NPCCutsceneActorPro::updateSettings() {
  auto* a = agent();
  if (!agentOn()) return;
  a->speed = isRunning ? runSpeed : walkSpeed;
  a->updatePosition = MoveToWaypoint;
}

// ---- frame ------------------------------------------------------------------------

void NPCCutsceneActorPro::start() {
  agent_ = object().getComponent<eng::NavAgent>();
  animator_ = object().getComponent<eng::AnimParams>();
  work_ = Work{};
  if (FollowWaypoint && waypoints.empty()) {
    eng::log::error("Por favor, atribua pelo menos um Waypoint para iniciar! (NPCCutsceneActorPro on \"{}\")",
                    object().name());
    // With the flag left on, the gait in update() would come from the configured speed, and the
    // actor would walk on the spot.
    FollowWaypoint = false;
  }
  updateSettings();
  if (FollowWaypoint) SetDestinationToWaypoint();
}

void NPCCutsceneActorPro::update() {
  const float dt = time().deltaTime();
  updateSettings();
  // Null also when the agent is disabled, so the tests below need only this pointer. Turning and
  // root-motion arrival work without it.
  eng::NavAgent* a = agentOn() ? agent() : nullptr;

  if (FollowWaypoint && !waypoints.empty()) {
    // A reference to the working index: GoToNextWaypoint() changes it too. The range test covers a
    // list that has been shortened since the last frame.
    int& i = work_.currentWaypointIndex;
    if (i < 0 || i >= int(waypoints.size())) i = 0;
    eng::SceneObject* wp = waypoints[size_t(i)].get();
    if (!wp) {
      eng::log::warning("NPCCutsceneActorPro on \"{}\": waypoint {} is not set; going on to the next",
                        object().name(), i);
      GoToNextWaypoint();
    } else {
      Vec3 d = wp->position() - object().position();
      // Flattened before the length test: a waypoint straight above has no
      // direction to face, and the turn is skipped rather than made towards
      // a zero vector.
      if (IgnoreY) d.y = 0;
      // Covers a fraction of the remaining turn each frame: at rate 2 and dt 0.02 that is 4
      // percent, so the turn slows as it nears the waypoint.
      if (d.sqrMagnitude() >= 1e-10f)
        object().setRotation(Quat::lerp(object().rotation(), Quat::lookRotation(d), dt * speedToFaceWaypoint));
      if (MoveToWaypoint) {
        // The remaining distance means nothing while a path is still being computed, so a pending
        // path does not count as arrival.
        if (a && a->isOnNavMesh() && !a->pathPending() && a->remainingDistance() <= a->stoppingDistance) {
          if (work_.isWaiting) ProcessWaiting(dt);
          else StartWaiting();
        }
      } else if (d.magnitude() < kRootMotionArrival) {
        // Only root-motion mode heeds PatrolOnce, and it goes on without a pause. The distance
        // tested is the flattened one when IgnoreY is set.
        if (PatrolOnce && i == int(waypoints.size()) - 1) {
          FollowWaypoint = false;
          if (auto* anim = animator()) anim->SetInteger(kAnimState, 0);
          // The agent would go on steering for the waypoint it is not quite
          // at, and the gait below would follow that steering: the actor
          // would walk on the spot. The stop drops the path too.
          if (a && a->isOnNavMesh()) a->resetPath();
        } else {
          GoToNextWaypoint();
        }
      }
    }
  }

  // Comes after the waypoint turn and starts from its result, so with both active the look-at has
  // the final say in the frame.
  if (auto* target = ObjectToLookAt.get()) lookAtStep(object(), *target, rotationSpeed, IgnoreY, dt);

  auto* anim = animator();
  if (!anim || BlockAnimStates) return;
  float x = 0;
  if (FollowWaypoint) {
    // The loop uses the configured speed, not the measured one, because in root-motion mode the
    // animation must play before the actor moves at all.
    x = isRunning ? runSpeed : walkSpeed;
  } else if (!a) {
    anim->SetInteger(kAnimState, 0);
    return;
  } else {
    x = a->velocity().magnitude();
  }
  // A pause or a speed below 0.1 gives 0. At walkSpeed 2 the result is 1, or 2 when isRunning is
  // set.
  anim->SetInteger(kAnimState, work_.isWaiting || x < kStandingSpeed ? 0 : isRunning ? 2 : 1);
}

}  // namespace game
