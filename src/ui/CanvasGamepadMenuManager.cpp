/*
 * Prepares the buttons under a menu object for pad use and restores a selection whenever there is
 * none. start() gives each button its label colours and asks for a first selection; update() then
 * watches the event system and starts SelectFirstButton() when the selection is gone or inactive.
 */
#include "ui/CanvasGamepadMenuManager.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "ui/ButtonTextSelector.h"

namespace game {

ENG_COMPONENT(CanvasGamepadMenuManager) {
  t.field("normalColor", &CanvasGamepadMenuManager::normalColor, "label of buttons not selected")
      .field("selectedColor", &CanvasGamepadMenuManager::selectedColor, "label of the selected button")
      .field("lastSelected", &CanvasGamepadMenuManager::lastSelected, "the selection seen last frame")
      .routine("SelectFirstButton", &CanvasGamepadMenuManager::SelectFirstButton);
}

namespace {
// The buttons under the manager's object, in hierarchy order. The manager
// sits on the canvas; it does not need a Canvas component of its own.
void collect(const eng::SceneObject& o, bool includeInactive, std::vector<eng::Button*>& out) {
  // An inactive object makes everything below it inactive too, so the whole branch can be dropped.
  if (!includeInactive && !o.activeInHierarchy()) return;
  for (auto* b : o.getComponents<eng::Button>()) out.push_back(b);
  for (auto* ch : o.children()) collect(*ch, includeInactive, out);
}
}  // namespace

void CanvasGamepadMenuManager::start() {
  std::vector<eng::Button*> all;
  // Inactive buttons are included, so those shown later already have their colours.
  collect(object(), true, all);
  for (auto* b : all) {
    auto* sel = b->object().getComponent<ButtonTextSelector>();
    // An existing selector is reused, but its colours are replaced by the manager's.
    if (!sel) sel = b->object().addComponent<ButtonTextSelector>();
    sel->normalColor = normalColor;
    sel->selectedColor = selectedColor;
  }
  startRoutine("SelectFirstButton", SelectFirstButton());
}

void CanvasGamepadMenuManager::update() {
  eng::SceneObject* current = eng::EventSystem::of(runtime()).currentSelectedGameObject();
  // A selected object that has been hidden counts as no selection, since a pad could not usefully
  // move from it.
  if (current && current->activeInHierarchy()) {
    lastSelected = current;
    return;
  }
  // If no button qualifies, the selection stays empty and the next update() tries again.
  startRoutine("SelectFirstButton", SelectFirstButton());
}

eng::Routine CanvasGamepadMenuManager::SelectFirstButton() {
  // The buttons are gathered after the wait, so the choice rests on their state in that later
  // frame.
  co_await eng::nextFrame();
  std::vector<eng::Button*> active;
  collect(object(), false, active);
  for (auto* b : active) {
    // A button that is shown but not interactable is passed over in favour of the next in
    // hierarchy order.
    if (!b->object().activeInHierarchy() || !b->interactable) continue;
    auto& es = eng::EventSystem::of(runtime());
    es.clearSelection();
    es.setSelectedGameObject(&b->object());
    lastSelected = &b->object();
    co_return;
  }
}

}  // namespace game
