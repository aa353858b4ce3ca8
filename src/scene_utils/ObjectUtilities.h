#pragma once
// Scene helpers that move, destroy, hide or relayer objects on cue.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

// MoveObject(): objectToMove takes objectTarget's position and rotation.
class TeleportOrMoveObject : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> objectToMove;
  eng::Ref<eng::SceneObject> objectTarget;

  void MoveObject();
};

// First frame and DestroyObjectsInList(): destroys every listed object and
// empties the list.
class DestroyObjects : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::SceneObject>> objectsToDestroy;

  void start() override;
  void DestroyObjectsInList();
};

// DestroySelf(): destroys its own object (for falls into the void).
class DestroyOnVoid : public eng::SceneComponent {
 public:
  void DestroySelf();
};

// First frame: deactivates every direct child of its object.
class DisableAllChild : public eng::SceneComponent {
 public:
  void start() override;
};

// Moves its object and every descendant to a physics/render layer.
class LayerChanger : public eng::SceneComponent {
 public:
  int newLayer = 8;           // [0..31]
  bool ActiveOnStart = true;  // apply newLayer on the first frame

  void start() override;
  // Layers outside 0..31 are logged and nothing changes.
  void SetLayerRecursively(int layer);
};

}  // namespace game
