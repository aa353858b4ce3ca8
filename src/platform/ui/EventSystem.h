#pragma once
// The UI event system of one runtime: the current selection (the object a
// pad or keyboard acts on) and the notices sent when it changes.
//
//   auto& es = EventSystem::of(runtime);
//   es.setSelectedGameObject(&button->object());
//
// Components that want the notices implement SelectHandler next to
// SceneComponent; they get them while active and enabled. Selecting an
// object first deselects the previous one. A destroyed selection reads as
// none; an object deactivated while selected stays the selection until
// something else is selected or the selection is cleared.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Runtime.h"

namespace eng {

class Button;
class EventSystem;

struct BaseEventData {
  EventSystem* eventSystem = nullptr;
};

class SelectHandler {
 public:
  virtual ~SelectHandler() = default;
  virtual void onSelect(const BaseEventData&) {}
  virtual void onDeselect(const BaseEventData&) {}
};

enum class MoveDirection { Up, Down, Left, Right };

class EventSystem : public RuntimeModule {
 public:
  explicit EventSystem(Runtime& rt) : runtime_(rt) {}
  static EventSystem& of(Runtime& rt) { return rt.module<EventSystem>(); }

  // ---- selection ------------------------------------------------------
  SceneObject* currentSelectedGameObject() const { return selected_.get(); }
  // Deselects the old selection, then selects `o` (null clears). Selecting
  // the current selection again does nothing. Calls made from inside a
  // notice are refused (logged), as the selection is changing already.
  void setSelectedGameObject(SceneObject* o);
  void clearSelection() { setSelectedGameObject(nullptr); }
  int selectionChanges() const { return changes_; }

  // ---- input (desktop player, headless scripts) -----------------------
  // The pad or arrow keys: moves the selection to the previous (Up, Left)
  // or next (Down, Right) interactable, active button of the selection's
  // canvas, in hierarchy order; with nothing selected, to the first one of
  // the top canvas. False when nothing changed.
  bool move(MoveDirection d);
  // The pad's confirm: clicks the selected button. False when none clicked.
  bool submit();
  // A touch or mouse press: on a button it selects and clicks it; on empty
  // space (null) it clears the selection.
  void pointerPress(SceneObject* target);

 private:
  Runtime& runtime_;
  Ref<SceneObject> selected_;
  bool changing_ = false;
  int changes_ = 0;
};

}  // namespace eng
