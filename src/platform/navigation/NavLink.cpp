#include "platform/navigation/NavLink.h"

#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/Reflection.h"

namespace eng {

ENG_COMPONENT(NavLink) {
  t.field("start", &NavLink::start, "first end, local [m]")
      .field("end", &NavLink::end, "second end, local [m]")
      .field("bidirectional", &NavLink::bidirectional, "crossed both ways")
      .field("area", &NavLink::area, "area of the link, by name")
      .field("width", &NavLink::width, "across the link [m, >= 0]");
}

void NavLink::onEnable() {
  if (NavMeshWorld* w = runtime().findModule<NavMeshWorld>()) w->setLinkEnabled(this, true);
}

void NavLink::onDisable() {
  if (NavMeshWorld* w = runtime().findModule<NavMeshWorld>()) w->setLinkEnabled(this, false);
}

}  // namespace eng
