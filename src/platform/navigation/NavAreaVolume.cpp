/*
 * Registers the volume's box and area with the reflection system, each field with its unit and
 * permitted values.
 */
#include "platform/navigation/NavAreaVolume.h"

#include "platform/navigation/NavAreas.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/WorldLimits.h"

namespace eng {

ENG_COMPONENT(NavAreaVolume) {
  // The choices for `area` come from navAreaNames(), so the name table alone decides what is
  // accepted.
  t.field("center", &NavAreaVolume::center, "box centre, local [m]").range(-kMaxWorldExtent, kMaxWorldExtent)
      .field("size", &NavAreaVolume::size, "box edges, local, scaled by the object [m, 0.001..200000]")
      .range(0.001, kMaxWorldSize)
      .field("area", &NavAreaVolume::area, "area inside the box, by name").oneOf(navAreaNames());
}

}  // namespace eng
