/*
 * Drives a cutscene actor in one of two modes, chosen anew each frame by whether its navigation
 * agent is enabled. With the agent on, update() sets its speed, tests for arrival, pauses or moves
 * on round AgentWaypoints, and reports the gait to the animation. With it off, the same update()
 * slides and turns the actor directly. Scene commands mostly change flags, the agent's state or
 * its destination, and the next update() acts on them. Progress in both modes is kept in work_,
 * which start() resets. OnNpcWaypoint independently measures the distance to an actor and fires an
 * event once.
 */
#include "story/NPCActorCutscene.h"

#include "platform/core/Log.h"
#include "platform/math/Vec3.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "story/WaypointMover.h"

namespace game {

ENG_COMPONENT(NPCActorCutscene) {
  t.field("AgentWaypoints", &NPCActorCutscene::AgentWaypoints, "the agent's loop")
      .field("walkSpeed", &NPCActorCutscene::walkSpeed, "agent speed walking [m/s]").range(0, eng::kMaxSpeed)
      .field("runSpeed", &NPCActorCutscene::runSpeed, "agent speed running [m/s]").range(0, eng::kMaxSpeed)
      .field("StopInWaypoint", &NPCActorCutscene::StopInWaypoint, "pause at each agent waypoint")
      .field("TimeInWaypoint", &NPCActorCutscene::TimeInWaypoint, "that pause [s]").range(0, eng::kMaxDuration)
      .field("isRunning", &NPCActorCutscene::isRunning, "run instead of walk")
      .field("FollowWaypoint", &NPCActorCutscene::FollowWaypoint, "the agent follows AgentWaypoints")
      .field("BlockAnimStates", &NPCActorCutscene::BlockAnimStates, "leave \"AnimState\" alone")
      .field("waypoints", &NPCActorCutscene::waypoints, "direct-mode targets (agent off)")
      .field("speed", &NPCActorCutscene::speed, "direct-mode speed [m/s]; 0 stops").range(0, eng::kMaxSpeed)
      .field("speedToFaceWaypoint", &NPCActorCutscene::speedToFaceWaypoint, "turn rate [1/s]")
      .field("FaceToWaypoint", &NPCActorCutscene::FaceToWaypoint)
      .field("PatrolOnce", &NPCActorCutscene::PatrolOnce, "direct mode stops at the last entry")
      .field("MoveToWaypoint", &NPCActorCutscene::MoveToWaypoint, "off: only turn")
      .field("ObjectToLookAt", &NPCActorCutscene::ObjectToLookAt)
      .field("rotationSpeed", &NPCActorCutscene::rotationSpeed, "look-at turn rate [1/s]")
      .field("IgnoreY", &NPCActorCutscene::IgnoreY)
      .op("CaminharPara", &NPCActorCutscene::CaminharPara)
      .op("CorrerPara", &NPCActorCutscene::CorrerPara)
      .op("PararImediatamente", &NPCActorCutscene::PararImediatamente)
      .op("DisableAi", &NPCActorCutscene::DisableAi)
      .op("EnableAi", &NPCActorCutscene::EnableAi)
      .op("PlayAnimState", &NPCActorCutscene::PlayAnimState)
      .op("SnapTo", &NPCActorCutscene::SnapTo)
      .op("ToggleIsRunning", &NPCActorCutscene::ToggleIsRunning)
      .op("NewTimeInWaypoint", &NPCActorCutscene::NewTimeInWaypoint)
      .op("NewSpeed", &NPCActorCutscene::NewSpeed)
      .op("NewSpeedToFaceWaypoint", &NPCActorCutscene::NewSpeedToFaceWaypoint)
      .op("NewRotationSpeed", &NPCActorCutscene::NewRotationSpeed)
      .op("NewObjectToLookAt", &NPCActorCutscene::NewObjectToLookAt)
      .op("NewObjectToLookAtNull", &NPCActorCutscene::NewObjectToLookAtNull)
      .op("NewtargetWayPoint", &NPCActorCutscene::NewtargetWayPoint)
      .op("PatrolOnceToggle", &NPCActorCutscene::PatrolOnceToggle);
}

ENG_COMPONENT(OnNpcWaypoint) {
  t.field("minDistance", &OnNpcWaypoint::minDistance, "trigger distance [m]").range(0, eng::kMaxWorldSize)
      .field("OnWaypointReached", &OnNpcWaypoint::OnWaypointReached, "fired once, on arrival")
      .field("NPCActorCutscene", &OnNpcWaypoint::NPCActorCutscene, "the actor watched");
}

namespace {
constexpr const char* kAnimState = "AnimState";
// The agent counts as at a loop waypoint this close [m].
constexpr float kAgentArrival = 0.1f;
// Below this speed the actor counts as standing [m/s].
constexpr float kStandingSpeed = 0.1f;
}  // namespace

// Both references are looked up once in start() and are empty before it, so callers have to check
// for null.
eng::NavAgent* NPCActorCutscene::agent() const { return agent_.get(); }
eng::AnimParams* NPCActorCutscene::animator() const { return animator_.get(); }
// This is the mode switch: a missing agent and a disabled one both mean direct mode.
bool NPCActorCutscene::agentOn() const {
  auto* a = agent();
  return a && a->enabled();
}

// ---- commands ----------------------------------------------------------------

void NPCActorCutscene::moveTo(eng::SceneObject* destino, bool run, const char* operation) {
  // Only an agent that is off goes through EnableAi, which also releases "AnimState". If the agent
  // is already on, a BlockAnimStates set in the scene stays in force.
  if (!agentOn()) EnableAi();
  isRunning = run;
  // Leaves the loop for good; otherwise the arrival test in update() would send the actor on to
  // the next loop waypoint once it got here. EnableAi may just have aimed at the loop, and the
  // destination set below replaces that.
  FollowWaypoint = false;
  auto* a = agent();
  if (!a) return;  // EnableAi said so
  a->speed = run ? runSpeed : walkSpeed;
  if (!destino) {
    eng::log::warning("NPCActorCutscene on \"{}\": {} without a destination; the actor stays", object().name(),
                      operation);
    return;
  }
  // Off the mesh the order is dropped, not kept for later.
  if (a->isOnNavMesh()) a->setDestination(destino->position());
}

void NPCActorCutscene::CaminharPara(eng::SceneObject* destino) { moveTo(destino, false, "CaminharPara"); }
void NPCActorCutscene::CorrerPara(eng::SceneObject* destino) { moveTo(destino, true, "CorrerPara"); }

void NPCActorCutscene::PararImediatamente() {
  // Concerns the agent's path only; direct mode is stopped through `speed`.
  if (agentOn() && agent()->isOnNavMesh()) agent()->resetPath();
}

void NPCActorCutscene::DisableAi() {
  // The block outlasts this call until EnableAi clears it, so a pose set by PlayAnimState is not
  // overwritten by the gait.
  BlockAnimStates = true;
  if (auto* a = agent()) a->setEnabled(false);
}

void NPCActorCutscene::EnableAi() {
  auto* a = agent();
  if (!a) {
    eng::log::warning("NPCActorCutscene on \"{}\": no navigation agent to switch on; only direct mode moves it",
                      object().name());
  } else {
    a->setEnabled(true);
  }
  // Cleared even when there is no agent.
  BlockAnimStates = false;
  // Aims again at the current loop index, so the actor resumes the leg it was on rather than
  // starting from the first waypoint.
  if (FollowWaypoint && a && a->isOnNavMesh()) SetDestinationToWaypoint();
}

void NPCActorCutscene::PlayAnimState(int animState) {
  // The agent goes off before the state is written, which also hands the actor to direct mode: it
  // slides along `waypoints` if those are set up.
  DisableAi();
  if (auto* anim = animator()) anim->SetInteger(kAnimState, animState);
}

void NPCActorCutscene::SnapTo(eng::SceneObject* point) {
  if (!point) return;
  // The agent is switched off for the jump so that it does not walk back
  // from where it stood; switched on again it lands on the mesh at the mark.
  bool wasOn = agentOn();
  // Uses setEnabled rather than DisableAi and EnableAi, so BlockAnimStates keeps its value and the
  // loop is not aimed again.
  if (wasOn) agent()->setEnabled(false);
  object().setPosition(point->position());
  object().setRotation(point->rotation());
  if (wasOn) agent()->setEnabled(true);
}

void NPCActorCutscene::NewtargetWayPoint(eng::SceneObject* waypoint) {
  // Works on the direct-mode list; AgentWaypoints is not affected.
  redirectCurrentLeg(waypoints, work_.currentWaypointIndex, waypoint);
}

// ---- agent loop -----------------------------------------------------------------

void NPCActorCutscene::StartWaiting() {
  work_.isWaiting = true;
  // The pause length is read here, so NewTimeInWaypoint during a pause counts from the next one.
  work_.waitTimer = TimeInWaypoint;
}

void NPCActorCutscene::ProcessWaiting(float dt) {
  // Counting starts the frame after arrival. With a 2 s pause and 0.5 s frames the timer reads
  // 1.5, 1, 0.5, 0, and the fourth frame moves the actor on.
  work_.waitTimer -= dt;
  if (work_.waitTimer > 0) return;
  work_.isWaiting = false;
  GoToNextWaypoint();
}

void NPCActorCutscene::GoToNextWaypoint() {
  if (AgentWaypoints.empty()) return;
  // Wraps round: with 3 waypoints, index 2 gives (2 + 1) % 3 = 0. The empty check above also
  // guards this division.
  work_.currentAgentWaypointIndex = (work_.currentAgentWaypointIndex + 1) % int(AgentWaypoints.size());
  SetDestinationToWaypoint();
}

void NPCActorCutscene::SetDestinationToWaypoint() {
  auto* a = agent();
  // agentOn() comes first because it also proves `a` is not null.
  if (!agentOn() || !a->isOnNavMesh() || AgentWaypoints.empty()) return;
  int i = work_.currentAgentWaypointIndex;
  // The list can be shorter than when the index was set; the loop then starts over at 0.
  if (i < 0 || i >= int(AgentWaypoints.size())) i = work_.currentAgentWaypointIndex = 0;
  if (auto* wp = AgentWaypoints[size_t(i)].get()) {
    a->setDestination(wp->position());
  } else {
    // The actor still stands at the waypoint before, so the next frame's
    // arrival test moves it on past this one.
    eng::log::warning("NPCActorCutscene on \"{}\": agent waypoint {} is not set; passed over", object().name(), i);
  }
}

void NPCActorCutscene::updateAgentSpeed() {
  // Runs each frame, so ToggleIsRunning shows at the next update and a speed written to the agent
  // elsewhere does not last.
  if (agentOn()) agent()->speed = isRunning ? runSpeed : walkSpeed;
}

// ---- frame ------------------------------------------------------------------------

void NPCActorCutscene::start() {
  agent_ = object().getComponent<eng::NavAgent>();
  animator_ = object().getComponent<eng::AnimParams>();
  // Has to come before SetDestinationToWaypoint below, which reads the loop index from it.
  work_ = Work{};
  if (FollowWaypoint && AgentWaypoints.empty()) {
    eng::log::error(
        "Por favor, atribua pelo menos um Waypoint no Inspetor para usar o FollowWaypoint! (NPCActorCutscene on "
        "\"{}\")",
        object().name());
    // Switching the flag off keeps update() from running the arrival and pause steps on an empty
    // loop.
    FollowWaypoint = false;
  }
  updateAgentSpeed();
  if (FollowWaypoint) SetDestinationToWaypoint();
}

void NPCActorCutscene::update() {
  const float dt = time().deltaTime();
  updateAgentSpeed();
  eng::NavAgent* a = agentOn() ? agent() : nullptr;

  // While a path is pending the remaining distance is not consulted, so a fresh destination is not
  // taken for an arrival.
  if (FollowWaypoint && a && a->isOnNavMesh() && !a->pathPending() && a->remainingDistance() <= kAgentArrival) {
    if (!StopInWaypoint) GoToNextWaypoint();
    else if (work_.isWaiting) ProcessWaiting(dt);
    else StartWaiting();
  }

  if (a && !BlockAnimStates)
    if (auto* anim = animator()) {
      float v = a->velocity().magnitude();
      // The standing test covers both alternatives before the gait is chosen: at 0.05 m/s or
      // during a pause the state is 0, at 1.8 m/s it is 2 with isRunning set and 1 without. The
      // flag picks the gait, not the speed.
      anim->SetInteger(kAnimState, v < kStandingSpeed || work_.isWaiting ? 0 : isRunning ? 2 : 1);
    }

  if (a) return;  // agent mode: the agent moves and turns the actor

  // The route index and the last-waypoint flag live in work_, so direct mode picks up where it
  // left off after a spell with the agent on.
  travelStep(object(),
             {waypoints, work_.currentWaypointIndex, speed, speedToFaceWaypoint, FaceToWaypoint, MoveToWaypoint,
              PatrolOnce, work_.leftLastWaypoint},
             dt, *this);
  // Comes after the travel step, so it turns the actor from wherever that step left it.
  if (auto* target = ObjectToLookAt.get()) lookAtStep(object(), *target, rotationSpeed, IgnoreY, dt);
}

// ---- OnNpcWaypoint ---------------------------------------------------------------------

void OnNpcWaypoint::update() {
  auto* actor = NPCActorCutscene.get();
  if (!actor) {
    if (!missingReported_)
      eng::log::warning("OnNpcWaypoint on \"{}\": no actor to watch; the mark never fires", object().name());
    // Reported once per component; it is not cleared when an actor is set later.
    missingReported_ = true;
    return;
  }
  // Measured before the early return, so distance() stays current after the mark has fired. A
  // distance equal to minDistance counts as arrival.
  distance_ = eng::Vec3::distance(object().position(), actor->object().position());
  if (distance_ > minDistance || invoked_) return;
  invoked_ = true;  // before the event, which may move the actor back here
  OnWaypointReached.invoke();
}

}  // namespace game
