// The immediate-mode GUI: drawers while enabled, one click per press, the
// press taken by the first button it lands on, the tint and the skin's
// font size.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Gui.h"

namespace eng {
namespace {

class Gui_ : public ::testing::Test, public test::SceneFixture {
 protected:
  void SetUp() override {
    owner = create("Menu")->addComponent<SceneComponent>();
    Gui::of(rt()).addDrawer(*owner, [this](Gui& g) {
      g.color = {1, 1, 1, 0.5f};
      g.box({0, 0, 200, 200}, "Title");
      if (g.button({10, 10, 100, 40}, "A")) ++clicksA;
      if (g.button({10, 10, 100, 40}, "B")) ++clicksB;  // right over A
      GuiStyle big = g.skin.button;
      big.fontSize = 30;
      g.button({10, 60, 100, 40}, "C", big);
    });
  }
  Gui& gui() { return Gui::of(rt()); }
  SceneComponent* owner = nullptr;
  int clicksA = 0, clicksB = 0;
};

TEST_F(Gui_, APressClicksTheFirstButtonUnderItOnce) {
  gui().pass(800, 600);
  ASSERT_EQ(gui().drawn().size(), 4u);
  gui().press(50, 30);
  gui().pass(800, 600);
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(clicksB, 0) << "the press was used up by A";
  gui().pass(800, 600);
  EXPECT_EQ(clicksA, 1) << "no second click without a second press";
  gui().press(500, 500);  // on nothing: lost, not kept for later
  gui().pass(800, 600);
  gui().pass(800, 600);
  EXPECT_EQ(clicksA, 1);
}

TEST_F(Gui_, StylesTintAndFontSizes) {
  gui().skin.fontSize = 18;
  gui().pass(800, 600);
  EXPECT_EQ(gui().find("A")->style.fontSize, 18);
  EXPECT_EQ(gui().find("C")->style.fontSize, 30);
  EXPECT_FLOAT_EQ(gui().find("Title", GuiCommand::Kind::Box)->style.normalText.a, 0.5f);
  EXPECT_EQ(gui().color, Color4::white()) << "the tint lasts one drawer's pass";
}

TEST_F(Gui_, OnlyEnabledLiveDrawersDraw) {
  owner->setEnabled(false);
  gui().pass(800, 600);
  EXPECT_TRUE(gui().drawn().empty());
  EXPECT_FALSE(gui().hasDrawers());
  owner->setEnabled(true);
  gui().pass(800, 600);
  EXPECT_FALSE(gui().drawn().empty());
  rt().destroy(&owner->object());
  step();
  gui().pass(800, 600);
  EXPECT_TRUE(gui().drawn().empty());
  EXPECT_FALSE(gui().pressButton("A"));
}

}  // namespace
}  // namespace eng
