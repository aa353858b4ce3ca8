/*
 * Goes through the list once, in start(), and switches each light to per-pixel mode; a light added
 * to the list later keeps its mode, and an empty entry does not stop the rest.
 */
#include "device/PointLightChanges.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(PointLightChanges) {
  t.field("LightList", &PointLightChanges::LightList, "lights forced to per-pixel lighting");
}

void PointLightChanges::start() {
  for (size_t i = 0; i < LightList.size(); ++i) {
    eng::Light* light = LightList[i].get();
    if (!light) {
      eng::log::warning("PointLightChanges on \"{}\": LightList entry {} has no light; skipped", object().name(), i);
      continue;
    }
    light->renderMode = eng::LightRenderMode::ForcePixel;
  }
}

}  // namespace game
