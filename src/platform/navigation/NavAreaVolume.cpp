#include "platform/navigation/NavAreaVolume.h"

#include "platform/scene/Reflection.h"

namespace eng {

ENG_COMPONENT(NavAreaVolume) {
  t.field("center", &NavAreaVolume::center, "box centre, local [m]")
      .field("size", &NavAreaVolume::size, "box edges, local, scaled by the object [m, > 0]")
      .field("area", &NavAreaVolume::area, "area inside the box, by name");
}

}  // namespace eng
