#pragma once
// Work posted from any thread (platform and SDK callbacks), run on the main
// thread at the start of the next frame, also while the time scale is 0.
#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainThreadQueue {
 public:
  void post(std::function<void()> work);
  // Runs everything posted so far; work posted while draining waits for the
  // next drain, so a callback that re-posts itself cannot stall a frame.
  void drain();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace eng
