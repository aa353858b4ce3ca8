#pragma once
// A UI image: a sprite (by asset name) tinted with the graphic's colour,
// optionally drawn only partly (fill), as for cooldown and health dials.
#include <string>

#include "platform/ui/Graphic.h"

namespace eng {

class Image : public Graphic {
 public:
  std::string sprite;     // sprite asset name; empty: a plain coloured rectangle
  float fillAmount = 1;   // part drawn [0..1]
};

}  // namespace eng
