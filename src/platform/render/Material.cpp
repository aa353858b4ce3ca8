/*
 * Stores a material's float and colour properties in two separate maps keyed by name. Reading an
 * unset property returns a default and adds no entry.
 */
#include "platform/render/Material.h"

namespace eng {

Material::Material() { colors_["_Color"] = Color4::white(); }

// Delegates first, so a material made from a shader also starts with white "_Color".
Material::Material(Shader s) : Material() { shader = std::move(s); }

float Material::getFloat(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

void Material::setFloat(std::string_view property, float value) {
  auto it = floats_.find(property);
  // A std::string key is built just for a new property; updates reuse the entry.
  if (it == floats_.end())
    floats_.emplace(std::string(property), value);
  else
    it->second = value;
}

Color4 Material::getColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color4::clear() : it->second;
}

void Material::setColor(std::string_view property, Color4 value) {
  auto it = colors_.find(property);
  if (it == colors_.end())
    colors_.emplace(std::string(property), value);
  else
    it->second = value;
}

}  // namespace eng
