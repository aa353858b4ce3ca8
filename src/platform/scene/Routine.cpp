#include <algorithm>
#include <cstdio>
#include <exception>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneObject.h"

namespace eng {

// ---- promise and awaiters ---------------------------------------------------

void RoutinePromise::unhandled_exception() {
  // Game code does not throw; an exception escaping a routine is a bug.
  std::fputs("fatal: exception escaped a routine\n", stderr);
  std::terminate();
}

RoutineHandle RoutinePromise::await_transform(Routine&& r) { return scheduler->startNested(record, std::move(r)); }

void WaitSeconds::await_suspend(std::coroutine_handle<RoutinePromise> h) const {
  h.promise().scheduler->waitTime(h.promise().record, seconds);
}
void WaitFrames::await_suspend(std::coroutine_handle<RoutinePromise> h) const {
  h.promise().scheduler->waitFrames(h.promise().record, frames);
}
void WaitUntil::await_suspend(std::coroutine_handle<RoutinePromise> h) {
  h.promise().scheduler->waitCondition(h.promise().record, std::move(condition));
}

bool RoutineHandle::running() const { return scheduler_ && scheduler_->isRunning(index_, generation_); }

void RoutineHandle::await_suspend(std::coroutine_handle<RoutinePromise> h) const {
  h.promise().scheduler->waitRoutine(h.promise().record, index_, generation_);
}

// ---- scheduler --------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
  for (auto& r : records_)
    if (r.live && r.handle) r.handle.destroy();
}

uint32_t RoutineScheduler::allocate() {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = uint32_t(records_.size());
    records_.emplace_back();
    details_.emplace_back();
  }
  RoutineRecord& r = records_[index];
  r.live = true;
  r.executing = r.cancelled = false;
  r.wait = RoutineRecord::Wait::None;
  r.seq = nextSeq_++;
  ++liveCount_;
  return index;
}

void RoutineScheduler::releaseRecord(uint32_t index) {
  RoutineRecord& r = records_[index];
  if (r.owner) untrackOwner(r.owner, index);
  r.live = false;
  r.handle = {};
  r.owner = nullptr;
  details_[index] = RoutineDetails();
  if (++r.generation == 0) r.generation = 1;
  free_.push_back(index);
  --liveCount_;
}

void RoutineScheduler::trackOwner(SceneComponent* owner, uint32_t index) { owner->routines_.push_back(index); }
void RoutineScheduler::untrackOwner(SceneComponent* owner, uint32_t index) {
  auto& v = owner->routines_;
  auto it = std::find(v.begin(), v.end(), index);
  if (it != v.end()) {
    *it = v.back();
    v.pop_back();
  }
}

RoutineHandle RoutineScheduler::start(SceneComponent* owner, std::string name, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return {};
  uint32_t index = allocate();
  RoutineRecord& r = records_[index];
  r.handle = h;
  r.owner = owner;
  r.orderKey = owner ? owner->orderKey_ : 0;
  details_[index].name = std::move(name);
  h.promise().scheduler = this;
  h.promise().record = index;
  if (owner) trackOwner(owner, index);
  RoutineHandle handle(this, index, r.generation);
  run(index);  // up to the first wait
  return handle;
}

RoutineHandle RoutineScheduler::startNested(uint32_t parentIndex, Routine routine) {
  RoutineRecord& parent = records_[parentIndex];
  return start(parent.owner, {}, std::move(routine));
}

void RoutineScheduler::run(uint32_t index) {
  uint32_t gen = records_[index].generation;
  records_[index].executing = true;
  records_[index].wait = RoutineRecord::Wait::None;
  Routine::Handle h = records_[index].handle;
  h.resume();
  // `records_` may have grown while the body ran: index again.
  RoutineRecord& r = records_[index];
  if (!r.live || r.generation != gen) return;
  r.executing = false;
  if (h.done()) {
    finish(index);
  } else if (r.cancelled) {
    cancel(index);
  }
}

