#pragma once
// The cutscene actor with one waypoint loop that either the navigation agent
// walks (pausing at every waypoint) or the animation's root motion walks
// while the agent only plans (MoveToWaypoint off). Its look-at works in every
// mode. "AnimState" follows the configured gait while it follows the loop,
// which is what root motion needs: the animation itself makes the speed.
// In that mode the actor's Animator carries it by the walk cycle's travel
// (an actor without one stands still).
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AnimParams;
class NavAgent;
}  // namespace eng

namespace game {

class NPCCutsceneActorPro : public eng::SceneComponent {
 public:
  // ---- settings (scene) -----------------------------------------------
  std::vector<eng::Ref<eng::SceneObject>> waypoints;  // the loop
  float walkSpeed = 2;             // [m/s]
  float runSpeed = 5;              // [m/s]
  float speedToFaceWaypoint = 2;   // turn rate towards the waypoint [1/s]
  float waitTime = 2;              // pause at each waypoint, agent moving [s]
  bool isRunning = false;
  bool FollowWaypoint = false;     // follow the loop
  bool BlockAnimStates = false;    // leave "AnimState" alone
  bool MoveToWaypoint = true;      // true: the agent moves the actor; false: root motion does
  bool PatrolOnce = false;         // root-motion mode stops at the last waypoint
  eng::Ref<eng::SceneObject> ObjectToLookAt;
  float rotationSpeed = 5;         // look-at turn rate [1/s]
  bool IgnoreY = true;             // facing and look-at ignore height difference

  // ---- scene operations ------------------------------------------------------
  void CaminharPara(eng::SceneObject* destino);
  void CorrerPara(eng::SceneObject* destino);
  void BlockAnis();    // agent off (path dropped) and "AnimState" frozen
  void UnBlockAnis();  // agent on, "AnimState" followed again
  void PlayAnimState(int animState);
  void ConfigurarModoMovimentoRaiz(bool usarMovimentoRaiz);
  void NewObjectToLookAt(eng::SceneObject* novoAlvo) { ObjectToLookAt = novoAlvo; }
  void NewObjectToLookAtNull() { ObjectToLookAt = nullptr; }

  // ---- read-outs ---------------------------------------------------------------
  bool isWaiting() const { return work_.isWaiting; }
  int currentWaypointIndex() const { return work_.currentWaypointIndex; }
  bool agentOn() const;

  void start() override;
  void update() override;

 private:
  // Working state: reset on the first frame, never in scene files.
  struct Work {
    int currentWaypointIndex = 0;
    float waitTimer = 0;
    bool isWaiting = false;
  };
  eng::NavAgent* agent() const { return agent_.get(); }
  eng::AnimParams* animator() const { return animator_.get(); }
  void moveTo(eng::SceneObject* destino, bool run, const char* operation);
  void updateSettings();
  void StartWaiting();
  void ProcessWaiting(float dt);
  void GoToNextWaypoint();
  void SetDestinationToWaypoint();

  eng::Ref<eng::NavAgent> agent_;
  eng::Ref<eng::AnimParams> animator_;
  Work work_;
};

}  // namespace game
