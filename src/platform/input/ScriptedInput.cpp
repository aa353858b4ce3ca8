/*
 * Plays timed button and axis spans into the input state. Entries come from the builder calls or
 * from parse(), and both end up as the same from/to spans. poll() compares the spans with the
 * current time and marks those it has shown, so it changes the script's state and should run once
 * per frame.
 */
#include "platform/input/ScriptedInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace eng {

// A negative length becomes zero, so a span does not end before it starts. tap() relies on the
// zero-length case, which poll() shows once.
ScriptedInput& ScriptedInput::hold(InputButton b, double at, double seconds) {
  buttons_.push_back({b, at, at + std::max(0.0, seconds)});
  return *this;
}

ScriptedInput& ScriptedInput::setAxis(InputAxis a, double at, double seconds, float value) {
  axes_.push_back({a, at, at + std::max(0.0, seconds), value});
  return *this;
}

double ScriptedInput::endTime() const {
  double end = 0;
  for (auto& p : buttons_) end = std::max(end, p.to);
  for (auto& a : axes_) end = std::max(end, a.to);
  return end;
}

void ScriptedInput::poll(double now, InputState& out) {
  if (live_) live_->poll(now, out);
  // Inside its span, or past it without ever having been seen (a span
  // shorter than the frame): either way this frame sees it.
  for (auto& p : buttons_) {
    if (now < p.from) continue;
    // A tap at 0.5 has both ends at 0.5. Polled at 0.49 it is not due; at 0.51 it is past its end
    // but unseen, so it shows; at 0.53 it has been seen and stays off.
    if (now < p.to || !p.seen) {
      out.buttons[size_t(p.button)] = true;
      p.seen = true;
    }
  }
  for (auto& a : axes_) {
    if (now < a.from) continue;
    if (now < a.to || !a.seen) {
      // Overlapping entries for one axis add up, on top of any live value, rather than replacing
      // each other.
      out.axes[size_t(a.axis)] += a.value;
      a.seen = true;
    }
  }
  // setAxis() stores its value unchecked, so an infinite or NaN value, or a sum that became one,
  // is zeroed here.
  for (auto& v : out.axes)
    if (!std::isfinite(v)) v = 0;
}

namespace {
bool readNumber(const std::string& word, double& out) {
  const char* b = word.data();
  const char* e = b + word.size();
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}
}  // namespace

// Entries gather in local lists and join the script only after the last line, so all bad lines can
// be reported while the script stays unchanged.
bool ScriptedInput::parse(std::string_view text, std::vector<std::string>& errors) {
  std::vector<Press> buttons;
  std::vector<AxisSpan> axes;
  size_t before = errors.size();
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages give the line's real place
    // in the text.
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    auto bad = [&](const std::string& why) { errors.push_back("line " + std::to_string(number) + ": " + why); };
    double at = 0;
    if (!readNumber(w[0], at) || at < 0) {
      bad("expected a start time in seconds (>= 0), got \"" + w[0] + "\"");
      continue;
    }
    if (w.size() < 3) {
      bad("expected \"<time> tap|hold|axis <name> ...\"");
      continue;
    }
    const std::string& verb = w[1];
    if (verb == "tap" || verb == "hold") {
      InputButton b;
      if (!buttonFromName(w[2], b)) {
        bad("unknown button \"" + w[2] + "\"");
        continue;
      }
      // Stays 0 for a tap, giving the zero-length span that poll() shows for one frame.
      double seconds = 0;
      if (verb == "hold" && (w.size() != 4 || !readNumber(w[3], seconds) || seconds < 0)) {
        bad("expected \"<time> hold <button> <seconds>\"");
        continue;
      }
      if (verb == "tap" && w.size() != 3) {
        bad("expected \"<time> tap <button>\"");
        continue;
      }
      buttons.push_back({b, at, at + seconds});
    } else if (verb == "axis") {
      InputAxis a;
      if (!axisFromName(w[2], a)) {
        bad("unknown axis \"" + w[2] + "\"");
        continue;
      }
      double value = 0, seconds = 0;
      if (w.size() != 5 || !readNumber(w[3], value) || !readNumber(w[4], seconds) || seconds < 0) {
        bad("expected \"<time> axis <axis> <value> <seconds>\"");
        continue;
      }
      // The value becomes a float: beyond this it would not fit one, and no
      // stick or mouse gives more.
      if (std::fabs(value) > 1e6) {
        bad("an axis value within -1000000..1000000, got \"" + w[3] + "\"");
        continue;
      }
      axes.push_back({a, at, at + seconds, float(value)});
    } else {
      bad("unknown entry \"" + verb + "\" (tap, hold or axis)");
    }
  }
  // Compared with the count on entry, so messages already in the list do not reject this script.
  if (errors.size() != before) return false;
  buttons_.insert(buttons_.end(), buttons.begin(), buttons.end());
  axes_.insert(axes_.end(), axes.begin(), axes.end());
  return true;
}

}  // namespace eng
