/*
 * Gives renderers a new shader at run time and sets one float property on their material to 1. The
 * two components differ only in which renderers they collect and when; both check newShader and
 * then pass each renderer to swap(), which does the change and the logging. ChangeShaderAllRuntime
 * can also be run again later through its two ops.
 */
#include "device/ChangeShader.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(ChangeShaderRuntime) {
  t.field("newShader", &ChangeShaderRuntime::newShader, "shader name to swap in")
      .field("floatPropertyName", &ChangeShaderRuntime::floatPropertyName, "float property set to 1");
}

ENG_COMPONENT(ChangeShaderAllRuntime) {
  t.field("newShader", &ChangeShaderAllRuntime::newShader, "shader name to swap in")
      .field("floatPropertyName", &ChangeShaderAllRuntime::floatPropertyName, "float property set to 1")
      .field("ActiveOnStart", &ChangeShaderAllRuntime::ActiveOnStart, "swap on the first frame")
      .op("ChangeShaders", &ChangeShaderAllRuntime::ChangeShaders)
      .op("ChangeShaderParameter", &ChangeShaderAllRuntime::ChangeShaderParameter);
}

namespace {

// Swaps the shader on the renderer's own material; a renderer without one
// (an empty shader in its scene entry) is logged and left alone.
void swap(eng::SceneComponent& who, eng::Renderer& r, const eng::Shader& shader, const std::string& property) {
  eng::Material* m = r.material();
  if (!m) {
    eng::log::error("{} on \"{}\": the renderer on \"{}\" has no material; shader not changed", who.typeName(),
                    who.object().name(), r.object().name());
    return;
  }
  m->shader = shader;
  m->setFloat(property, 1);
  eng::log::info("Shader changed to: {}", shader.name);
}

}  // namespace

void ChangeShaderRuntime::start() {
  auto* renderer = object().getComponent<eng::Renderer>();
  if (!renderer || !newShader) {
    eng::log::error("Renderer or Shader is null!");
    return;
  }
  swap(*this, *renderer, newShader, floatPropertyName);
}

// With ActiveOnStart off nothing is swapped here, and the change waits for one of the ops.
void ChangeShaderAllRuntime::start() {
  if (ActiveOnStart) ChangeShaders();
}

void ChangeShaderAllRuntime::ChangeShaders() {
  std::vector<eng::Renderer*> renderers = object().getComponentsInChildren<eng::Renderer>();
  if (!newShader) {
    eng::log::error("Renderer or Shader is null!");
    return;
  }
  // A renderer without a material loses only its own swap; swap() logs it and the loop goes on to
  // the next.
  for (eng::Renderer* r : renderers) swap(*this, *r, newShader, floatPropertyName);
}

// The shader is stored before the swap, so later ChangeShaders() calls use it too. An empty one
// also replaces the stored shader, and the swap is then refused.
void ChangeShaderAllRuntime::ChangeShaderParameter(const eng::Shader& OtherShader) {
  newShader = OtherShader;
  ChangeShaders();
}

}  // namespace game