void RoutineScheduler::finish(uint32_t index) {
  RoutineRecord& r = records_[index];
  // Waiters resume the frame after this one.
  int64_t next = time_.frameCount() + 1;
  for (auto [wi, wg] : details_[index].waiters)
    if (valid(wi, wg) && records_[wi].wait == RoutineRecord::Wait::Routine) {
      records_[wi].wait = RoutineRecord::Wait::Frame;
      scheduleFrame(next, wi);
    }
  r.handle.destroy();
  releaseRecord(index);
}

void RoutineScheduler::cancel(uint32_t index) {
  RoutineRecord& r = records_[index];
  if (r.executing) {  // the body is on the stack: end it when it next suspends
    r.cancelled = true;
    return;
  }
  // Routines waiting on this one see it end too.
  finish(index);
}

void RoutineScheduler::stop(RoutineHandle h) {
  if (h.scheduler() == this && valid(h.index(), h.generation())) cancel(h.index());
}

void RoutineScheduler::stopByName(SceneComponent* owner, std::string_view name) {
  std::vector<uint32_t> hits;
  for (uint32_t i : owner->routines_)
    if (details_[i].name == name) hits.push_back(i);
  for (uint32_t i : hits)
    if (records_[i].live) cancel(i);
}

void RoutineScheduler::stopByPrefix(SceneComponent* owner, std::string_view prefix) {
  std::vector<uint32_t> hits;
  for (uint32_t i : owner->routines_)
    if (details_[i].name.starts_with(prefix)) hits.push_back(i);
  for (uint32_t i : hits)
    if (records_[i].live) cancel(i);
}

void RoutineScheduler::stopAll(SceneComponent* owner) {
  std::vector<uint32_t> hits = owner->routines_;
  for (uint32_t i : hits)
    if (records_[i].live && records_[i].owner == owner) cancel(i);
}

bool RoutineScheduler::isRunning(const SceneComponent* owner, std::string_view name) const {
  return countRunning(owner, name) > 0;
}

int RoutineScheduler::countRunning(const SceneComponent* owner, std::string_view name) const {
  int n = 0;
  for (uint32_t i : owner->routines_)
    if (records_[i].live && !records_[i].cancelled && details_[i].name == name) ++n;
  return n;
}

bool RoutineScheduler::isRunning(uint32_t index, uint32_t generation) const {
  return valid(index, generation) && !records_[index].cancelled;
}

void RoutineScheduler::waitTime(uint32_t index, double seconds) {
  RoutineRecord& r = records_[index];
  if (seconds <= 0) return waitFrames(index, 1);
  r.wait = RoutineRecord::Wait::Time;
  r.wakeTime = time_.now() + seconds;
  timeQueue_.push({r.wakeTime, r.seq, index, r.generation});
}

void RoutineScheduler::scheduleFrame(int64_t frame, uint32_t index) {
  RoutineRecord& r = records_[index];
  r.wait = RoutineRecord::Wait::Frame;
  r.wakeFrame = frame;
  FrameEntry e{frame, r.seq, r.orderKey, index, r.generation, touchesOf(r)};
  if (frame - time_.frameCount() < kWheel) wheel_[frame & (kWheel - 1)].push_back(e);
  else farFrames_.push(e);
}

void RoutineScheduler::waitFrames(uint32_t index, int64_t frames) {
  scheduleFrame(time_.frameCount() + std::max<int64_t>(frames, 1), index);
}

void RoutineScheduler::waitCondition(uint32_t index, std::function<bool()> condition) {
  RoutineRecord& r = records_[index];
  r.wait = RoutineRecord::Wait::Condition;
  details_[index].condition = std::move(condition);
  r.wakeFrame = time_.frameCount() + 1;
  conditions_.emplace_back(index, r.generation);
}

void RoutineScheduler::waitRoutine(uint32_t index, uint32_t targetIndex, uint32_t targetGeneration) {
  RoutineRecord& r = records_[index];
  if (!valid(targetIndex, targetGeneration)) return waitFrames(index, 1);
  r.wait = RoutineRecord::Wait::Routine;
  details_[targetIndex].waiters.emplace_back(index, r.generation);
}

