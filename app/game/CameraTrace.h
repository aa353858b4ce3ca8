#pragma once
// --camera-trace FILE: the camera each frame is drawn from, one line a
// frame, in the window and headless alike. Off unless asked for. Fixed
// decimals, so one seed's headless run writes the same file every time:
//
//   # frame time dt x y z qx qy qz qw fov blend live
//   0 0.016393 0.016393 0.0000 1.6000 -10.0000 0.000000 0.000000 0.000000 1.000000 60.00 - ""
//   212 3.491803 0.016393 ... 60.00 easeInOut:0.2459/1.5000 "Close Cam"
//
// time is the unscaled clock, dt the frame's scaled step (the one blends
// run on); blend is the blend under way (style:elapsed/duration, "-" for
// none); live the virtual camera the brain shows ("" for the rig's own view).
// Each line is written out as the frame ends, so a run cut short keeps
// every frame it drew.
#include <cstdio>
#include <string>

#include "Options.h"

namespace eng {
class Runtime;
}

namespace app {

class CameraTrace {
 public:
  CameraTrace() = default;
  CameraTrace(const CameraTrace&) = delete;
  CameraTrace& operator=(const CameraTrace&) = delete;
  ~CameraTrace();

  // The option's value is usable (its folder exists); checked before the run.
  static bool check(const Options& options, std::string& error);
  // Opens the file when the option is given; false with the reason.
  bool open(const Options& options, std::string& error);
  bool on() const { return file_ != nullptr; }
  // The frame just stepped, before it is drawn.
  void frame(eng::Runtime& runtime);

 private:
  std::FILE* file_ = nullptr;
  long long frames_ = 0;
};

}  // namespace app
