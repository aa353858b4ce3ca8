#pragma once
// The navigation areas of the project. Every polygon and link carries one
// area index; its query flag is `1 << index`, so an agent's 32-bit area mask
// is the include filter of every query it makes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

namespace navarea {
constexpr int kWalkable = 0;
constexpr int kNotWalkable = 1;  // geometry and volumes of this area cut the mesh
constexpr int kJump = 2;
constexpr int kJumpHuman = 3;
constexpr int kClimb = 4;
constexpr int kClimbHuman = 5;
constexpr int kClimbNative = 6;
constexpr int kAir = 7;
constexpr int kWater = 8;
constexpr int kWaterGetOut = 9;
constexpr int kCount = 10;
}  // namespace navarea

// Every area; the default mask of agents and queries.
constexpr uint32_t kAllNavAreas = 0xFFFFFFFFu;

constexpr uint32_t navAreaBit(int area) { return area >= 0 && area < 32 ? (1u << area) : 0u; }

// Index of a named area ("Walkable" 0 ... "WaterGetOut" 9), -1 when unknown.
int navAreaFromName(std::string_view name);
// Name of an area index; empty when out of range.
std::string_view navAreaName(int area);
// Every area's name, in index order (what a scene file may name).
std::vector<std::string> navAreaNames();

}  // namespace eng
