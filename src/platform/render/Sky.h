#pragma once
// A level's sky and air: the gradient drawn behind everything (ground,
// horizon and zenith colours, a glow around the sun, which is the first
// directional light), the ambient light it sheds on surfaces, and the fog
// that fades distant surfaces into the horizon. One per scene; a scene
// without one gets the defaults below.
#include "platform/math/Color4.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class Runtime;

class Sky : public SceneComponent {
 public:
  // ---- designer fields ------------------------------------------------
  Color4 zenithColor{0.24f, 0.42f, 0.70f, 1};
  Color4 horizonColor{0.70f, 0.76f, 0.82f, 1};
  Color4 groundColor{0.30f, 0.28f, 0.26f, 1};  // below the horizon
  float sunSize = 3;          // apparent radius of the sun's disc [deg, >= 0]; 0: no disc
  float ambientIntensity = 1;  // the sky's light on surfaces [>= 0]
  bool fog = true;
  float fogStart = 30;  // [m, >= 0]
  float fogEnd = 180;   // [m, > fogStart]

  // The enabled sky of the scene (the first), or null.
  static Sky* find(Runtime& rt);
};

}  // namespace eng
