#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the
// frame loop (phase 6). A routine is a member function returning Routine:
//
//   Routine Door::Swing() {
//     co_await waitSeconds(0.5f);          // scaled time; <= 0 resumes next frame
//     co_await nextFrame();
//     co_await waitFrames(3);              // independent of the time scale
//     co_await waitUntil([this] { return open; });
//     co_await startRoutine("Other", Other());  // until that routine ends
//   }
//
// Starting runs the body at once up to its first wait. Do not write routines
// as capturing lambdas: the captures die with the lambda object.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/core/SmallPool.h"

namespace eng {

class RoutineScheduler;
struct RoutineRecord;

struct RoutinePromise;

class [[nodiscard]] Routine {
 public:
  using promise_type = RoutinePromise;
  using Handle = std::coroutine_handle<RoutinePromise>;
  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return bool(h_); }

 private:
  Handle h_;
};

// A handle to a started routine; reads as finished once it ended or was
// stopped. Awaiting it waits until it ends (resuming the frame after).
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(RoutineScheduler* s, uint32_t index, uint32_t generation)
      : scheduler_(s), index_(index), generation_(generation) {}
  bool running() const;
  explicit operator bool() const { return running(); }
  bool operator==(const RoutineHandle&) const = default;

  bool await_ready() const { return !running(); }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) const;
  void await_resume() const {}

  RoutineScheduler* scheduler() const { return scheduler_; }
  uint32_t index() const { return index_; }
  uint32_t generation() const { return generation_; }

 private:
  RoutineScheduler* scheduler_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

struct RoutinePromise {
  RoutineScheduler* scheduler = nullptr;
  uint32_t record = 0;

  // Frames of routines started together sit together, so resuming the due
  // ones walks fewer cache lines.
  static void* operator new(std::size_t size) { return pool::allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { pool::release(p, size); }

  Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception();

  // `co_await SomeRoutine()` starts it on the same owner and waits for it.
  RoutineHandle await_transform(Routine&& r);
  template <class A>
  A&& await_transform(A&& a) {
    return std::forward<A>(a);
  }
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) const;
  void await_resume() const {}
};
struct WaitFrames {
  int64_t frames;
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> h) const;
  void await_resume() const {}
};
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<RoutinePromise> h);
  void await_resume() const {}
};

inline WaitSeconds waitSeconds(double s) { return {s}; }
inline WaitFrames nextFrame() { return {1}; }
inline WaitFrames waitFrames(int64_t n) { return {n < 1 ? 1 : n}; }
inline WaitUntil waitUntil(std::function<bool()> c) { return {std::move(c)}; }
inline WaitUntil waitWhile(std::function<bool()> c) {
  return {[c = std::move(c)] { return !c(); }};
}

}  // namespace eng
