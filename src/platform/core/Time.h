#pragma once
// Frame clock of one runtime. `now` is scaled game time (double inside) that
// starts at 0 and runs across scene loads.
#include <cstdint>
#include <functional>

namespace eng {

class Time {
 public:
  double now() const { return inFixedStep_ ? fixedNow_ : now_; }
  float time() const { return float(now()); }
  // Scaled length of this frame (of the fixed step inside fixedUpdate).
  float deltaTime() const { return inFixedStep_ ? float(fixedDelta_) : float(delta_); }
  float smoothDeltaTime() const { return float(smoothDelta_); }
  double unscaledTime() const { return unscaledNow_; }
  float unscaledDeltaTime() const { return float(unscaledDelta_); }
  float timeScale() const { return float(timeScale_); }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  double timeSinceLevelLoad() const { return now() - levelLoadTime_; }
  float fixedDeltaTime() const { return float(fixedDelta_); }
  void setFixedDeltaTime(float dt) { fixedDelta_ = dt > 1e-5f ? dt : 1e-5; }
  int64_t frameCount() const { return frame_; }
  bool inFixedStep() const { return inFixedStep_; }

  // The audio clock: unscaled, stops with the global audio pause. The audio
  // backend may install its own source of truth.
  double audioTime() const { return audioClock_ ? audioClock_() : audioTime_; }
  void setAudioClock(std::function<double()> clock) { audioClock_ = std::move(clock); }
  bool audioPaused() const { return audioPaused_; }
  void setAudioPaused(bool p) { audioPaused_ = p; }

  // Driven by the runtime.
  void beginFrame(double unscaledDt);
  // A frame the game does not play (a full-screen advert covers it): only
  // the unscaled clock moves; the frame count and game time stand still.
  void beginHeldFrame(double unscaledDt);
  void beginFixedStep(double fixedNow) { inFixedStep_ = true; fixedNow_ = fixedNow; }
  void endFixedStep() { inFixedStep_ = false; }
  void markLevelLoad() { levelLoadTime_ = now_; }

 private:
  double now_ = 0, delta_ = 0, smoothDelta_ = 1.0 / 61, unscaledNow_ = 0, unscaledDelta_ = 0;
  double timeScale_ = 1, fixedDelta_ = 0.02, fixedNow_ = 0, levelLoadTime_ = 0;
  double audioTime_ = 0;
  int64_t frame_ = 0;
  bool inFixedStep_ = false, audioPaused_ = false;
  std::function<double()> audioClock_;
};

}  // namespace eng
