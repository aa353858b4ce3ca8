// The UI model headless: buttons, the event system's selection, font
// fallback lists and their notices, layout, and UI from a scene file.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace eng;

namespace {

// Each test gets its own runtime from SceneFixture, but the fonts are reached without one and need
// their own cleanup.
class Ui : public ::testing::Test, public test::SceneFixture {
 protected:
  // fonts::get keeps one asset per name for the whole process. Without the reset, fallback lists
  // and version counts would leak from one test into the next.
  ~Ui() override { fonts::resetAll(); }
  // The Image is what setImageColor and imageColor work on. A null parent makes the button a root
  // object.
  Button* button(const std::string& name, SceneObject* parent) {
    auto* o = create(name, parent);
    o->addComponent<Image>();
    return o->addComponent<Button>();
  }
};

// Records the notices in order.
class SelectRecorder : public SceneComponent, public SelectHandler {
 public:
  // Must be set before the first notice arrives, as both handlers write through it unchecked.
  // Recorders may share one list, which is how the order across objects is seen.
  std::vector<std::string>* out = nullptr;
  void onSelect(const BaseEventData&) override { out->push_back("select " + object().name()); }
  void onDeselect(const BaseEventData&) override { out->push_back("deselect " + object().name()); }
};

// Listeners run in the order they were added, and click() tells whether they ran at all.
TEST_F(Ui, ButtonClicksOnlyWhenActiveEnabledAndInteractable) {
  auto* canvas = create("Menu");
  canvas->addComponent<Canvas>();
  Button* b = button("Play", canvas);
  std::vector<int> order;
  b->onClick.addListener([&] { order.push_back(1); });
  b->onClick.addListener([&] { order.push_back(2); });
  EXPECT_TRUE(b->click());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));

  // Each case turns off exactly one of the three conditions. All three are restored at the end of
  // the loop body, so a refusal can only come from the condition under test.
  struct Case { const char* what; bool interactable, enabled, active; };
  for (Case c : {Case{"not interactable", false, true, true}, Case{"disabled", true, false, true},
                 Case{"inactive", true, true, false}}) {
    order.clear();
    b->interactable = c.interactable;
    b->setEnabled(c.enabled);
    b->object().setActive(c.active);
    EXPECT_FALSE(b->click()) << c.what;
    EXPECT_TRUE(order.empty()) << c.what;
    b->interactable = true;
    b->setEnabled(true);
    b->object().setActive(true);
  }
}

TEST_F(Ui, ButtonImageColourGoesToItsImage) {
  Button* b = button("Play", nullptr);
  b->setImageColor({1, 1, 1, 120.0f / 255});
  EXPECT_EQ(b->image()->color, Color4(1, 1, 1, 120.0f / 255));
  EXPECT_EQ(b->imageColor(), b->image()->color);

  // With no Image beside it the button cannot keep a colour: setting one only logs a warning, and
  // reading gives white rather than the red just asked for.
  auto* bare = create("Bare")->addComponent<Button>();
  bare->setImageColor(Color4::red());
  EXPECT_TRUE(log().contains("Button on 'Bare': no image to colour", LogLevel::Warning));
  EXPECT_EQ(bare->imageColor(), Color4::white());
}

TEST_F(Ui, SelectionSendsDeselectThenSelectToActiveHandlers) {
  std::vector<std::string> notes;
  auto* a = create("A");
  auto* b = create("B");
  a->addComponent<SelectRecorder>()->out = &notes;
  auto* rb = b->addComponent<SelectRecorder>();
  rb->out = &notes;
  auto& es = EventSystem::of(rt());

  es.setSelectedGameObject(a);
  es.setSelectedGameObject(a);  // again: nothing
  es.setSelectedGameObject(b);
  // The selection is still cleared below; only the notice is dropped, so the list ends with
  // "select B" and has no "deselect B".
  rb->setEnabled(false);
  es.clearSelection();  // a disabled handler hears nothing
  EXPECT_EQ(notes, (std::vector<std::string>{"select A", "deselect A", "select B"}));
  EXPECT_EQ(es.currentSelectedGameObject(), nullptr);

  es.setSelectedGameObject(a);
  rt().destroy(a);
  // The step lets the destruction take effect before the selection is read again.
  step();
  EXPECT_EQ(es.currentSelectedGameObject(), nullptr) << "a destroyed selection reads as none";
}

TEST_F(Ui, PadMovesAndSubmitsOverInteractableButtonsInHierarchyOrder) {
  auto* canvas = create("Menu");
  canvas->addComponent<Canvas>();
  Button* play = button("Play", canvas);
  Button* locked = button("Locked", canvas);
  Button* quit = button("Quit", canvas);
  locked->interactable = false;
  int quits = 0;
  quit->onClick.addListener([&] { ++quits; });
  auto& es = EventSystem::of(rt());

  // With nothing selected, the first move picks the first button instead of stepping past it.
  EXPECT_TRUE(es.move(MoveDirection::Down));
  EXPECT_EQ(es.currentSelectedGameObject(), &play->object());
  EXPECT_TRUE(es.move(MoveDirection::Down));
  EXPECT_EQ(es.currentSelectedGameObject(), &quit->object()) << "the locked button is passed by";
  EXPECT_FALSE(es.move(MoveDirection::Down)) << "the last button stays selected";
  // Submit clicks the selected button, so its listeners run just as for a pointer press.
  EXPECT_TRUE(es.submit());
  EXPECT_EQ(quits, 1);

  es.pointerPress(nullptr);  // a touch on empty space
  EXPECT_EQ(es.currentSelectedGameObject(), nullptr);
  // A press on a button both selects and clicks it, which takes the count from 1 to 2.
  es.pointerPress(&quit->object());
  EXPECT_EQ(es.currentSelectedGameObject(), &quit->object());
  EXPECT_EQ(quits, 2);
}

