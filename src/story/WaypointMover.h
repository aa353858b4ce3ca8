#pragma once
// The straight-line waypoint mover shared by WaypointSystem, the direct mode
// of NPCActorCutscene and CamSystem: each frame it turns the object towards
// the waypoint ahead, moves it there at a constant speed (the step is not
// clamped, so it may overshoot and come back), advances to the next
// waypoint on arrival (within 0.1 m at the start of a frame), and can stop
// for good at the last waypoint. A separate look-at keeps the object turned
// towards a target.
//
// The fields stay on the components (scene files name them there); the
// mover takes them by reference for one step.
#include <string_view>
#include <vector>

#include "platform/scene/Handle.h"

namespace eng {
class SceneObject;
class SceneComponent;
}  // namespace eng

namespace game {

struct WaypointRoute {
  std::vector<eng::Ref<eng::SceneObject>>& waypoints;
  int& currentWaypointIndex;
  float& speed;                 // [m/s]; 0 stops travel; a patrol-once stop writes 0
  float speedToFaceWaypoint;    // [1/s]
  bool faceToWaypoint;
  bool moveToWaypoint;
  bool patrolOnce;
  // Set once the object has been 0.1 m or more from the last waypoint since
  // the last patrol-once stop. Without it a restarted mover, still standing
  // at the last waypoint, would stop again in its first frame.
  bool& leftLastWaypoint;
};

// Arrival and patrol-once distance [m].
constexpr float kWaypointArrival = 0.1f;

// One frame of travel along `route`, `dt` seconds of scaled time. A missing
// waypoint entry ahead is reported (naming `owner`) and passed over; a
// missing last entry only disables the patrol-once stop.
void travelStep(eng::SceneObject& self, WaypointRoute route, float dt, const eng::SceneComponent& owner);

// Turns `self` towards `target` by Slerp with factor rate × dt; the height
// difference is ignored when `ignoreY`. A target straight above, below or
// at the object gives no direction to face: the turn is skipped.
void lookAtStep(eng::SceneObject& self, const eng::SceneObject& target, float rotationSpeed, bool ignoreY, float dt);

// Replaces the route's current entry (redirects the current leg); nothing
// when the route is empty.
void redirectCurrentLeg(std::vector<eng::Ref<eng::SceneObject>>& waypoints, int currentIndex,
                        eng::SceneObject* waypoint);

}  // namespace game
