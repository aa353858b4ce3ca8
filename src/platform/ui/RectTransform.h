#pragma once
// Layout of a UI element, as simple as the drawing needs: a rectangle in
// canvas units placed inside its parent's rectangle (or the canvas's).
//
// Canvas space: origin at the canvas's bottom-left corner, x right, y up, in
// canvas units (the canvas's reference size; the desktop scales it to the
// window and flips y at its edge). The z components of the Vec3 fields are
// unused.
#include "platform/math/Vec3.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

struct UiRect {
  float x = 0, y = 0;          // bottom-left corner [canvas units]
  float width = 0, height = 0;  // [canvas units, >= 0]
  Vec3 center() const { return {x + width * 0.5f, y + height * 0.5f, 0}; }
  bool contains(float px, float py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

class RectTransform : public SceneComponent {
 public:
  Vec3 anchor{0.5f, 0.5f, 0};  // point of the parent rect the element hangs from [fraction 0..1 per axis]
  Vec3 pivot{0.5f, 0.5f, 0};   // point of this rect placed at the anchor [fraction 0..1 per axis]
  Vec3 anchoredPosition;       // offset of the pivot from the anchor [canvas units]
  Vec3 size{160, 30, 0};       // width and height [canvas units, >= 0]

  // This rectangle in canvas space, through the RectTransforms of the
  // parents up to the canvas (the canvas's full reference rectangle, or
  // 1920 x 1080 when there is no canvas above).
  UiRect canvasRect() const;
};

}  // namespace eng
