/*
 * Registers the link's fields for reflection and reports each enable or disable to the navmesh
 * world, which is handed the component itself and the new state.
 */
#include "platform/navigation/NavLink.h"

#include "platform/navigation/NavMeshWorld.h"
#include "platform/navigation/NavAreas.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/WorldLimits.h"

namespace eng {

ENG_COMPONENT(NavLink) {
  t.field("start", &NavLink::start, "first end, local [m]").range(-kMaxWorldExtent, kMaxWorldExtent)
      .field("end", &NavLink::end, "second end, local [m]").range(-kMaxWorldExtent, kMaxWorldExtent)
      .field("bidirectional", &NavLink::bidirectional, "crossed both ways")
      .field("area", &NavLink::area, "area of the link, by name").oneOf(navAreaNames())
      .field("width", &NavLink::width, "across the link [m, 0..1000]").range(0, 1000);
}

void NavLink::onEnable() {
  // The module is looked up at each call, and without a navmesh world there is nothing to open, so
  // the call does nothing.
  if (NavMeshWorld* w = runtime().findModule<NavMeshWorld>()) w->setLinkEnabled(this, true);
}

void NavLink::onDisable() {
  if (NavMeshWorld* w = runtime().findModule<NavMeshWorld>()) w->setLinkEnabled(this, false);
}

}  // namespace eng
