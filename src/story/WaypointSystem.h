#pragma once
// Moves any object (a prop, a lift, a character without a navigation agent)
// from waypoint to waypoint at a constant speed, looping or stopping at the
// last one, and keeps it turned towards a target when one is set. Cutscene
// entries steer it through its operations.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class WaypointSystem : public eng::SceneComponent {
 public:
  // ---- settings (scene) -----------------------------------------------
  std::vector<eng::Ref<eng::SceneObject>> waypoints;  // the route
  float speed = 2;                   // travel [m/s]; 0 stops travel
  float speedToFaceWaypoint = 0.2f;  // turn rate towards the waypoint ahead [1/s]
  bool FaceToWaypoint = true;
  bool PatrolOnce = false;           // stop for good at the last waypoint
  bool MoveToWaypoint = true;        // off: only turn and advance the index
  eng::Ref<eng::SceneObject> ObjectToLookAt;
  float rotationSpeed = 5;           // look-at turn rate [1/s]
  bool IgnoreY = true;               // the look-at ignores height difference

  // ---- scene operations -------------------------------------------------
  void NewSpeed(float NewSpeedOnWaypoint) { speed = NewSpeedOnWaypoint; }
  void NewSpeedToFaceWaypoint(float NewSpeedToFaceWaypoint) { speedToFaceWaypoint = NewSpeedToFaceWaypoint; }
  void NewRotationSpeed(float NewRotationSpeed) { rotationSpeed = NewRotationSpeed; }
  void NewObjectToLookAt(eng::SceneObject* NewtargetObject) { ObjectToLookAt = NewtargetObject; }
  void NewObjectToLookAtNull() { ObjectToLookAt = nullptr; }
  void NewtargetWayPoint(eng::SceneObject* NewtargetWayPoint);
  void PatrolOnceToggle() { PatrolOnce = !PatrolOnce; }

  int currentWaypointIndex() const { return currentWaypointIndex_; }

  void update() override;

 private:
  int currentWaypointIndex_ = 0;
  bool leftLastWaypoint_ = false;
};

}  // namespace game
