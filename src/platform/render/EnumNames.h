#pragma once
// Enum fields written by name in scene files ("point", "forcePixel") rather
// than by number, so a designer reads them and a typo is a content error.
//
//   template <> struct ValueTraits<LightType> : EnumByName<LightType, kLightTypeNames> {};
#include <array>
#include <string_view>

#include "platform/scene/Reflection.h"

namespace eng {

template <class E, const auto& Names>
struct EnumByName {
  static constexpr ValueKind kind = ValueKind::String;
  static constexpr const auto& names = Names;  // the scene loader checks names against these
  static bool from(const Value& v, E& out) {
    if (v.kind == ValueKind::Int && v.i >= 0 && size_t(v.i) < Names.size()) {
      out = E(v.i);
      return true;
    }
    if (v.kind != ValueKind::String) return false;
    for (size_t i = 0; i < Names.size(); ++i)
      if (v.s == Names[i]) {
        out = E(i);
        return true;
      }
    return false;
  }
  static Value to(E x) {
    size_t i = size_t(x);
    return Value::fromString(i < Names.size() ? std::string(Names[i]) : std::string());
  }
  static std::string_view name(E x) {
    size_t i = size_t(x);
    return i < Names.size() ? Names[i] : std::string_view("?");
  }
};

}  // namespace eng
