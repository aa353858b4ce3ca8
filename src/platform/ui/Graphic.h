#pragma once
// Base of the UI elements that draw something (texts and images): a colour.
// Disabling the component hides the element.
#include "platform/math/Color4.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class Graphic : public SceneComponent {
 public:
  Color4 color = Color4::white();  // tint [0..1 per channel]
};

}  // namespace eng
