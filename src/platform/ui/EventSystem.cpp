/*
 * Keeps one selected object per runtime and turns directional, confirm and pointer input into
 * selection changes and button clicks. move() and pointerPress() both end in
 * setSelectedGameObject(), which notifies the old object's handlers, stores the new selection,
 * then notifies the new object's handlers. submit() clicks whatever is selected at that moment.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace eng {

namespace {
// Receivers are gathered before any is called: a handler may deactivate or
// destroy things.
std::vector<Ref<SceneComponent>> handlersOn(SceneObject* o) {
  std::vector<Ref<SceneComponent>> out;
  if (!o || o->destroyed()) return out;
  for (auto& c : o->components())
    if (dynamic_cast<SelectHandler*>(c.get())) out.emplace_back(c.get());
  return out;
}

template <class F>
void deliver(const std::vector<Ref<SceneComponent>>& handlers, F&& f) {
  for (auto& r : handlers) {
    SceneComponent* c = r.get();
    // Checked right before the call, because an earlier handler in the same list may have
    // destroyed or disabled this component.
    if (!c || c->destroyed() || !c->isActiveAndEnabled()) continue;
    f(*dynamic_cast<SelectHandler*>(c));
  }
}
}  // namespace

void EventSystem::setSelectedGameObject(SceneObject* o) {
  if (changing_) {
    log::warning("EventSystem: selection of '{}' refused while the selection is changing",
                 o ? o->name() : std::string("none"));
    return;
  }
  if (o && o->destroyed()) o = nullptr;
  SceneObject* old = selected_.get();
  if (old == o) return;
  changing_ = true;
  BaseEventData data{this};
  deliver(handlersOn(old), [&](SelectHandler& h) { h.onDeselect(data); });
  // Until here handlers still read the old object as the selection; onSelect handlers already see
  // the new one and the raised count.
  selected_ = o;
  ++changes_;
  deliver(handlersOn(o), [&](SelectHandler& h) { h.onSelect(data); });
  changing_ = false;
}

bool EventSystem::move(MoveDirection d) {
  SceneObject* cur = currentSelectedGameObject();
  Canvas* canvas = cur ? Canvas::of(*cur) : nullptr;
  if (!canvas) {
    auto canvases = Canvas::all(runtime_);
    if (canvases.empty()) return false;
    canvas = canvases.back();
  }
  std::vector<Button*> candidates;
  for (auto* b : canvas->buttons())
    if (b->interactable && b->isActiveAndEnabled()) candidates.push_back(b);
  if (candidates.empty()) return false;
  auto it = std::find_if(candidates.begin(), candidates.end(), [cur](Button* b) { return &b->object() == cur; });
  Button* next = nullptr;
  // A selection that is not a candidate, or none, starts at the front whatever the direction. With
  // A, B, C and B selected, Up gives A and Down gives C; Down from C leaves next null, as there is
  // no wrapping.
  if (it == candidates.end()) {
    next = candidates.front();
  } else if (d == MoveDirection::Up || d == MoveDirection::Left) {
    if (it != candidates.begin()) next = *(it - 1);
  } else if (it + 1 != candidates.end()) {
    next = *(it + 1);
  }
  if (!next) return false;
  setSelectedGameObject(&next->object());
  return true;
}

bool EventSystem::submit() {
  SceneObject* cur = currentSelectedGameObject();
  if (!cur || !cur->activeInHierarchy()) return false;
  auto* b = cur->getComponent<Button>();
  return b && b->click();
}

void EventSystem::pointerPress(SceneObject* target) {
  Button* b = target ? target->getComponent<Button>() : nullptr;
  // A press on an object without a usable button clears the selection just as empty space does.
  if (!b || !b->interactable || !b->isActiveAndEnabled()) {
    clearSelection();
    return;
  }
  setSelectedGameObject(target);
  b->click();
}

}  // namespace eng
