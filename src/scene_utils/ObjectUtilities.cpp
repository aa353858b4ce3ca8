/*
 * Small components that change scene objects either on the first frame or when an operation is
 * called. Two of them share one path for both cases: their start step calls the same method that
 * is offered as an operation. References are resolved at the moment of use, and unset ones are
 * passed over or logged.
 */
#include "scene_utils/ObjectUtilities.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(TeleportOrMoveObject) {
  t.field("objectToMove", &TeleportOrMoveObject::objectToMove)
      .field("objectTarget", &TeleportOrMoveObject::objectTarget, "where it goes (position and rotation)")
      .op("MoveObject", &TeleportOrMoveObject::MoveObject);
}

ENG_COMPONENT(DestroyObjects) {
  t.field("objectsToDestroy", &DestroyObjects::objectsToDestroy)
      .op("DestroyObjectsInList", &DestroyObjects::DestroyObjectsInList);
}

ENG_COMPONENT(DestroyOnVoid) { t.op("DestroySelf", &DestroyOnVoid::DestroySelf); }

ENG_COMPONENT(DisableAllChild) {}

ENG_COMPONENT(LayerChanger) {
  t.field("newLayer", &LayerChanger::newLayer, "[0..31]")
      .field("ActiveOnStart", &LayerChanger::ActiveOnStart, "apply newLayer on the first frame")
      .op("SetLayerRecursively", &LayerChanger::SetLayerRecursively);
}

void TeleportOrMoveObject::MoveObject() {
  eng::SceneObject* o = objectToMove.get();
  eng::SceneObject* t = objectTarget.get();
  if (!o || !t) {
    // With both references unset, only objectToMove is named.
    eng::log::warning("TeleportOrMoveObject on '{}': {} is not set", object().name(),
                      !o ? "objectToMove" : "objectTarget");
    return;
  }
  o->setPositionAndRotation(t->position(), t->rotation());
}

void DestroyObjects::start() { DestroyObjectsInList(); }

void DestroyObjects::DestroyObjectsInList() {
  for (auto& r : objectsToDestroy)
    if (eng::SceneObject* o = r.get()) runtime().destroy(o);
  // Emptying the list makes a repeated call harmless: after the first frame, the operation affects
  // only objects added since.
  objectsToDestroy.clear();
}

void DestroyOnVoid::DestroySelf() { runtime().destroy(&object()); }

void DisableAllChild::start() {
  // Snapshot: a child's disable hook may rearrange its siblings.
  std::vector<eng::Ref<eng::SceneObject>> children(object().children().begin(), object().children().end());
  for (auto& c : children)
    if (auto* o = c.get()) o->setActive(false);
}

void LayerChanger::start() {
  if (ActiveOnStart) SetLayerRecursively(newLayer);
}

namespace {
// Sets the object itself first, then recurses into each child, so the whole subtree ends on one
// layer.
void setLayerBelow(eng::SceneObject& o, int layer) {
  o.setLayer(layer);
  for (auto* c : o.children()) setLayerBelow(*c, layer);
}
}  // namespace

// The range is checked once, before the recursion, so a bad layer cannot leave the tree half
// changed. The value from newLayer passes through the same check.
void LayerChanger::SetLayerRecursively(int layer) {
  if (layer < 0 || layer > 31) {
    eng::log::error("LayerChanger on '{}': layer {} is outside 0..31; layers unchanged", object().name(), layer);
    return;
  }
  setLayerBelow(object(), layer);
}

}  // namespace game
