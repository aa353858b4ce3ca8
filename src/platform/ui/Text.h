#pragma once
// UI texts. `Text` is the basic one (built-in font); `AdvancedText` renders
// with a font asset and its fallback list and lays out right to left when
// asked, for scripts the main font lacks (Chinese, Japanese, Korean, Thai,
// Arabic, Persian).
#include <string>

#include "platform/scene/SceneComponent.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace eng {

enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text : public Graphic {
 public:
  std::string text;                                // UTF-8
  float fontSize = 24;                             // [canvas units, > 0]
  TextAlignment alignment = TextAlignment::UpperLeft;
};

class AdvancedText : public Graphic {
 public:
  std::string text;                                // UTF-8
  float fontSize = 36;                             // [canvas units, > 0]
  TextAlignment alignment = TextAlignment::UpperLeft;
  FontRef font;                                    // asset name in scenes; unset: the default font
  bool isRightToLeftText = false;                  // lay the text out right to left

  // Times the text was relaid out because its font announced a change.
  int layoutRebuilds() const { return layoutRebuilds_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void subscribe();
  void unsubscribe();
  FontRef subscribedFont_;
  int listener_ = 0;
  int layoutRebuilds_ = 0;
};

}  // namespace eng
