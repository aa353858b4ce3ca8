/*
 * Turns values into text and fills a pattern's placeholders with texts made beforehand. Vectors,
 * quaternions and colours are built from the float conversion, so they share its number format. A
 * placeholder that cannot be filled is left in the output rather than reported.
 */
#include "platform/core/Format.h"

#include <charconv>
#include <cmath>

namespace eng {

namespace {
template <class F>
std::string shortest(F v) {
  // Handled first because to_chars would write "nan" and "inf" instead.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string toText(float v) { return shortest(v); }
std::string toText(double v) { return shortest(v); }
std::string toText(Vec3 v) {
  return "(" + toText(v.x) + ", " + toText(v.y) + ", " + toText(v.z) + ")";
}
std::string toText(Quat q) {
  return "(" + toText(q.x) + ", " + toText(q.y) + ", " + toText(q.z) + ", " + toText(q.w) + ")";
}
std::string toText(Color4 c) {
  return "RGBA(" + toText(c.r) + ", " + toText(c.g) + ", " + toText(c.b) + ", " + toText(c.a) + ")";
}

std::string formatArgs(std::string_view p, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(p.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '{') {
      if (i + 1 < p.size() && p[i + 1] == '{') {
        out += '{';
        ++i;
        continue;
      }
      size_t close = p.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view inner = p.substr(i + 1, close - i - 1);
        size_t index = next;
        bool ok = true;
        if (!inner.empty()) {
          auto r = std::from_chars(inner.data(), inner.data() + inner.size(), index);
          // The whole text between the braces must be a number, so "{1x}" is no placeholder.
          ok = r.ec == std::errc() && r.ptr == inner.data() + inner.size();
        } else {
          // Numbered placeholders do not move this counter: "{1} {} {}" with a and b gives "b a
          // b".
          ++next;
        }
        if (ok && index < args.size()) {
          out += args[index];
          i = close;
          continue;
        }
      }
    } else if (c == '}' && i + 1 < p.size() && p[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    // Also reached by braces that form no usable placeholder: with one argument, "{3}" comes out
    // as written.
    out += c;
  }
  return out;
}

}  // namespace eng
