/*
 * Sorts NPC indices into square cells on the x/z plane and answers a search by collecting the
 * cells its range touches. rebuild() fills the cells and their bounds, and near() clips the search
 * square to those bounds. The result lives in out_, which the next successful search overwrites,
 * so a caller must be done with it by then.
 */
#include "ai/NPCGrid.h"

#include <algorithm>
#include <cmath>

#include "ai/AI.h"

namespace game {

void NPCGrid::rebuild(const std::vector<eng::Ref<AI>>& list) {
  for (auto& [k, v] : cells_) v.clear();
  everywhere_.clear();
  bool first = true;
  for (size_t i = 0; i < list.size(); ++i) {
    const AI* ai = list[i].get();
    if (!ai) continue;  // gone: the search skips it too
    const eng::Vec3 q = ai->object().position();
    // Such a position can't be turned into a sensible cell number, so the entry goes to every
    // search and the caller's own distance test decides.
    if (!std::isfinite(q.x) || !std::isfinite(q.z) || std::fabs(q.x) > 1e6f || std::fabs(q.z) > 1e6f) {
      everywhere_.push_back(int(i));
      continue;
    }
    // floor rather than a plain cast keeps cells even across zero: x = -1 falls in cell -1, not in
    // cell 0.
    const int cx = int(std::floor(q.x / kCell)), cz = int(std::floor(q.z / kCell));
    cells_[key(cx, cz)].push_back(int(i));
    if (first) {
      minX_ = maxX_ = cx;
      minZ_ = maxZ_ = cz;
      first = false;
    } else {
      minX_ = std::min(minX_, cx);
      maxX_ = std::max(maxX_, cx);
      minZ_ = std::min(minZ_, cz);
      maxZ_ = std::max(maxZ_, cz);
    }
  }
}

const std::vector<int>* NPCGrid::near(const std::vector<eng::Ref<AI>>& list, eng::Vec3 p, float range, int64_t frame,
                                      uint64_t listVersion) {
  if (list.size() < kMinNpcs || !std::isfinite(range) || !std::isfinite(p.x) || !std::isfinite(p.z)) return nullptr;
  if (frame != frame_ || listVersion != version_ || list.size() != size_) {
    rebuild(list);
    frame_ = frame;
    version_ = listVersion;
    size_ = list.size();
  }
  const float reach = std::max(range, 0.0f) + kMargin;
  const int x0 = std::max(minX_, int(std::floor((p.x - reach) / kCell)));
  const int x1 = std::min(maxX_, int(std::floor((p.x + reach) / kCell)));
  const int z0 = std::max(minZ_, int(std::floor((p.z - reach) / kCell)));
  const int z1 = std::min(maxZ_, int(std::floor((p.z + reach) / kCell)));
  // A range over most of the level (a hunter's) gains nothing from the grid.
  const int64_t spanned = int64_t(std::max(0, x1 - x0 + 1)) * int64_t(std::max(0, z1 - z0 + 1));
  const int64_t all = int64_t(maxX_ - minX_ + 1) * int64_t(maxZ_ - minZ_ + 1);
  // For example, 3 x 3 cells out of 4 x 4 give 18 > 16, so the caller scans the list.
  if (spanned * 2 > all) return nullptr;
  out_.assign(everywhere_.begin(), everywhere_.end());
  for (int cx = x0; cx <= x1; ++cx)
    for (int cz = z0; cz <= z1; ++cz) {
      auto it = cells_.find(key(cx, cz));
      if (it != cells_.end()) out_.insert(out_.end(), it->second.begin(), it->second.end());
    }
  // Cells are visited by coordinate, so sorting restores list order, on which the caller's choice
  // between equal distances depends.
  std::sort(out_.begin(), out_.end());
  return &out_;
}

}  // namespace game
