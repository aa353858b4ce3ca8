/*
 * Shows markers near the player and turns them with the camera. Visibility is settled in update
 * from the distance to the player, and the rotation follows in lateUpdate. The player is found
 * through the CameraControl on the main camera and looked up once, in start or awake; without one,
 * update returns early and visibility stays as it was.
 */
#include "interaction/Indicators.h"

#include "platform/render/Renderer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "player/CameraControl.h"

namespace game {

ENG_COMPONENT(Indicator) {
  t.field("minDistance", &Indicator::minDistance, "show radius [m, >= 0]").range(0, eng::kMaxWorldSize);
}

ENG_COMPONENT(BillboardIndicator) {
  t.field("minDistance", &BillboardIndicator::minDistance, "show radius, read on creation [m, >= 0]")
      .range(0, eng::kMaxWorldSize);
}

namespace {
eng::SceneObject* playerOf(eng::Camera* cam) {
  auto* rig = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  return rig ? rig->playerObj.get() : nullptr;
}
}  // namespace

void Indicator::start() {
  player = eng::Ref<eng::SceneObject>(playerOf(eng::Camera::main(runtime())));
  sprite_ = eng::Ref<eng::Renderer>(object().getComponent<eng::Renderer>());
}

void Indicator::update() {
  eng::SceneObject* p = player.get();
  if (!p) return;
  distance_ = (object().position() - p->position()).magnitude();
  if (auto* s = sprite_.get()) s->setEnabled(distance_ <= minDistance);
}

void Indicator::lateUpdate() {
  eng::Camera* cam = eng::Camera::main(runtime());
  if (!cam || !player) return;
  eng::Vec3 d = object().position() - cam->object().position();
  // Dropping the height keeps the marker upright: an offset of (3, -4, 4) becomes (3, 0, 4).
  d.y = 0;
  // Straight below the camera there is no horizontal direction to face.
  if (d.sqrMagnitude() < 1e-10f) return;
  object().setRotation(eng::Quat::lookRotation(d, eng::Vec3::up()));
}

void BillboardIndicator::awake() {
  sr = eng::Ref<eng::Renderer>(object().getComponent<eng::Renderer>());
  eng::Camera* c = eng::Camera::main(runtime());
  cam = eng::Ref<eng::SceneObject>(c ? &c->object() : nullptr);
  player = eng::Ref<eng::SceneObject>(playerOf(c));
  // Squared once so that update compares without a square root: 5 m becomes 25.
  minDistSqr = minDistance * minDistance;
  // update touches the renderer only on a change, so isVisible and the renderer must start out
  // equal.
  SetVisible(false);
}

void BillboardIndicator::SetVisible(bool value) {
  isVisible = value;
  if (auto* s = sr.get()) s->setEnabled(value);
}

void BillboardIndicator::update() {
  eng::SceneObject* p = player.get();
  if (!p) return;
  const bool near = (object().position() - p->position()).sqrMagnitude() <= minDistSqr;
  if (near != isVisible) SetVisible(near);
}

void BillboardIndicator::lateUpdate() {
  eng::SceneObject* c = cam.get();
  if (!isVisible || !c) return;
  // Uses the camera's own axes, not the direction to it, so billboards stay parallel to the view
  // plane.
  object().setRotation(eng::Quat::lookRotation(c->forward(), c->up()));
}

}  // namespace game
