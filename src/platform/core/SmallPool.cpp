#include "platform/core/SmallPool.h"

#include <array>
#include <mutex>
#include <vector>

namespace eng::pool {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPassThrough = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPassThrough = true;
#else
constexpr bool kPassThrough = false;
#endif
#else
constexpr bool kPassThrough = false;
#endif

constexpr std::size_t kGrain = 16;  // the general heap's alignment, kept
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeSlot {
  FreeSlot* next;
};

struct SizeClass {
  FreeSlot* free = nullptr;
  char* cursor = nullptr;  // the unused tail of the newest chunk
  char* end = nullptr;
};

struct Pools {
  std::mutex mutex;  // routines and components are made on the main thread; loaders may not be
  std::array<SizeClass, kClasses> classes{};
  std::vector<void*> chunks;
};

Pools& pools() {
  // Never destroyed: pooled things owned by statics may be freed after it.
  static Pools* p = new Pools;
  return *p;
}

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* allocate(std::size_t size) {
  if (kPassThrough || size == 0 || size > kLargest) return ::operator new(size);
  Pools& p = pools();
  std::lock_guard lock(p.mutex);
  SizeClass& c = p.classes[classOf(size)];
  if (FreeSlot* s = c.free) {
    c.free = s->next;
    return s;
  }
  const std::size_t slot = (classOf(size) + 1) * kGrain;
  if (c.cursor == nullptr || std::size_t(c.end - c.cursor) < slot) {
    char* chunk = static_cast<char*>(::operator new(kChunkBytes));
    p.chunks.push_back(chunk);
    c.cursor = chunk;
    c.end = chunk + kChunkBytes;
  }
  void* out = c.cursor;
  c.cursor += slot;
  return out;
}

void release(void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  if (kPassThrough || size == 0 || size > kLargest) return ::operator delete(ptr);
  Pools& p = pools();
  std::lock_guard lock(p.mutex);
  SizeClass& c = p.classes[classOf(size)];
  auto* s = static_cast<FreeSlot*>(ptr);
  s->next = c.free;
  c.free = s;
}

}  // namespace eng::pool