TEST_F(Ui, FallbackListRefusesUnsetFontsAndRemovesOneOccurrence) {
  FontRef main = fonts::get("Test Main"), cjk = fonts::get("Test CJK");
  EXPECT_EQ(fonts::get("Test Main"), main) << "one asset per name";
  EXPECT_EQ(fonts::get(""), nullptr);

  EXPECT_FALSE(main->appendFallback(nullptr));
  EXPECT_TRUE(log().contains("FontAsset 'Test Main': refused to add an unset font to the fallback list", LogLevel::Warning));
  // Duplicates are accepted. After two appends, one removal leaves one entry, which the size check
  // shows.
  main->appendFallback(cjk);
  main->appendFallback(cjk);
  EXPECT_TRUE(main->removeFallback(cjk));
  EXPECT_EQ(main->fallbackFonts().size(), 1u);
  EXPECT_FALSE(main->removeFallback(nullptr));
}

TEST_F(Ui, FontNoticeRelaysOutEveryEnabledTextUsingIt) {
  FontRef main = fonts::get("Test Main");
  auto* t1 = create("T1")->addComponent<AdvancedText>();
  auto* t2o = create("T2");
  // The font is set before the text is enabled, as a scene file does.
  t2o->setActive(false);
  auto* t2 = t2o->addComponent<AdvancedText>();
  t2->font = main;
  t1->font = main;
  // t1 was already enabled when it got its font, so it is turned off and on to go through enabling
  // with the font set. The count of exactly 1 below also shows that it does not listen twice.
  t1->setEnabled(false);
  t1->setEnabled(true);
  t2o->setActive(true);

  main->notifyPropertiesChanged();
  EXPECT_EQ(t1->layoutRebuilds(), 1);
  EXPECT_EQ(t2->layoutRebuilds(), 1);
  t2o->setActive(false);
  main->notifyPropertiesChanged();
  EXPECT_EQ(t1->layoutRebuilds(), 2);
  EXPECT_EQ(t2->layoutRebuilds(), 1) << "a hidden text does not listen";
  // The version counts the notices sent, two here, however many texts heard them.
  EXPECT_EQ(main->propertiesVersion(), 2u);
}

TEST_F(Ui, RectsNestInsideTheirParentsAndTheCanvas) {
  auto* canvas = create("HUD");
  auto* c = canvas->addComponent<Canvas>();
  c->referenceWidth = 1000;
  c->referenceHeight = 500;
  auto* panel = create("Panel", canvas)->addComponent<RectTransform>();
  // The right edge is at 1000 and the pivot is the panel's own right edge, so its left side is at
  // 1000 - 200 = 800. Anchor and pivot y of 0 put its bottom at 0.
  panel->anchor = {1, 0, 0};  // bottom right
  panel->pivot = {1, 0, 0};
  panel->size = {200, 100, 0};
  // Anchor and pivot are left at their defaults, which the results show to be the centre. In x
  // that is 800 + 100 (half the panel) + 10 (offset) - 10 (half the icon) = 900, and in y it is 50
  // - 20 - 10 = 20.
  auto* icon = create("Icon", &panel->object())->addComponent<RectTransform>();
  icon->anchoredPosition = {10, -20, 0};
  icon->size = {20, 20, 0};
  UiRect p = panel->canvasRect(), i = icon->canvasRect();
  EXPECT_FLOAT_EQ(p.x, 800);
  EXPECT_FLOAT_EQ(p.y, 0);
  EXPECT_FLOAT_EQ(i.x, 800 + 100 + 10 - 10);
  EXPECT_FLOAT_EQ(i.y, 50 - 20 - 10);
}

TEST_F(Ui, MenuFromASceneFile) {
  // The click action names its target by the object's id, "menu", not by its name, and here the
  // target is the button's own parent. Alignment is given as a number, 4 for MiddleCenter, and the
  // label's colour leaves out alpha.
  ASSERT_TRUE(loadJson(R"({"objects": [
    {"id": "menu", "name": "Menu", "components": [{"type": "Canvas"}], "children": [
      {"id": "play", "name": "Play", "components": [
        {"type": "Image", "fields": {"color": [1, 1, 1, 0.5], "sprite": "button"}},
        {"type": "Button", "fields": {"onClick": [{"target": "menu", "component": "SceneObject", "op": "SetActive", "arg": false}]}}],
       "children": [{"name": "Label", "components": [{"type": "AdvancedText", "fields": {
          "text": "Play", "font": "Test Scene Font", "alignment": 4, "color": [1, 0, 0]}}]}]}]}]})"))
      << (errors.empty() ? "" : errors[0].text());
  auto* menu = rt().find("Menu");
  auto* b = rt().find("Menu/Play")->getComponent<Button>();
  auto* label = menu->getComponentInChildren<AdvancedText>();
  ASSERT_TRUE(b && label);
  EXPECT_EQ(label->font, fonts::find("Test Scene Font"));
  EXPECT_EQ(label->alignment, TextAlignment::MiddleCenter);
  EXPECT_EQ(b->imageColor(), Color4(1, 1, 1, 0.5f));
  // The canvas finds the button among its descendants without any registration in the scene file.
  EXPECT_EQ(menu->getComponent<Canvas>()->buttons().size(), 1u);
  // The click deactivates the menu, and with it the button whose click is still running, so
  // click() has to cope with its own object going inactive.
  b->click();
  EXPECT_FALSE(menu->activeSelf());
}

}  // namespace
