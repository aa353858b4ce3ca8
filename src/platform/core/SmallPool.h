#pragma once
// Size-class pools for the small, long-lived, frame-hot allocations the scene
// runtime makes by the thousand (components, routine frames). Things of one
// size sit side by side in 64 KiB chunks instead of being scattered through
// the general heap, so a frame's walk over them stays in fewer cache lines.
// Freed slots are reused first; chunks are kept for the life of the process
// (a level's peak is the next level's working set).
//
// Builds with the address sanitizer pass straight to the general heap, so
// use-after-free and leaks of pooled things are still caught there.
#include <cstddef>
#include <new>

namespace eng::pool {

void* allocate(std::size_t size);
void release(void* p, std::size_t size) noexcept;

// Class-scope allocation functions for a base whose derived types should be
// pooled. Sized delete gets the dynamic type's size through the virtual
// destructor, which is what puts a slot back in the right class.
#define ENG_POOLED_ALLOCATION                                                                        \
  static void* operator new(std::size_t size) { return ::eng::pool::allocate(size); }              \
  static void operator delete(void* p, std::size_t size) noexcept { ::eng::pool::release(p, size); } \
  static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); } \
  static void operator delete(void* p, std::size_t size, std::align_val_t a) noexcept {              \
    ::operator delete(p, size, a);                                                                   \
  }

}  // namespace eng::pool
