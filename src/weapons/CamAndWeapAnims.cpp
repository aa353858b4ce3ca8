/*
 * Registers the four animated offsets as named fields, positions in metres and angles in degrees;
 * the component has no logic of its own.
 */
#include "weapons/CamAndWeapAnims.h"

#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(CamAndWeapAnims) {
  t.field("camPosAnim", &CamAndWeapAnims::camPosAnim, "camera position offset [m]")
      .field("camAngleAnim", &CamAndWeapAnims::camAngleAnim, "camera angle offset [deg]")
      .field("weapPosAnim", &CamAndWeapAnims::weapPosAnim, "weapon position offset [m]")
      .field("weapAngleAnim", &CamAndWeapAnims::weapAngleAnim, "weapon angle offset [deg]");
}

}  // namespace game
