/*
 * Registers the geometry marker's single field, `area`, and limits it to the names navAreaNames()
 * returns.
 */
#include "platform/navigation/NavGeometry.h"

#include "platform/navigation/NavAreas.h"
#include "platform/scene/Reflection.h"

namespace eng {

ENG_COMPONENT(NavGeometry) {
  t.field("area", &NavGeometry::area, "area of the marked colliders, by name (\"Walkable\", \"Not Walkable\", ...)")
      .oneOf(navAreaNames());
}

}  // namespace eng
