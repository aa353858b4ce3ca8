/*
 * Keeps a table of pointers addressed by index, reusing released slots last-in first-out and
 * counting each slot's releases in its generation.
 */
#include "platform/scene/Handle.h"

namespace eng {

std::vector<HandleTable::Slot>& HandleTable::slots() {
  static std::vector<Slot> s(1);  // slot 0 is never handed out
  return s;
}
std::vector<uint32_t>& HandleTable::freeList() {
  static std::vector<uint32_t> f;
  return f;
}

uint32_t HandleTable::acquire(void* ptr) {
  auto& s = slots();
  auto& f = freeList();
  uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = uint32_t(s.size());
    s.push_back({});
  }
  // Generation is left as release() set it, so a reused index differs from its earlier use.
  s[index].ptr = ptr;
  return index;
}

void HandleTable::release(uint32_t index) {
  auto& s = slots();
  s[index].ptr = nullptr;
  if (++s[index].generation == 0) s[index].generation = 1;  // 0 means "never set"
  freeList().push_back(index);
}

}  // namespace eng
