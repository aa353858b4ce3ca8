#pragma once
// The weapon's lag behind the view: turning the view swings the weapon the
// other way a little and it springs back. In free-aim mode the weapon moves
// inside the dead-zone box instead of the view.
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class SmoothMouseLook;
class FPSPlayer;

class WeaponPivot : public eng::SceneComponent {
 public:
  float swayAmount = 0.6f;       // degrees of lag per degree turned this frame
  float swayLimit = 6;           // largest lag [deg]
  float swayReturnSpeed = 8;     // [1/s]

  eng::Vec3 animOffsetTarg;      // lag angles now (x pitch, y yaw, z roll) [deg]
  bool deadzoneZooming = false;  // zooming in free-aim mode

  void start() override;
  void lateUpdate() override;

 private:
  eng::Ref<SmoothMouseLook> look_;
  eng::Ref<FPSPlayer> fps_;
};

}  // namespace game
