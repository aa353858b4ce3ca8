/*
 * Finds the main camera, decides what a view leaves out and turns viewport points into world
 * directions. main() keeps its answer in the runtime together with the scene epoch, so later calls
 * cost one comparison until the epoch changes.
 */
#include "platform/scene/Camera.h"

#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"

namespace eng {

ENG_COMPONENT(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView, "vertical field of view [deg, 1..179]").range(1, 179)
      .field("nearClipPlane", &Camera::nearClipPlane, "near plane [m, 0.0001..200000]").range(0.0001, kMaxWorldSize)
      .field("farClipPlane", &Camera::farClipPlane, "far plane [m, > near, <= 2000000]").range(0.0001, 10 * kMaxWorldSize)
      .field("depth", &Camera::depth, "draw order");
}

bool Camera::shows(const SceneObject& o) const {
  if (drawAttached) return true;
  // The walk starts at the parent, so the camera's own object still counts as shown.
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p == &object()) return false;
  return true;
}

// Asked many times a frame, and a scan of every object: the answer is kept
// until the scene changes.
Camera* Camera::main(const Runtime& runtime) {
  Runtime::KeptLookup& kept = runtime.mainCameraLookup();
  // The epoch alone decides, so a kept null is an answer too and a scene without a main camera is
  // not scanned again.
  if (kept.epoch == runtime.sceneEpoch()) return static_cast<Camera*>(kept.found);
  Camera* found = nullptr;
  for (auto* o : runtime.allObjects()) {
    if (!o->activeInHierarchy() || o->destroyed() || !o->compareTag("MainCamera")) continue;
    for (auto* c : o->getComponents<Camera>())
      if (c->enabled()) {
        found = c;
        break;
      }
    if (found) break;
  }
  kept = {runtime.sceneEpoch(), found};
  return found;
}

Vec3 Camera::viewportDirection(float vx, float vy, float aspect) const {
  float h = std::tan(fieldOfView * 0.5f * mathf::kDeg2Rad);
  // At 60 degrees h is about 0.577; the centre (0.5, 0.5) gives (0, 0, 1), straight ahead.
  Vec3 local{(vx * 2 - 1) * h * aspect, (vy * 2 - 1) * h, 1};
  return object().transformDirection(local).normalized();
}

}  // namespace eng
