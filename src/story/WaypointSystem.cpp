/*
 * Binds a component's scene settings to the shared waypoint mover. Each update() first takes one
 * travel step, then turns the object towards its look-at target if one is set. The operations only
 * change fields, so their effect shows at the next update().
 */
#include "story/WaypointSystem.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/WorldLimits.h"
#include "story/WaypointMover.h"

namespace game {

ENG_COMPONENT(WaypointSystem) {
  t.field("waypoints", &WaypointSystem::waypoints, "the route")
      .field("speed", &WaypointSystem::speed, "travel [m/s]; 0 stops").range(0, eng::kMaxSpeed)
      .field("speedToFaceWaypoint", &WaypointSystem::speedToFaceWaypoint, "turn rate [1/s]")
      .field("FaceToWaypoint", &WaypointSystem::FaceToWaypoint)
      .field("PatrolOnce", &WaypointSystem::PatrolOnce, "stop at the last waypoint")
      .field("MoveToWaypoint", &WaypointSystem::MoveToWaypoint, "off: only turn")
      .field("ObjectToLookAt", &WaypointSystem::ObjectToLookAt)
      .field("rotationSpeed", &WaypointSystem::rotationSpeed, "look-at turn rate [1/s]")
      .field("IgnoreY", &WaypointSystem::IgnoreY)
      .op("NewSpeed", &WaypointSystem::NewSpeed)
      .op("NewSpeedToFaceWaypoint", &WaypointSystem::NewSpeedToFaceWaypoint)
      .op("NewRotationSpeed", &WaypointSystem::NewRotationSpeed)
      .op("NewObjectToLookAt", &WaypointSystem::NewObjectToLookAt)
      .op("NewObjectToLookAtNull", &WaypointSystem::NewObjectToLookAtNull)
      .op("NewtargetWayPoint", &WaypointSystem::NewtargetWayPoint)
      .op("PatrolOnceToggle", &WaypointSystem::PatrolOnceToggle);
}

// Overwrites the entry in the list itself, so a looping route keeps the new waypoint on later
// rounds.
void WaypointSystem::NewtargetWayPoint(eng::SceneObject* waypoint) {
  redirectCurrentLeg(waypoints, currentWaypointIndex_, waypoint);
}

void WaypointSystem::update() {
  float dt = time().deltaTime();
  // The braces fill WaypointRoute by position, so their order must match its fields. The index,
  // speed and leftLastWaypoint_ are bound by reference: a patrol-once stop sets this component's
  // speed to 0, and a nonzero NewSpeed starts travel again.
  travelStep(object(),
             {waypoints, currentWaypointIndex_, speed, speedToFaceWaypoint, FaceToWaypoint, MoveToWaypoint, PatrolOnce,
              leftLastWaypoint_},
             dt, *this);
  // Runs even when speed is 0, and from the position the travel step has just reached.
  if (auto* target = ObjectToLookAt.get()) lookAtStep(object(), *target, rotationSpeed, IgnoreY, dt);
}

}  // namespace game
