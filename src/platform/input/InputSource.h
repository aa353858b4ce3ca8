#pragma once
// Where the player's controls come from. A source fills one InputState per
// frame; the runtime's Input module keeps this frame's and last frame's
// state so that presses and releases are edges, seen for exactly one frame.
//
// Axes:
//   MoveX, MoveY        strafe and forward [-1..1]
//   LookX, LookY        view turn this frame from a mouse [degrees at
//                       sensitivity 1; right and up positive]
//   StickLookX/Y        view turn rate from a stick [-1..1]
// Sources: ScriptedInput (timed presses, holds and axes) for tests and
// headless runs; the desktop player installs keyboard, mouse, gamepad and
// touch sources of its own.
#include <array>
#include <memory>
#include <string_view>

#include "platform/scene/Runtime.h"

namespace eng {

enum class InputButton {
  Fire, Zoom, Reload, FireMode, DpadUp, Melee, Flashlight, Grenade,
  Jump, Crouch, Prone, Sprint, LeanLeft, LeanRight, Use,
  NextWeapon, PrevWeapon, Drop, ViewToggle, OrderFollowers, BulletTime, Pause,
  Slot1, Slot2, Slot3, Slot4, Slot5, Slot6, Slot7, Slot8, Slot9,  // weapon slots by number
  WeaponWheel,  // opens and closes the touch weapon wheel
  Count
};
enum class InputAxis { MoveX, MoveY, LookX, LookY, StickLookX, StickLookY, Count };

constexpr int kButtonCount = int(InputButton::Count);
constexpr int kAxisCount = int(InputAxis::Count);

// Names used by scripts and key maps ("fire", "moveY", ...); false when unknown.
bool buttonFromName(std::string_view name, InputButton& out);
bool axisFromName(std::string_view name, InputAxis& out);
const char* buttonName(InputButton b);
const char* axisName(InputAxis a);

struct InputState {
  std::array<bool, kButtonCount> buttons{};
  std::array<float, kAxisCount> axes{};
  bool held(InputButton b) const { return buttons[size_t(b)]; }
  float axis(InputAxis a) const { return axes[size_t(a)]; }
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Fills `out` (cleared by the caller) for the frame at unscaled time `now`.
  virtual void poll(double now, InputState& out) = 0;
};

// The runtime's input: polls the installed source once per frame (phase 3)
// and answers held / pressed / released. Without a source everything reads
// as released and zero.
class Input : public RuntimeModule {
 public:
  explicit Input(Runtime& runtime) : runtime_(runtime) {}

  void setSource(std::shared_ptr<InputSource> source) { source_ = std::move(source); }
  InputSource* source() const { return source_.get(); }

  bool held(InputButton b) const { return current_.held(b); }
  bool pressed(InputButton b) const { return current_.held(b) && !previous_.held(b); }
  bool released(InputButton b) const { return !current_.held(b) && previous_.held(b); }
  float axis(InputAxis a) const { return current_.axis(a); }
  const InputState& state() const { return current_; }

  int order() const override { return -200; }
  void input() override;

 private:
  Runtime& runtime_;
  std::shared_ptr<InputSource> source_;
  InputState current_, previous_;
};


}  // namespace eng
