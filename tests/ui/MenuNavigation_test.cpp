// Pad navigation of menu canvases: the selection kept on a button, and the
// label colours that follow it.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"
#include "ui/ButtonTextSelector.h"
#include "ui/CanvasGamepadMenuManager.h"

using namespace eng;
using game::ButtonTextSelector;
using game::CanvasGamepadMenuManager;

namespace {

const Color4 kLabel{0.2f, 0.4f, 0.6f, 1};  // the labels' own colour in the scene

class MenuNavigation : public ::testing::Test, public test::SceneFixture {
 protected:
  // A menu with three buttons; `interactable` per button.
  void menu(std::vector<bool> interactable, std::vector<bool> active = {true, true, true}) {
    canvas = create("Menu");
    canvas->addComponent<Canvas>();
    for (size_t i = 0; i < interactable.size(); ++i) {
      auto* b = create("Button " + std::to_string(i), canvas);
      b->addComponent<Button>()->interactable = interactable[i];
      auto* label = create("Label", b)->addComponent<AdvancedText>();
      label->color = kLabel;
      // `active` is read for each entry of `interactable`, so it must be at least as long; the
      // default suits menus of up to three buttons.
      b->setActive(active[i]);
      buttons.push_back(b);
    }
    // The manager comes last, when the buttons, their labels and their active states are already
    // in place.
    manager = canvas->addComponent<CanvasGamepadMenuManager>();
  }
  SceneObject* selected() { return EventSystem::of(rt()).currentSelectedGameObject(); }
  // The `true` includes inactive children, so the label of a hidden button can be read as well.
  Color4 label(int i) { return buttons[size_t(i)]->getComponentInChildren<AdvancedText>(true)->color; }

  SceneObject* canvas = nullptr;
  CanvasGamepadMenuManager* manager = nullptr;
  std::vector<SceneObject*> buttons;
};

TEST_F(MenuNavigation, FirstButtonSelectionSkipsANonInteractableButton) {
  menu({false, true, true});
  step();
  EXPECT_EQ(selected(), nullptr) << "the selection waits a frame";
  step();
  EXPECT_EQ(selected(), buttons[1]);
  EXPECT_EQ(manager->lastSelected.get(), buttons[1]);
  EXPECT_EQ(label(1), Color4::yellow());
  EXPECT_EQ(label(0), kLabel) << "a label keeps its own colour until its first selection change";
  EXPECT_EQ(label(2), kLabel);
}

TEST_F(MenuNavigation, AClearedSelectionIsRestoredTwoFramesLater) {
  menu({true, true, true});
  step(4);  // the first selection and the routines that asked for it are done
  // The selection stood on button 0. Moving it down touches two labels: the one left turns red and
  // the one reached turns yellow.
  EventSystem::of(rt()).move(MoveDirection::Down);
  EXPECT_EQ(selected(), buttons[1]);
  EXPECT_EQ(label(0), Color4::red());
  EXPECT_EQ(label(1), Color4::yellow());

  // Pressing nothing clears the selection, which counts as a deselection for button 1 and turns
  // its label red at once.
  EventSystem::of(rt()).pointerPress(nullptr);  // a touch on empty space
  EXPECT_EQ(label(1), Color4::red());
  step();
  EXPECT_EQ(selected(), nullptr) << "the routine starts this frame";
  step();
  EXPECT_EQ(selected(), buttons[0]) << "and selects the first button one frame later";
  EXPECT_EQ(label(0), Color4::yellow());
}

TEST_F(MenuNavigation, ASelectionThatWentInactiveMovesToTheFirstButton) {
  menu({true, true, true});
  step(2);
  // Selecting the last button makes the outcome telling: only a real move can bring the selection
  // back to button 0.
  EventSystem::of(rt()).setSelectedGameObject(buttons[2]);
  // The manager gets a frame with button 2 selected and active before the button disappears.
  step();
  buttons[2]->setActive(false);
  step(2);
  EXPECT_EQ(selected(), buttons[0]);
}

TEST_F(MenuNavigation, EveryButtonIncludingInactiveOnesGetsTheCanvasColours) {
  menu({true, true, true}, {true, false, true});
  // The colours must be set before the first step, because that is when the buttons receive them.
  manager->normalColor = Color4::white();
  manager->selectedColor = Color4::green();
  step();
  // Button 1 is inactive here and is checked like the others, so a search limited to active
  // children would fail on it.
  for (auto* b : buttons) {
    auto* sel = b->getComponent<ButtonTextSelector>();
    ASSERT_TRUE(sel) << b->name();
    EXPECT_EQ(sel->normalColor, Color4::white());
    EXPECT_EQ(sel->selectedColor, Color4::green());
  }
  step();
  EXPECT_EQ(selected(), buttons[0]);
  EXPECT_EQ(label(0), Color4::green());

  auto* late = create("Late", canvas);
  late->addComponent<Button>();
  step(2);
  EXPECT_FALSE(late->getComponent<ButtonTextSelector>()) << "a button added after the first frame gets none";
}

TEST_F(MenuNavigation, NoSuitableButtonSelectsNothing) {
  // Each button fails just one condition: the first two are active but not interactable, the third
  // is interactable but inactive. Testing either condition alone would select something.
  menu({false, false, true}, {true, true, false});
  step(5);
  EXPECT_EQ(selected(), nullptr);
  // Finding no candidate is a normal outcome, so five frames of it must not log an error.
  EXPECT_EQ(log().countLevel(LogLevel::Error), 0) << log().dump();
}

}  // namespace
