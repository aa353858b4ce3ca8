/*
 * Maps area names to indices and back through one constant table, by linear search or
 * bounds-checked lookup.
 */
#include "platform/navigation/NavAreas.h"

#include <array>

namespace eng {

namespace {
// A name's position is its area index, so the order must match the constants in `navarea`.
constexpr std::array<std::string_view, navarea::kCount> kNames = {
    "Walkable",   "Not Walkable", "Jump", "JumpHuman", "Climb",
    "ClimbHuman", "ClimbNative",  "Air",  "Water",     "WaterGetOut"};
}  // namespace

int navAreaFromName(std::string_view name) {
  for (int i = 0; i < navarea::kCount; ++i)
    if (kNames[size_t(i)] == name) return i;
  return -1;
}

std::vector<std::string> navAreaNames() { return {kNames.begin(), kNames.end()}; }

std::string_view navAreaName(int area) {
  if (area < 0 || area >= navarea::kCount) return {};
  return kNames[size_t(area)];
}

}  // namespace eng
