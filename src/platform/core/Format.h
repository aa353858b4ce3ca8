#pragma once
// Small text formatting: "{}" takes the next argument, "{N}" argument N.
// Floats print the shortest text that reads back the same value.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng {

std::string toText(float v);
std::string toText(double v);
inline std::string toText(const std::string& v) { return v; }
inline std::string toText(std::string_view v) { return std::string(v); }
inline std::string toText(const char* v) { return v ? v : ""; }
inline std::string toText(bool v) { return v ? "True" : "False"; }
std::string toText(Vec3 v);
std::string toText(Quat q);
std::string toText(Color4 c);
template <class T>
  requires std::is_integral_v<T>
std::string toText(T v) {
  return std::to_string(v);
}
template <class T>
  requires std::is_enum_v<T>
std::string toText(T v) {
  return std::to_string(static_cast<long long>(v));
}

std::string formatArgs(std::string_view pattern, const std::vector<std::string>& args);

template <class... A>
std::string format(std::string_view pattern, const A&... args) {
  return formatArgs(pattern, std::vector<std::string>{toText(args)...});
}

}  // namespace eng
