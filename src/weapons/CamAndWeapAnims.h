#pragma once
// Offsets that animation clips write each frame on the camera-and-weapon
// rig; the Ironsights and the weapon roll read them.
#include "platform/math/Vec3.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class CamAndWeapAnims : public eng::SceneComponent {
 public:
  eng::Vec3 camPosAnim;     // camera position offset [m]
  eng::Vec3 camAngleAnim;   // camera angle offset [deg]
  eng::Vec3 weapPosAnim;    // weapon position offset [m]
  eng::Vec3 weapAngleAnim;  // weapon angle offset [deg]; z feeds the roll
};

}  // namespace game
