/*
 * Changes how renderers look without touching their objects' active state. The toggle funnels its
 * start step and both operations through one method that sets visibility across the hierarchy, and
 * the tiling component writes a material's texture scale once.
 */
#include "scene_utils/RenderUtilities.h"

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(MeshRendererToggle) {
  t.op("Disable", &MeshRendererToggle::Disable).op("Enable", &MeshRendererToggle::Enable);
}

ENG_COMPONENT(ChangeTiling) {
  t.field("targetRenderer", &ChangeTiling::targetRenderer, "unset: nothing happens")
      .field("newTiling", &ChangeTiling::newTiling, "tiling (x, y; z unused)");
}

void MeshRendererToggle::start() { Disable(); }
void MeshRendererToggle::Disable() { show(false); }
void MeshRendererToggle::Enable() { show(true); }

void MeshRendererToggle::show(bool visible) {
  // The renderers are gathered anew on each call, so ones added since the last call are included.
  for (auto* r : object().getComponentsInChildren<eng::Renderer>(true)) r->visible = visible;
}

void ChangeTiling::start() {
  eng::Renderer* r = targetRenderer.get();
  if (!r) return;
  eng::Material* m = r->material();
  if (!m) {
    eng::log::warning("ChangeTiling on '{}': renderer on '{}' has no material to retile", object().name(),
                      r->object().name());
    return;
  }
  // Tiling 2 by 2 repeats the texture twice along each axis.
  m->mainTextureScale = {newTiling.x, newTiling.y};
}

}  // namespace game
