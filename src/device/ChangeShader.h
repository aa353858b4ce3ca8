#pragma once
// Shader swaps at run time: one renderer (ChangeShaderRuntime, on its first
// frame) or every active renderer under an object (ChangeShaderAllRuntime,
// on its first frame and on demand). Each swap works on the renderer's own
// material copy and switches a float property (by default "_Blink") on.
#include <string>

#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

namespace game {

class ChangeShaderRuntime : public eng::SceneComponent {
 public:
  eng::Shader newShader;                     // empty: the swap is refused (logged)
  std::string floatPropertyName = "_Blink";  // set to 1 on the swapped material

  void start() override;
};

class ChangeShaderAllRuntime : public eng::SceneComponent {
 public:
  eng::Shader newShader;
  std::string floatPropertyName = "_Blink";
  bool ActiveOnStart = true;  // swap on the first frame

  void start() override;
  void ChangeShaders();
  void ChangeShaderParameter(const eng::Shader& OtherShader);
};

}  // namespace game
