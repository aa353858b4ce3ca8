#pragma once
// Scene helpers around renderers: hide and show a model, retile a material.
#include "platform/math/Vec3.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

// First frame and Disable(): hides every renderer on its object and its
// descendants; Enable() shows them all.
class MeshRendererToggle : public eng::SceneComponent {
 public:
  void start() override;
  void Disable();
  void Enable();

 private:
  void show(bool visible);
};

// First frame: the main texture tiling of targetRenderer's own material copy
// becomes newTiling.
class ChangeTiling : public eng::SceneComponent {
 public:
  eng::Ref<eng::Renderer> targetRenderer;  // unset: nothing happens
  eng::Vec3 newTiling{2, 2, 0};            // tiling (x, y; z unused)

  void start() override;
};

}  // namespace game
