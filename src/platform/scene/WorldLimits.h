#pragma once
// How far and how large the world may be, and how long and fast things in it. Beyond these, physics loses its
// precision and the navigation builder its tiles; scene files are held to
// them when they are loaded (docs/scene-format.md lists them for designers).

namespace eng {

inline constexpr double kMaxWorldExtent = 100000;  // m from the origin, for every object
inline constexpr double kMaxWorldSize = 2 * kMaxWorldExtent;  // m, the largest size of a shape
inline constexpr double kMaxWorldScale = 10000;    // largest world scale of an object
// Bounds for the fields of game components: no level needs more, and past
// them timers, agents and sounds stop meaning anything.
inline constexpr double kMaxDuration = 86400;      // s, the longest delay or time a field holds (a day)
inline constexpr double kMaxSpeed = 1000;          // m/s, the top speed of an agent (NavAgent.speed)

}  // namespace eng
