#pragma once
// A UI canvas: the root of a menu or HUD. Everything under its object that
// carries UI components is drawn on it, in hierarchy order.
#include <vector>

#include "platform/scene/SceneComponent.h"

namespace eng {

class Button;
class RectTransform;

class Canvas : public SceneComponent {
 public:
  float referenceWidth = 1920;   // canvas units across [> 0]
  float referenceHeight = 1080;  // canvas units down [> 0]
  int sortingOrder = 0;          // higher canvases draw on top

  // Buttons under the canvas's object in hierarchy order (depth first,
  // parents before children). Without includeInactive, only those whose
  // object is active in the hierarchy.
  std::vector<Button*> buttons(bool includeInactive = false) const;

  // The canvas an object is drawn on: the nearest Canvas on it or above it.
  static Canvas* of(const SceneObject& o);
  // Active, enabled canvases of a runtime, by sortingOrder then creation.
  static std::vector<Canvas*> all(const Runtime& rt);
};

}  // namespace eng
