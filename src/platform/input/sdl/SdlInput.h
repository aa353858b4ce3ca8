#pragma once
// The desktop's input source: SDL keyboard, mouse, game controllers and
// touch, read through the binding table into the framework's InputState.
//
// The desktop loop hands every SDL event to handleEvent(); the runtime polls
// once per frame. A press that comes and goes between two polls is still
// seen for one frame, as is each wheel notch. Mouse motion turns the view
// only while the mouse is captured (playing); otherwise the mouse is a
// pointer, and a left click also counts as a touch (mouse emulating touch).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/input/BindingNames.h"
#include "platform/input/InputSource.h"
#include "platform/input/sdl/Bindings.h"

union SDL_Event;
struct _SDL_GameController;

namespace eng::sdlinput {

struct Touch {
  int64_t id = 0;     // SDL finger id; -1 for the emulating mouse
  float x = 0, y = 0;  // window fraction, origin top left [0..1]
  bool began = false;  // this frame
  bool ended = false;  // lifted this frame (reported once more, then dropped)
};

class SdlInput : public InputSource {
 public:
  explicit SdlInput(const BindingTable& table = defaultBindings());
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Replaces the binding table (a rebind in the settings): held controls
  // keep their state, and the new table answers from the next poll.
  void setBindings(const BindingTable& table);
  const BindingTable& bindings() const { return table_; }

  // Names in the table that SDL does not know (empty when all resolve).
  const std::vector<std::string>& unknownNames() const { return unknown_; }

  void handleEvent(const SDL_Event& e);
  void setMouseCaptured(bool captured) { mouseCaptured_ = captured; }
  // Touch mode: the mouse's buttons stand in for a finger only, never for
  // their bound controls (a click on the fire button must not also shoot
  // where the finger is not).
  void setTouchMode(bool on) { touchMode_ = on; }
  bool mouseCaptured() const { return mouseCaptured_; }
  // Everything up (focus lost: keys released elsewhere never reach us).
  void releaseAll();
  // Window size in pixels, for touch and pointer fractions.
  void setWindowSize(int w, int h) { windowW_ = w > 0 ? w : 1; windowH_ = h > 0 ? h : 1; }

  void poll(double now, InputState& out) override;

  // Touches (and the emulating mouse) as of the last poll.
  const std::vector<Touch>& touches() const { return touches_; }
  int controllersOpen() const { return int(pads_.size()); }
  // The device the player last pressed something on (keyboard and mouse
  // until a pad button or trigger is used).
  Device lastDevice() const { return lastDevice_; }
  // Pad navigation of menus: edges since the last call (d-pad or stick
  // flicks, A and B), for the UI's event system.
  struct MenuEdges {
    int moveX = 0, moveY = 0;  // -1, 0, +1 (y: +1 is up)
    bool submit = false, cancel = false;
  };
  MenuEdges takeMenuEdges();

 private:
  struct Resolved {
    InputButton button;
    ControlKind kind;
    int code;  // scancode, mouse button, wheel direction, pad button or axis
  };
  struct AxisResolved {
    InputAxis axis;
    int negative = -1, positive = -1, padAxis = -1;
    bool invertPad = false;
  };
  float padAxis(int axis) const;
  void stick(int axisX, int axisY, float& x, float& y) const;

  BindingTable table_;
  std::vector<Resolved> buttons_;
  std::vector<AxisResolved> axes_;
  std::vector<std::string> unknown_;
  std::array<bool, 512> keys_{}, keysSincePoll_{};
  std::array<bool, 8> mouse_{}, mouseSincePoll_{};
  int wheelUp_ = 0, wheelDown_ = 0;
  float mouseDx_ = 0, mouseDy_ = 0;
  bool mouseCaptured_ = false;
  bool touchMode_ = false;
  std::vector<_SDL_GameController*> pads_;
  std::array<bool, 32> padButtonsSincePoll_{};
  std::vector<Touch> touches_, pendingTouches_;
  int windowW_ = 1, windowH_ = 1;
  MenuEdges menu_;
  Device lastDevice_ = Device::KeyboardMouse;
};

// The HUD's names for the controls, read from the live table of `input` on
// the device the player last used: "F", "X / Mouse Middle", "Pad LB".
class SdlBindingNames : public BindingNames {
 public:
  explicit SdlBindingNames(const SdlInput& input) : input_(input) {}
  std::string describe(InputButton b) const override;
  // "leftshoulder" -> "Pad LB"; unknown names as "Pad <name>".
  static std::string padName(const std::string& sdlName);

 private:
  const SdlInput& input_;
};

}  // namespace eng::sdlinput
