// Waypoint routes: walking a route back and forth, the random route made
// around the spawn point, switching routes from the scene, and the agent's
// area mask built from the link flags.
#include "ai/AI.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/Runtime.h"
#include "ai/WaypointGroup.h"

namespace game {

ObjectRef AI::PickNextWaypoint(ObjectRef /*currentWaypoint*/, int n) {
  WaypointGroup* group = waypointGroup.get();
  if (!group || group->wayPoints.empty()) return {};
  const int c = int(group->wayPoints.size());
  int next;
  if (state.countBackwards) {
    if (n > 0) {
      next = n - 1;
    } else {
      next = 1;
      state.countBackwards = false;
    }
  } else if (n < c - 1) {
    next = n + 1;
  } else {
    next = n - 1;
    state.countBackwards = true;
  }
  // A one-waypoint route has no other entry: stay on the only one.
  if (next < 0 || next >= c) next = (n >= 0 && n < c) ? n : 0;
  return group->wayPoints[size_t(next)];
}

eng::Routine AI::GenerateWaypoints(float waitTime) {
  co_await eng::waitSeconds(waitTime);
  eng::SceneObject* groupObj = state.NewWayPointGroup.get();
  if (!groupObj) co_return;
  auto* group = groupObj->addComponent<WaypointGroup>();
  waypointGroup = group;
  eng::NavMeshWorld& nav = navWorld();
  for (int i = 0; i < numberOfChildren; ++i) {
    const eng::Vec2 c = random().insideUnitCircle();
    const eng::Vec3 candidate = object().position() + eng::Vec3(c.x, 0, c.y) * radius;
    eng::NavHit hit;
    if (!nav.samplePosition(candidate, radius, eng::kAllNavAreas, hit)) continue;
    eng::SceneObject* tmpl = state.waypointTemplate.get();
    if (!tmpl) break;
    runtime().instantiate(tmpl, hit.position, eng::Quat::identity(), groupObj);
    startRoutine("CheckNewWaypoint", CheckNewWaypoint(0.5f));
    // Takes effect at the end of the frame, after every copy is made.
    if (eng::SceneObject* child = state.ChildNewWayPointGroup.get()) runtime().destroy(child);
  }
}

eng::Routine AI::CheckNewWaypoint(float seconds) {
  co_await eng::waitSeconds(seconds);
  if (huntPlayer) co_return;
  StopAllBehaviour();
  startRoutine("HitNo", HitNo(0));
  startRoutine("EndJumping", EndJumping(0));
  chooseLoop();
}

void AI::ChangeWayPoint() {
  waypointGroup = OtherWaypointGroup;
  startRoutine("CheckNewWaypoint", CheckNewWaypoint(1));
}

void AI::ChangeWayPointParameter(WaypointGroup* group) {
  waypointGroup = group;
  startRoutine("CheckNewWaypoint", CheckNewWaypoint(1));
}

void AI::RemoveWayPoint() {
  waypointGroup.reset();
  startRoutine("CheckNewWaypoint", CheckNewWaypoint(1));
}

int AI::BuildAreaMask() const {
  int mask = ~0;
  if (!JumpOnNavLink) mask &= ~JUMP;
  if (!JumpHumanOnNavLink) mask &= ~JUMP_HUMAN;
  if (!ClimbOnNavLink) mask &= ~CLIMB;
  if (!ClimbHumanOnNavLink) mask &= ~CLIMB_HUMAN;
  if (!ClimbNativeOnNavLink) mask &= ~CLIMB_NATIVE;
  if (!FlyOnNavLink) mask &= ~AIR;
  if (SwimOnlyOnNavLink) return WATER;
  if (!SwimOnNavLink) mask &= ~WATER;
  return mask;
}

// The loop an NPC settles into after spawning or a route change: patrol from
// waypoint `firstWaypoint` when there is such a waypoint, else guard home.
void AI::chooseLoop() {
  WaypointGroup* group = waypointGroup.get();
  eng::SceneObject* first = nullptr;
  if (!standWatch && group && firstWaypoint >= 1 && firstWaypoint <= int(group->wayPoints.size()))
    first = group->wayPoints[size_t(firstWaypoint - 1)].get();
  if (first) {
    state.curWayPoint = first;
    state.speedAmt = runSpeed;
    state.startPosition = first->position();
    TravelToPoint(first->position());
    startRoutine("Patrol", Patrol());
  } else {
    TravelToPoint(state.startPosition);
    startRoutine("StandWatch", StandWatch());
  }
}

int AI::waypointIndex(const eng::SceneObject* waypoint) const {
  WaypointGroup* group = waypointGroup.get();
  if (!group || !waypoint) return -1;
  for (size_t i = 0; i < group->wayPoints.size(); ++i)
    if (group->wayPoints[i].get() == waypoint) return int(i);
  return -1;
}

}  // namespace game
