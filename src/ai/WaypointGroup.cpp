/*
 * Builds the patrol route from the object's children, at the start or on request; each rebuild
 * replaces the whole list and leaves out children already destroyed.
 */
#include "ai/WaypointGroup.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(WaypointGroup) {
  t.field("wayPoints", &WaypointGroup::wayPoints, "rebuilt from the children on the first frame")
      .op("RebuildWaypoints", &WaypointGroup::RebuildWaypoints);
}

void WaypointGroup::RebuildWaypoints() {
  wayPoints.clear();
  for (auto* c : object().children())
    if (!c->destroyed()) wayPoints.emplace_back(c);
}

void WaypointGroup::start() { RebuildWaypoints(); }

}  // namespace game
