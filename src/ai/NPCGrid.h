#pragma once
// A grid over the registered NPCs' positions for the closest-target search,
// so that a search looks at the NPCs near the searcher instead of every NPC
// of the level. It only narrows the list: it answers, in list order, the
// indices of every entry that may be nearer than the range, and the search
// runs its own rule over those, so its choice (ties included) is the one a
// scan of the whole list makes.
//
// The grid is rebuilt from the current positions at the first search of a
// frame and whenever the list changed. NPCs move in the frame's update
// (their agents); an NPC moved between two searches of one frame is found
// where it stood at the first of them, within `kMargin`.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"

namespace game {

class AI;

class NPCGrid {
 public:
  static constexpr float kCell = 16;    // [m]
  static constexpr float kMargin = 1;   // slack for moves within a frame [m]
  static constexpr size_t kMinNpcs = 48;  // below this a plain scan is cheaper

  // Indices into `list`, ascending, of the entries that may lie within
  // `range` of `p`; null when a scan of the whole list is the better way
  // (few NPCs, or a range that covers most of the level).
  const std::vector<int>* near(const std::vector<eng::Ref<AI>>& list, eng::Vec3 p, float range, int64_t frame,
                               uint64_t listVersion);

 private:
  static int64_t key(int cx, int cz) { return (int64_t(cx) << 32) ^ int64_t(uint32_t(cz)); }
  void rebuild(const std::vector<eng::Ref<AI>>& list);

  std::unordered_map<int64_t, std::vector<int>> cells_;
  std::vector<int> everywhere_;  // entries without a usable position, always candidates
  std::vector<int> out_;
  int minX_ = 0, maxX_ = 0, minZ_ = 0, maxZ_ = 0;
  int64_t frame_ = -1;
  uint64_t version_ = 0;
  size_t size_ = 0;
};

}  // namespace game
