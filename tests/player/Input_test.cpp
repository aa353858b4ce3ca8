// Scripted input and the InputControl flags it drives.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/input/InputSource.h"
#include "player/InputControl.h"
#include "player/ScriptedPlayer.h"

namespace game::test {
namespace {

using namespace eng;

// The end time is that of the latest entry to finish: the crouch starts at 3 and lasts 1.5, giving
// 4.5. Text after # is ignored, on a line of its own or behind an entry.
TEST(ScriptedInputText, ParsesEntriesAndRejectsABadScriptWhole) {
  ScriptedInput s;
  std::vector<std::string> errors;
  EXPECT_TRUE(s.parse("# walk, then jump\n0.5 axis moveY 1 2\n2.5 tap jump\n3 hold crouch 1.5  # duck\n", errors));
  EXPECT_TRUE(errors.empty());
  EXPECT_DOUBLE_EQ(s.endTime(), 4.5);

  ScriptedInput bad;
  // Five of the six lines are wrong, and each gives one error, so parsing goes on past a bad line.
  // The last line is valid but is dropped with the rest.
  EXPECT_FALSE(bad.parse("1 tap jmp\n-1 tap use\n2 hold use\n3 axis moveY x 1\n4 wave hello\n1 tap use\n", errors));
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0], "line 1: unknown button \"jmp\"");
  EXPECT_NE(errors[1].find("line 2: expected a start time"), std::string::npos);
  EXPECT_NE(errors[4].find("unknown entry \"wave\""), std::string::npos);
  EXPECT_DOUBLE_EQ(bad.endTime(), 0) << "nothing of a bad script is kept";
}

// In a window the script plays over the person's own controls: both are read.
TEST(ScriptedInputText, PlayedOverALiveSourceBothAreRead) {
  struct Live : InputSource {
    void poll(double, InputState& out) override {
      out.buttons[size_t(InputButton::Jump)] = true;
      out.axes[size_t(InputAxis::LookX)] = 2;
    }
  };
  ScriptedInput s;
  // Both entries start at 1 s, so the poll at 0.5 sees only the live source. At 1.0 the buttons
  // are joined, and the look axis gives 2 + 3 = 5.
  s.tap(InputButton::Use, 1).setAxis(InputAxis::LookX, 1, 0, 3);
  s.playOver(std::make_shared<Live>());
  InputState before, at;
  s.poll(0.5, before);
  s.poll(1.0, at);
  EXPECT_TRUE(before.held(InputButton::Jump) && !before.held(InputButton::Use));
  EXPECT_FLOAT_EQ(before.axis(InputAxis::LookX), 2);
  EXPECT_TRUE(at.held(InputButton::Jump) && at.held(InputButton::Use));
  EXPECT_FLOAT_EQ(at.axis(InputAxis::LookX), 5) << "a mouse turn and the script's turn add up";
}

// Runs the script through the full player rig, so the tests read InputControl's flags after a step
// and not the raw source.
class InputFlags : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    rig = buildRig(rt());
    step();
  }
  // Script entries are timed on the unscaled clock, so start times must be taken from it.
  double now() { return rt().time().unscaledTime(); }
  PlayerRig rig;
};

TEST_F(InputFlags, APressShorterThanAFrameIsSeenForOneFrame) {
  // The press starts and ends between two frames, so no frame time falls inside it; it must be
  // kept until a poll has seen it. Adding up the flags over ten steps counts the frames on which
  // each was set.
  rig.script->hold(InputButton::Jump, now() + 0.001, 0.001);
  int pressed = 0, held = 0;
  for (int i = 0; i < 10; ++i) {
    step();
    pressed += rig.input->jumpPress;
    held += rig.input->jumpHold;
  }
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(held, 1);
}

TEST_F(InputFlags, HoldsReleaseOnTime) {
  // The button is down from 0.05 to 0.25 s after now. The loop runs well past that, so a repeated
  // release would be counted too.
  rig.script->hold(InputButton::Use, now() + 0.05, 0.2);
  int releases = 0;
  bool wasHeld = false;
  while (now() < 0.6) {
    step();
    releases += rig.input->useRelease;
    wasHeld = wasHeld || rig.input->useHold;
  }
  EXPECT_TRUE(wasHeld);
  EXPECT_EQ(releases, 1);
}

TEST_F(InputFlags, MoveInputHasARadialDeadZone) {
  rig.input->deadzone = 0.2f;
  struct Case {
    float x, y, outX, outY;
  } cases[] = {{0.1f, 0.1f, 0, 0}, {0, 1, 0, 1}, {0, 0.6f, 0, 0.5f}, {1, 1, 0.70710678f, 0.70710678f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    // A 1 ms entry is read by the next step and is over before the next case sets its own value.
    rig.script->setAxis(InputAxis::MoveX, now(), 0.001, c.x);
    rig.script->setAxis(InputAxis::MoveY, now(), 0.001, c.y);
    step();
    EXPECT_NEAR(rig.input->moveX, c.outX, 1e-5);
    EXPECT_NEAR(rig.input->moveY, c.outY, 1e-5);
  }
}

TEST_F(InputFlags, DisabledInputReadsAsReleased) {
  rig.input->inputEnabled = false;
  // The script holds fire through all three steps, so only the flag can keep fireHold false.
  rig.script->hold(InputButton::Fire, now(), 1);
  step(3);
  EXPECT_FALSE(rig.input->fireHold);
}

TEST(ScriptedPlayerInstall, ABadScriptInstallsNothing) {
  eng::test::SceneFixture f;
  std::vector<std::string> errors;
  // The failing install comes first, while no source is set yet, so a null source shows that the
  // bad script left the runtime untouched.
  EXPECT_EQ(installScriptedPlayer(f.rt(), "0 tap nothing", errors), nullptr);
  EXPECT_EQ(f.rt().module<Input>().source(), nullptr);
  auto s = installScriptedPlayer(f.rt(), "0 tap use", errors);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(f.rt().module<Input>().source(), s.get());
}

}  // namespace
}  // namespace game::test
