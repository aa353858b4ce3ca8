#pragma once
// A shader, named as the renderer knows it ("Standard", "Unlit/Color",
// "Custom/Blink"). Unset is the empty name. In scene files a shader field is
// its name ("" or null for none).
#include <string>

#include "platform/scene/Reflection.h"

namespace eng {

struct Shader {
  std::string name;

  Shader() = default;
  explicit Shader(std::string n) : name(std::move(n)) {}
  bool isSet() const { return !name.empty(); }
  explicit operator bool() const { return isSet(); }
  bool operator==(const Shader&) const = default;
};

template <>
struct ValueTraits<Shader> {
  static constexpr ValueKind kind = ValueKind::String;
  static bool from(const Value& v, Shader& out) {
    if (v.kind == ValueKind::None) {
      out = Shader();
      return true;
    }
    if (v.kind != ValueKind::String) return false;
    out = Shader(v.s);
    return true;
  }
  static Value to(const Shader& x) { return Value::fromString(x.name); }
};

}  // namespace eng
