#pragma once
// Weak handles. Every SceneObject and SceneComponent owns a slot in one
// process-wide table; a Ref names the slot and its generation, so it reads as
// none once the thing is destroyed, whichever runtime it belonged to.
#include <cstdint>
#include <type_traits>
#include <vector>

namespace eng {

class HandleTable {
 public:
  struct Slot {
    void* ptr = nullptr;
    uint32_t generation = 1;
  };
  static uint32_t acquire(void* ptr);
  static void release(uint32_t index);
  static void* resolve(uint32_t index, uint32_t generation) {
    auto& s = slots();
    if (index >= s.size()) return nullptr;
    const Slot& slot = s[index];
    return slot.generation == generation ? slot.ptr : nullptr;
  }
  static uint32_t generation(uint32_t index) { return slots()[index].generation; }

 private:
  static std::vector<Slot>& slots();
  static std::vector<uint32_t>& freeList();
};

// Base of everything a Ref can point at.
class Handled {
 public:
  Handled() : handleIndex_(HandleTable::acquire(this)), handleGeneration_(HandleTable::generation(handleIndex_)) {}
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;
  virtual ~Handled() { HandleTable::release(handleIndex_); }
  uint32_t handleIndex() const { return handleIndex_; }
  uint32_t handleGeneration() const { return handleGeneration_; }

 private:
  uint32_t handleIndex_;
  uint32_t handleGeneration_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit on purpose, handles are taken from pointers everywhere
    if (p) {
      const Handled* h = static_cast<const Handled*>(p);
      index_ = h->handleIndex();
      generation_ = h->handleGeneration();
    }
  }
  template <class U>
    requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const {
    if (!generation_) return nullptr;
    return static_cast<T*>(static_cast<Handled*>(HandleTable::resolve(index_, generation_)));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  void reset() { index_ = 0; generation_ = 0; }
  // Two handles are equal when they name the same thing (or both read none).
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  // Set at all, dead or alive (a Ref that was set and is now dead still
  // compares equal to nullptr).
  bool wasSet() const { return generation_ != 0; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Dynamic downcast of a handle; none when the type does not match.
template <class T, class U>
Ref<T> refCast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.get()));
}

}  // namespace eng
