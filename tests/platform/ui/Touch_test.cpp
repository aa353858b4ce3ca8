// The on-screen touch controls: a finger belongs to the control it landed
// on, so one thumb moves while the other looks; buttons hold while touched
// (a tap is seen for a frame); UI buttons keep their fingers; the panel
// shows only in touch mode.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TouchControls.h"

using namespace eng;

namespace {

// A 1920 x 1080 canvas on a 960 x 540 window: one canvas unit is half a pixel.
class Touch : public ::testing::Test, public test::SceneFixture {
 protected:
  // Everything is built and touch mode switched on before a test's first step(). The source polls
  // the same runtime the controls live in, so touches set on TouchInput reach them.
  Touch() {
    panelObj = create("Touch Panel");
    panelObj->addComponent<Canvas>();
    panelObj->addComponent<TouchPanel>();
    // Covers canvas x and y 0 to 400. A finger 100 units from where it landed gives full
    // deflection.
    stick = place<TouchStick>("Stick", {0, 0, 0}, {0, 0, 0}, {400, 400, 0});
    stick->radius = 100;
    // Covers the right half at full height, x 960 to 1920, so it lies under the fire button as
    // well.
    look = place<TouchLookArea>("Look", {0.5f, 0, 0}, {0, 0, 0}, {960, 1080, 0});
    look->degreesPerUnit = 0.5f;
    // Anchored and pivoted at the bottom right corner, so it covers x 1720 to 1920 and y 0 to 200.
    // The overlap with the look area is wanted: a touch at (1850, 80) is inside both.
    fire = place<TouchButton>("Fire", {1, 0, 0}, {1, 0, 0}, {200, 200, 0}, "fire");
    TouchInput::of(rt()).enabled = true;
    source = std::make_shared<TouchInputSource>(rt(), nullptr);
  }
  // The control name is used for a TouchButton only; the stick and look area ignore it.
  template <class T>
  T* place(const char* name, Vec3 anchor, Vec3 pivot, Vec3 size, const char* control = nullptr) {
    SceneObject* o = create(name, panelObj);
    auto* r = o->addComponent<RectTransform>();
    r->anchor = anchor;
    r->pivot = pivot;
    r->size = size;
    T* c = nullptr;
    c = o->addComponent<T>();
    if constexpr (std::is_same_v<T, TouchButton>) c->control = control;
    return c;
  }
  // Canvas units to window fractions.
  static TouchPoint at(int64_t id, float cx, float cy, bool began = false, bool ended = false) {
    // Canvas y runs up while the window fraction runs down, hence the flip: cy 1080 becomes 0 and
    // cy 0 becomes 1.
    return {id, cx / 1920, 1 - cy / 1080, began, ended, false};
  }
  // Hands over the full set of fingers for one frame and reads it into a fresh state. Whatever
  // carries over between polls, such as which control owns a finger, is therefore held by the
  // touch code and not by the result.
  InputState poll(std::vector<TouchPoint> t) {
    TouchInput::of(rt()).setTouches(std::move(t), 960, 540);
    InputState s;
    source->poll(0, s);
    return s;
  }
  SceneObject* panelObj;
  TouchStick* stick;
  TouchLookArea* look;
  TouchButton* fire;
  std::shared_ptr<TouchInputSource> source;
};

TEST_F(Touch, OneThumbMovesWhileTheOtherLooksAndAThirdFires) {
  step();
  // Both fingers must land first, since the next poll is measured against this one. Finger 1 then
  // goes 100 units up, which is the stick's radius, and finger 2 goes 10 right and 4 down, which
  // at 0.5 degrees a unit is a turn of 5 and -2.
  poll({at(1, 200, 200, true), at(2, 1200, 500, true)});
  InputState s = poll({at(1, 200, 300), at(2, 1210, 496), at(3, 1850, 80, true)});
  EXPECT_NEAR(s.axis(InputAxis::MoveY), 1.0f, 1e-4f) << "100 units up is full forward";
  EXPECT_FLOAT_EQ(s.axis(InputAxis::MoveX), 0.0f);
  EXPECT_NEAR(s.axis(InputAxis::LookX), 5.0f, 1e-3f);
  EXPECT_NEAR(s.axis(InputAxis::LookY), -2.0f, 1e-3f);
  EXPECT_TRUE(s.held(InputButton::Fire)) << "the button lies over the look area and wins";
  EXPECT_EQ(TouchInput::of(rt()).claimedCount(), 3);
  // The move thumb slides onto the look area: it still moves.
  s = poll({at(1, 600, 200), at(2, 1210, 496), at(3, 1850, 80)});
  // The thumb is now 400 units right of where it landed, four times the radius, so the value is
  // held at 1.
  EXPECT_NEAR(s.axis(InputAxis::MoveX), 1.0f, 1e-4f);
  EXPECT_NEAR(s.axis(InputAxis::LookX), 0.0f, 1e-4f) << "a resting finger turns nothing";
  s = poll({at(1, 600, 200, false, true), at(2, 1210, 496), at(3, 1850, 80, false, true)});
  EXPECT_TRUE(s.held(InputButton::Fire)) << "held on the frame it lifts";
  EXPECT_FLOAT_EQ(s.axis(InputAxis::MoveX), 0.0f);
  s = poll({at(2, 1210, 496)});
  EXPECT_FALSE(s.held(InputButton::Fire));
  EXPECT_EQ(TouchInput::of(rt()).claimedCount(), 1);
}

TEST_F(Touch, AQuickTapIsSeenAndFingersOnUiButtonsOrOffModeAreLeftAlone) {
  step();
  // The finger lands and lifts within a single poll, so no later frame could show the press.
  InputState s = poll({at(1, 1850, 80, true, true)});
  EXPECT_TRUE(s.held(InputButton::Fire));
  TouchPoint ui = at(2, 1850, 80, true);
  ui.onUi = true;
  s = poll({ui});
  EXPECT_FALSE(s.held(InputButton::Fire));
  // The flag alone hides nothing yet: the panel acts on it during the next step, here and when it
  // is turned on again.
  TouchInput::of(rt()).enabled = false;
  step();
  EXPECT_FALSE(fire->object().activeSelf()) << "the panel hides its controls";
  s = poll({at(3, 1850, 80, true)});
  EXPECT_FALSE(s.held(InputButton::Fire));
  TouchInput::of(rt()).enabled = true;
  step();
  EXPECT_TRUE(fire->object().activeSelf());
}

TEST_F(Touch, AnUnknownControlNameIsReported) {
  // Centred on the canvas, it covers x 910 to 1010 and y 490 to 590, so the touch at (960, 540)
  // lands on it.
  auto* b = place<TouchButton>("Odd", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {100, 100, 0}, "teleport");
  step();
  InputState s = poll({at(1, 960, 540, true)});
  EXPECT_TRUE(log().contains("TouchButton on 'Odd': \"teleport\" is no input control; the button holds nothing"));
  EXPECT_FALSE(s.held(InputButton::Fire));
  EXPECT_TRUE(b->held) << "it is touched, it just holds nothing";
}

}  // namespace
