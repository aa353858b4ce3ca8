/*
 * Holds the steps that turn and move an object along a route or towards a target. They keep no
 * state of their own: travelStep() writes the index, the speed and the patrol-once flag back
 * through the references in the route, so the caller must hand in the same variables each frame.
 */
#include "story/WaypointMover.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quat.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneObject.h"

namespace game {

using eng::Quat;
using eng::Vec3;

void travelStep(eng::SceneObject& self, WaypointRoute r, float dt, const eng::SceneComponent& owner) {
  auto& wps = r.waypoints;
  // Speed 0 halts the whole step, turning and index included, which is how a patrol-once stop
  // holds.
  if (wps.empty() || r.speed == 0) return;
  int count = int(wps.size());
  if (r.currentWaypointIndex < 0 || r.currentWaypointIndex >= count) r.currentWaypointIndex = 0;
  eng::SceneObject* target = wps[size_t(r.currentWaypointIndex)].get();
  if (!target) {
    eng::log::warning("{} on '{}': waypoint {} is not set; going on to the next", owner.typeName(),
                      self.name(), r.currentWaypointIndex);
    r.currentWaypointIndex = (r.currentWaypointIndex + 1) % count;
    return;
  }
  Vec3 d = target->position() - self.position();
  float dist = d.magnitude();
  if (r.faceToWaypoint && d.sqrMagnitude() >= 1e-10f)
    self.setRotation(Quat::lerp(self.rotation(), Quat::lookRotation(d), dt * r.speedToFaceWaypoint));
  if (r.moveToWaypoint) {
    // Below this length the direction is taken as zero, which avoids dividing by zero when
    // standing on the waypoint.
    Vec3 unit = dist > 1e-5f ? d / dist : Vec3::zero();
    // At speed 2 and dt 0.02 the step is 0.04 m, whatever distance is left.
    self.setPosition(self.position() + unit * r.speed * dt);
  }
  // Uses the distance from before the move, while the last-waypoint test below measures again
  // after it.
  if (dist < kWaypointArrival) r.currentWaypointIndex = (r.currentWaypointIndex + 1) % count;

  eng::SceneObject* last = wps.back().get();
  if (!last) return;
  float toLast = Vec3::distance(self.position(), last->position());
  if (toLast >= kWaypointArrival) r.leftLastWaypoint = true;
  else if (r.patrolOnce && r.leftLastWaypoint) {
    r.speed = 0;
    r.leftLastWaypoint = false;
  }
}

void lookAtStep(eng::SceneObject& self, const eng::SceneObject& target, float rotationSpeed, bool ignoreY, float dt) {
  Vec3 t = target.position() - self.position();
  if (ignoreY) t.y = 0;
  // Also guards lookRotation() against a zero direction once the height is flattened.
  if (t.sqrMagnitude() < 1e-10f) return;
  self.setRotation(Quat::slerp(self.rotation(), Quat::lookRotation(t), rotationSpeed * dt));
}

void redirectCurrentLeg(std::vector<eng::Ref<eng::SceneObject>>& waypoints, int currentIndex,
                        eng::SceneObject* waypoint) {
  if (waypoints.empty()) return;
  // Falls back to the first entry, as travelStep() does, so both mean the same leg.
  if (currentIndex < 0 || currentIndex >= int(waypoints.size())) currentIndex = 0;
  waypoints[size_t(currentIndex)] = waypoint;
}

}  // namespace game
