#pragma once
// A UI button: clicked by touch, mouse or the pad's submit, or from code with
// click(). A click runs the designer's onClick calls, then code listeners
// (onClick.addListener).
#include "platform/math/Color4.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {

class Graphic;
class Image;

class Button : public SceneComponent {
 public:
  bool interactable = true;  // false: clicks and pad selection pass it by
  SceneEvent onClick;
  Ref<Graphic> targetGraphic;  // the button's image; the Image on its object when unset

  void awake() override;

  // Runs onClick when the button is active, enabled and interactable;
  // true when it did.
  bool click();

  // The button's image (its target graphic when that is an Image, else the
  // Image on its object); null when it has none.
  Image* image() const;
  // Colour of the target graphic; white when there is none.
  Color4 imageColor() const;
  // Logged and skipped when the button has no graphic.
  void setImageColor(Color4 c);
};

}  // namespace eng