void RoutineScheduler::resumeDue() {
  constexpr size_t kAhead = 6;
  const double now = time_.now();
  const int64_t frame = time_.frameCount();
  due_.clear();
  auto owns = [&](uint32_t i) { return records_[i].orderKey; };
  while (!timeQueue_.empty() && timeQueue_.top().time <= now) {
    TimeEntry e = timeQueue_.top();
    timeQueue_.pop();
    if (valid(e.index, e.generation) && records_[e.index].wait == RoutineRecord::Wait::Time)
      due_.push_back({owns(e.index), e.seq, e.index, e.generation, -1, touchesOf(records_[e.index])});
  }
  // Frame waits are the many: their records are first read when they run,
  // where they are fetched ahead, not here one miss at a time.
  auto takeFrame = [&](const FrameEntry& e) {
    due_.push_back({e.key, e.seq, e.index, e.generation, e.frame, e.touches});
  };
  {
    std::vector<FrameEntry>& bucket = wheel_[frame & (kWheel - 1)];
    size_t keep = 0;
    for (const FrameEntry& e : bucket) {
      if (e.frame <= frame) takeFrame(e);
      else bucket[keep++] = e;
    }
    bucket.resize(keep);
  }
  while (!farFrames_.empty() && farFrames_.top().frame <= frame) {
    FrameEntry e = farFrames_.top();
    farFrames_.pop();
    takeFrame(e);
  }
  if (!conditions_.empty()) {
    // Due condition waits leave the list; one that is still false goes back.
    size_t keep = 0;
    for (auto [i, g] : conditions_) {
      if (!valid(i, g) || records_[i].wait != RoutineRecord::Wait::Condition) continue;
      if (records_[i].wakeFrame <= frame) due_.push_back({owns(i), records_[i].seq, i, g, -1, touchesOf(records_[i])});
      else conditions_[keep++] = {i, g};
    }
    conditions_.resize(keep);
  }
  auto before = [](const Due& a, const Due& b) { return a.key != b.key ? a.key < b.key : a.seq < b.seq; };
  // A bucket holds a run in resume order for each frame its waits began in,
  // and the other sources are short: merge the runs rather than sort.
  runs_.clear();
  runs_.push_back(0);
  for (size_t k = 1; k < due_.size(); ++k)
    if (before(due_[k], due_[k - 1])) runs_.push_back(k);
  runs_.push_back(due_.size());
  while (runs_.size() > 2) {
    size_t out = 1;
    for (size_t r = 0; r + 2 < runs_.size(); r += 2) {
      std::inplace_merge(due_.begin() + ptrdiff_t(runs_[r]), due_.begin() + ptrdiff_t(runs_[r + 1]),
                         due_.begin() + ptrdiff_t(runs_[r + 2]), before);
      runs_[out++] = runs_[r + 2];
    }
    if (runs_.size() % 2 == 0) runs_[out++] = runs_.back();  // an odd run out waits for the next round
    runs_.resize(out);
  }
  for (size_t k = 0, n = due_.size(); k < n; ++k) {
    // Records, frames and owners are scattered: fetch them ahead, all from
    // the due entry (a frame left behind by a finished routine may have been
    // freed: a prefetch of it is harmless).
    if (k + kAhead < n) {
      const Due& ahead = due_[k + kAhead];
      __builtin_prefetch(&records_[ahead.index]);
      // A frame's promise and its first locals span two lines.
      const char* frameStart = static_cast<const char*>(ahead.touches.frame);
      __builtin_prefetch(frameStart);
      __builtin_prefetch(frameStart + 64);
      __builtin_prefetch(ahead.touches.owner);
    }
    const Due& d = due_[k];
    // Cancelled (or restarted) earlier in this phase: skip.
    if (!valid(d.index, d.generation) || records_[d.index].cancelled) continue;
    RoutineRecord& r = records_[d.index];
    // A frame entry left behind by a wait that has since changed.
    if (d.frame >= 0 && (r.wait != RoutineRecord::Wait::Frame || r.wakeFrame != d.frame)) continue;
    if (r.wait == RoutineRecord::Wait::Condition) {
      auto condition = details_[d.index].condition;  // the call may grow the arrays
      if (!condition()) {
        if (valid(d.index, d.generation)) conditions_.emplace_back(d.index, d.generation);
        continue;
      }
      if (!valid(d.index, d.generation)) continue;  // the condition stopped it
      details_[d.index].condition = nullptr;
    }
    run(d.index);
  }
}

}  // namespace eng
