#pragma once
// Keeps some button of a menu canvas selected, so that a pad always has a
// selection to move from, and gives every button of the canvas the label
// colours that show which one is selected (through ButtonTextSelector).
#include "platform/math/Color4.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class CanvasGamepadMenuManager : public eng::SceneComponent {
 public:
  eng::Color4 normalColor = eng::Color4::red();         // label of buttons not selected
  eng::Color4 selectedColor = eng::Color4::yellow();    // label of the selected button
  eng::Ref<eng::SceneObject> lastSelected;              // the selection seen last frame

  void start() override;
  void update() override;

  // Waits a frame, then selects the first active, interactable button under
  // the canvas (hierarchy order); none when there is no such button.
  eng::Routine SelectFirstButton();
};

}  // namespace game
