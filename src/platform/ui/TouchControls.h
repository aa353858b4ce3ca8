#pragma once
// On-screen touch controls drawn on the game's canvases: buttons that hold
// an input control while a finger rests on them, a move stick, a look area,
// and the panel that shows them only in touch mode.
//
// The controls are UI objects (RectTransform, Image, labels), so designers
// place them in the scene like any HUD element. The runtime's TouchInput
// module takes the touches of the frame (window fractions, as the desktop's
// SDL fingers or its mouse give them, or a test's fake), and a
// TouchInputSource put in front of the real input source adds what they
// press to the frame's InputState. Each finger belongs to the control it
// first landed on until it lifts, so several fingers move and look at once;
// a finger that began on a UI button belongs to the button, not to these.
//
//   auto src = std::make_shared<TouchInputSource>(rt, keyboardAndMouse);
//   src->feed = [&](TouchInput& t) { t.setTouches(points, widthPx, heightPx); };
//   rt.module<Input>().setSource(src);
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/InputSource.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class SceneObject;

struct TouchPoint {
  int64_t id = 0;           // finger id; -1 for the mouse standing in for a finger
  float x = 0, y = 0;       // window fraction, origin top left [0..1]
  bool began = false;       // landed this frame
  bool ended = false;       // lifted this frame
  bool onUi = false;        // landed on a UI button, which took it
};

// Holds `control` (an input control by name: "fire", "jump", ...) while a
// finger rests on the element.
class TouchButton : public SceneComponent {
 public:
  std::string control;      // input control name
  bool held = false;        // a finger rests on it now

  // The control it holds; false (logged once) when the name is unknown.
  bool resolved(InputButton& out);

 private:
  std::string resolvedName_;
  bool known_ = false, reported_ = false;
  InputButton button_ = InputButton::Fire;
};

// A move stick: the finger's offset from where it landed, over `radius`,
// is the move input (x strafe, y forward), its length at most 1.
class TouchStick : public SceneComponent {
 public:
  float radius = 90;                 // full deflection [canvas units, > 0]
  Ref<SceneObject> knob;             // follows the finger (its RectTransform), when set
  Vec3 value;                        // deflection now [-1..1 per axis]
};

// Dragging on it turns the view.
class TouchLookArea : public SceneComponent {
 public:
  float degreesPerUnit = 0.18f;      // view turn per canvas unit of drag [deg]
};

// Shows its children only in touch mode.
class TouchPanel : public SceneComponent {
 public:
  void update() override;
  void start() override;
};

class TouchInput : public RuntimeModule {
 public:
  explicit TouchInput(Runtime& rt) : runtime_(rt) {}
  static TouchInput& of(Runtime& rt) { return rt.module<TouchInput>(); }

  // Touch mode: the panels show their controls.
  bool enabled = false;

  // This frame's fingers and the window they are on [pixels].
  void setTouches(std::vector<TouchPoint> touches, float windowWidth, float windowHeight);
  // Adds what the fingers hold and move to `out` (called once per poll).
  void contribute(InputState& out);
  // Fingers that rest on one of the controls now.
  int claimedCount() const { return int(claims_.size()); }

 private:
  struct Claim {
    Ref<SceneComponent> control;
    Vec3 start, last;  // canvas units
  };
  SceneComponent* controlAt(float fx, float fy, Vec3& canvasPoint);
  bool toCanvas(const SceneComponent& c, float fx, float fy, Vec3& out) const;
  Runtime& runtime_;
  std::vector<TouchPoint> touches_;
  float width_ = 1, height_ = 1;
  std::map<int64_t, Claim> claims_;
};

// The real source with the touch controls on top.
class TouchInputSource : public InputSource {
 public:
  TouchInputSource(Runtime& rt, std::shared_ptr<InputSource> inner) : runtime_(rt), inner_(std::move(inner)) {}
  void poll(double now, InputState& out) override;
  InputSource* inner() const { return inner_.get(); }
  // Called after the real source polled, to hand TouchInput this frame's
  // fingers (the desktop reads them from SDL then).
  std::function<void(TouchInput&)> feed;

 private:
  Runtime& runtime_;
  std::shared_ptr<InputSource> inner_;
};

}  // namespace eng
