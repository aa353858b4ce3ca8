#include "platform/core/Time.h"

#include <algorithm>

namespace eng {

void Time::beginFrame(double unscaledDt) {
  // A long hitch (a breakpoint, a slow load) must not turn into one huge step.
  unscaledDt = std::clamp(unscaledDt, 0.0, 1.0 / 3.0);
  ++frame_;
  unscaledDelta_ = unscaledDt;
  unscaledNow_ += unscaledDt;
  delta_ = unscaledDt * timeScale_;
  now_ += delta_;
  smoothDelta_ += (delta_ - smoothDelta_) * 0.2;
  if (!audioPaused_) audioTime_ += unscaledDt;
}

void Time::beginHeldFrame(double unscaledDt) {
  unscaledDt = std::clamp(unscaledDt, 0.0, 1.0 / 3.0);
  unscaledDelta_ = unscaledDt;
  unscaledNow_ += unscaledDt;
  delta_ = 0;
}

}  // namespace eng
