#pragma once
// A source that plays back a timetable of controls, on the runtime's
// unscaled clock (bullet time and pause do not stretch a script):
//   tap(b, t)            press at t for one frame
//   hold(b, t, seconds)  held from t for `seconds`
//   setAxis(a, t, seconds, value)
// A press shorter than a frame is still seen for one frame, so a script
// means the same at any frame rate.
//
// Scripts also come as text, one entry a line ('#' starts a comment):
//   <time> tap <button>
//   <time> hold <button> <seconds>
//   <time> axis <axis> <value> <seconds>
// e.g. "0.5 axis moveY 1 2" walks forward from 0.5 s for 2 s.
//
// Played over a live source (the window's keyboard, mouse and pads), the
// script adds its presses and axes to what the person does, so a windowed
// run can walk a tour and still be played by hand.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputSource.h"

namespace eng {

class ScriptedInput : public InputSource {
 public:
  ScriptedInput& tap(InputButton b, double at) { return hold(b, at, 0); }
  ScriptedInput& hold(InputButton b, double at, double seconds);
  ScriptedInput& setAxis(InputAxis a, double at, double seconds, float value);
  void clear() { buttons_.clear(); axes_.clear(); }
  // The source polled first each frame; the script's entries go on top.
  void playOver(std::shared_ptr<InputSource> live) { live_ = std::move(live); }

  // Appends the entries of a text script. False, with one message per bad
  // line in `errors` ("line 3: unknown button \"jmp\""), when any line is
  // bad; then nothing of the script is added.
  bool parse(std::string_view text, std::vector<std::string>& errors);

  // Time after which the script holds nothing more.
  double endTime() const;

  void poll(double now, InputState& out) override;

 private:
  struct Press {
    InputButton button;
    double from, to;
    bool seen = false;
  };
  struct AxisSpan {
    InputAxis axis;
    double from, to;
    float value;
    bool seen = false;
  };
  std::vector<Press> buttons_;
  std::vector<AxisSpan> axes_;
  std::shared_ptr<InputSource> live_;
};

}  // namespace eng
