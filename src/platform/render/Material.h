#pragma once
// A material: a shader and the values of its properties. Colour properties
// ("_Color", "_TintColor", "_EmissionColor") and float properties ("_Blink",
// "_Glossiness") are looked up by name; a new material has "_Color" white.
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Random.h"
#include "platform/math/Color4.h"
#include "platform/render/Shader.h"

namespace eng {

class Material {
 public:
  Material();
  explicit Material(Shader shader);

  std::string name;
  Shader shader;
  std::string mainTexture;      // texture asset name; empty: none
  Vec2 mainTextureScale{1, 1};  // tiling
  Vec2 mainTextureOffset{0, 0};

  bool hasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }
  // 0 when unset.
  float getFloat(std::string_view property) const;
  void setFloat(std::string_view property, float value);

  bool hasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }
  // Clear (0, 0, 0, 0) when unset.
  Color4 getColor(std::string_view property) const;
  void setColor(std::string_view property, Color4 value);

  // "_Color".
  Color4 color() const { return getColor("_Color"); }
  void setColor(Color4 c) { setColor("_Color", c); }

  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Color4, std::less<>>& colors() const { return colors_; }

 private:
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color4, std::less<>> colors_;
};

}  // namespace eng
