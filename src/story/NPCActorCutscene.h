#pragma once
// Cutscene actors: characters driven by scene commands instead of the NPC
// behaviour loop, beside a navigation agent and animation parameters on the
// same object. They tell their gait to the state machine through the int
// "AnimState" (0 standing, 1 walking, 2 running; other values only through
// PlayAnimState).
//
//   NPCActorCutscene   agent mode: the agent walks a loop of AgentWaypoints
//                      (optionally pausing at each) or to one point; direct
//                      mode, whenever the agent is off: the waypoint mover
//                      slides the actor along `waypoints` and the look-at
//                      turns it towards ObjectToLookAt
//   OnNpcWaypoint      on a mark: fires once when a given actor arrives
//
// NPCCutsceneActorPro (its own header) is the variant whose animation may
// move the actor while the agent only plans.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class AnimParams;
class NavAgent;
}  // namespace eng

namespace game {

class NPCActorCutscene : public eng::SceneComponent {
 public:
  // ---- settings (scene): agent mode ---------------------------------------
  std::vector<eng::Ref<eng::SceneObject>> AgentWaypoints;  // the agent's loop
  float walkSpeed = 2;         // agent speed walking [m/s]
  float runSpeed = 5;          // agent speed running [m/s]
  bool StopInWaypoint = false;  // pause at each agent waypoint
  float TimeInWaypoint = 2;    // that pause [s]
  bool isRunning = false;      // run instead of walk
  bool FollowWaypoint = false;  // the agent follows AgentWaypoints
  bool BlockAnimStates = false;  // leave "AnimState" alone

  // ---- settings (scene): direct mode (agent off) --------------------------
  std::vector<eng::Ref<eng::SceneObject>> waypoints;  // slid to in a straight line
  float speed = 2;                   // [m/s]; 0 stops direct mode
  float speedToFaceWaypoint = 0.2f;  // turn rate towards the target [1/s]
  bool FaceToWaypoint = true;
  bool PatrolOnce = false;     // stop for good at the last entry
  bool MoveToWaypoint = true;  // off: only turn and advance
  eng::Ref<eng::SceneObject> ObjectToLookAt;
  float rotationSpeed = 5;     // look-at turn rate [1/s]
  bool IgnoreY = true;         // the look-at ignores height difference

  // ---- scene operations ------------------------------------------------------
  void CaminharPara(eng::SceneObject* destino);  // walk there (agent on)
  void CorrerPara(eng::SceneObject* destino);    // run there (agent on)
  void PararImediatamente();                     // drop the agent's path
  void DisableAi();  // agent off: direct mode takes over, "AnimState" frozen
  void EnableAi();   // agent on; back to the agent loop when following it
  void PlayAnimState(int animState);  // agent off and hold this state
  void SnapTo(eng::SceneObject* point);  // put the actor on the mark
  void ToggleIsRunning() { isRunning = !isRunning; }
  void NewTimeInWaypoint(int time) { TimeInWaypoint = float(time); }
  void NewSpeed(float NewSpeedOnWaypoint) { speed = NewSpeedOnWaypoint; }
  void NewSpeedToFaceWaypoint(float NewSpeedToFaceWaypoint) { speedToFaceWaypoint = NewSpeedToFaceWaypoint; }
  void NewRotationSpeed(float NewRotationSpeed) { rotationSpeed = NewRotationSpeed; }
  void NewObjectToLookAt(eng::SceneObject* NewtargetObject) { ObjectToLookAt = NewtargetObject; }
  void NewObjectToLookAtNull() { ObjectToLookAt = nullptr; }
  void NewtargetWayPoint(eng::SceneObject* NewtargetWayPoint);
  void PatrolOnceToggle() { PatrolOnce = !PatrolOnce; }

  // ---- read-outs ---------------------------------------------------------------
  bool isWaiting() const { return work_.isWaiting; }
  int currentAgentWaypointIndex() const { return work_.currentAgentWaypointIndex; }
  int currentWaypointIndex() const { return work_.currentWaypointIndex; }
  bool agentOn() const;

  void start() override;
  void update() override;

 private:
  // Working state: reset on the first frame, never in scene files.
  struct Work {
    int currentAgentWaypointIndex = 0;
    float waitTimer = 0;
    bool isWaiting = false;
    int currentWaypointIndex = 0;
    bool leftLastWaypoint = false;  // see WaypointRoute
  };
  eng::NavAgent* agent() const;
  eng::AnimParams* animator() const;
  void moveTo(eng::SceneObject* destino, bool run, const char* operation);
  void updateAgentSpeed();
  void StartWaiting();
  void ProcessWaiting(float dt);
  void GoToNextWaypoint();
  void SetDestinationToWaypoint();

  eng::Ref<eng::NavAgent> agent_;
  eng::Ref<eng::AnimParams> animator_;
  Work work_;
};

class OnNpcWaypoint : public eng::SceneComponent {
 public:
  float minDistance = 0.1f;            // trigger distance [m]
  eng::SceneEvent OnWaypointReached;   // fired once, on arrival
  eng::Ref<game::NPCActorCutscene> NPCActorCutscene;  // the actor watched

  float distance() const { return distance_; }
  bool invoked() const { return invoked_; }
  void update() override;

 private:
  float distance_ = 0;
  bool invoked_ = false;
  bool missingReported_ = false;
};

}  // namespace game
