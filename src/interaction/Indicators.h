#pragma once
// World-space markers over interactive objects, drawn only while the player
// is near. Indicator stands upright and turns to face the camera around the
// vertical; BillboardIndicator faces the camera fully, pitch included.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class Renderer;
}  // namespace eng

namespace game {

class Indicator : public eng::SceneComponent {
 public:
  float minDistance = 5;  // shown within this distance of the player [m, >= 0]

  void start() override;
  void update() override;
  void lateUpdate() override;
  float distance() const { return distance_; }

 private:
  eng::Ref<eng::SceneObject> player;
  eng::Ref<eng::Renderer> sprite_;
  float distance_ = 0;
};

class BillboardIndicator : public eng::SceneComponent {
 public:
  float minDistance = 5;  // read once, on creation [m, >= 0]

  void awake() override;
  void update() override;
  void lateUpdate() override;
  bool visible() const { return isVisible; }

 private:
  void SetVisible(bool value);
  eng::Ref<eng::SceneObject> player;
  eng::Ref<eng::SceneObject> cam;
  eng::Ref<eng::Renderer> sr;
  float minDistSqr = 25;
  bool isVisible = false;
};

}  // namespace game
