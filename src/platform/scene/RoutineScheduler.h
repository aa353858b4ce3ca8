#pragma once
// Keeps every pending routine of one runtime and resumes the due ones in
// phase 6, by owner execution order, owner creation order, then start order.
#include <cstdint>
#include <functional>
#include <array>
#include <queue>
#include <string>
#include <vector>

#include "platform/scene/Routine.h"

namespace eng {

class SceneComponent;
class Time;

// What a resume reads: one cache line per routine, in one dense array.
struct alignas(64) RoutineRecord {
  enum class Wait : uint8_t { None, Time, Frame, Condition, Routine };
  Routine::Handle handle;
  uint32_t generation = 1;
  bool live = false;
  bool executing = false;
  bool cancelled = false;
  Wait wait = Wait::None;
  int64_t wakeFrame = 0;
  double wakeTime = 0;
  uint64_t seq = 0;
  uint64_t orderKey = 0;  // the owner's, taken at start (it never changes)
  SceneComponent* owner = nullptr;
};

// The rest, in a parallel array: read on starts, stops and rarer waits.
struct RoutineDetails {
  std::string name;
  std::function<bool()> condition;
  std::vector<std::pair<uint32_t, uint32_t>> waiters;  // (index, generation)
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle start(SceneComponent* owner, std::string name, Routine routine);
  void stop(RoutineHandle h);
  void stopByName(SceneComponent* owner, std::string_view name);
  void stopAll(SceneComponent* owner);
  void stopByPrefix(SceneComponent* owner, std::string_view prefix);
  bool isRunning(const SceneComponent* owner, std::string_view name) const;
  int countRunning(const SceneComponent* owner, std::string_view name) const;
  bool isRunning(uint32_t index, uint32_t generation) const;

  // Phase 6.
  void resumeDue();
  size_t pendingCount() const { return liveCount_; }

  // Called from inside awaiters.
  void waitTime(uint32_t index, double seconds);
  void waitFrames(uint32_t index, int64_t frames);
  void waitCondition(uint32_t index, std::function<bool()> condition);
  void waitRoutine(uint32_t index, uint32_t targetIndex, uint32_t targetGeneration);
  RoutineHandle startNested(uint32_t parentIndex, Routine routine);

 private:
  struct TimeEntry {
    double time;
    uint64_t seq;
    uint32_t index, generation;
    bool operator>(const TimeEntry& o) const { return time != o.time ? time > o.time : seq > o.seq; }
  };
  // What a resume touches besides its record, copied at the wait (neither
  // ever changes) so it can be fetched ahead without reading the record.
  struct Touches {
    const void* frame = nullptr;  // the coroutine frame
    const void* owner = nullptr;
  };
  struct FrameEntry {
    int64_t frame;
    uint64_t seq;
    uint64_t key;  // the owner's order, copied so collecting a bucket reads no record
    uint32_t index, generation;
    Touches touches;
    bool operator>(const FrameEntry& o) const { return frame != o.frame ? frame > o.frame : seq > o.seq; }
  };
  struct Due {
    uint64_t key;  // owner order and creation
    uint64_t seq;
    uint32_t index, generation;
    int64_t frame;  // a frame wait's frame, checked when it runs; -1 when checked at collection
    Touches touches;
  };
  Touches touchesOf(const RoutineRecord& r) const { return {r.handle.address(), r.owner}; }

  uint32_t allocate();
  void run(uint32_t index);  // resume once and settle the outcome
  void finish(uint32_t index);
  void cancel(uint32_t index);
  void releaseRecord(uint32_t index);
  bool valid(uint32_t index, uint32_t generation) const {
    return index < records_.size() && records_[index].live && records_[index].generation == generation;
  }
  void trackOwner(SceneComponent* owner, uint32_t index);
  void untrackOwner(SceneComponent* owner, uint32_t index);

  const Time& time_;
  std::vector<RoutineRecord> records_;
  std::vector<RoutineDetails> details_;  // same indexes as records_
  std::vector<uint32_t> free_;
  std::priority_queue<TimeEntry, std::vector<TimeEntry>, std::greater<>> timeQueue_;
  // Frame waits go into a wheel of buckets by frame (most waits are a frame
  // or a few); waits past the wheel's reach wait in a heap.
  static constexpr int64_t kWheel = 256;
  void scheduleFrame(int64_t frame, uint32_t index);
  std::vector<FrameEntry> wheel_[kWheel];
  std::priority_queue<FrameEntry, std::vector<FrameEntry>, std::greater<>> farFrames_;
  std::vector<std::pair<uint32_t, uint32_t>> conditions_;
  std::vector<Due> due_;
  std::vector<size_t> runs_;  // where due_'s sorted runs start
  uint64_t nextSeq_ = 1;
  size_t liveCount_ = 0;
};

}  // namespace eng
