#pragma once
// Class-wide registrations: "the" instance of a class, as a weak handle.
// A registration whose object was destroyed counts as none.
//
//   static eng::ClassInstance<AdManager>& registry() { return eng::classInstance<AdManager>(); }
//   void AdManager::awake() { if (!registry().registerIfNone(this)) { ...a live one exists... } }
#include "platform/scene/Handle.h"

namespace eng {

template <class T>
class ClassInstance {
 public:
  // First live wins: registers only when no live instance is registered.
  bool registerIfNone(T* candidate) {
    if (current_.get()) return false;
    current_ = candidate;
    return true;
  }
  // Last wins.
  void registerLast(T* candidate) { current_ = candidate; }
  // Clears only when `who` is the one registered.
  void unregister(T* who) {
    if (current_.get() == who) current_.reset();
  }
  T* get() const { return current_.get(); }
  explicit operator bool() const { return current_.get() != nullptr; }
  void reset() { current_.reset(); }

 private:
  Ref<T> current_;
};

// The process-wide registration slot of T. Handles die with their objects,
// so a fresh runtime never sees a stale instance; tests may reset() anyway.
template <class T>
ClassInstance<T>& classInstance() {
  static ClassInstance<T> slot;
  return slot;
}

}  // namespace eng
