#pragma once
// Colours a button's label by whether the button holds the UI selection.
// The label keeps its own colour until the first selection change.
#include "platform/math/Color4.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"

namespace game {

class ButtonTextSelector : public eng::SceneComponent, public eng::SelectHandler {
 public:
  eng::Ref<eng::AdvancedText> buttonText;             // the label; unset: the first text on or under the button
  eng::Color4 normalColor = eng::Color4::red();       // label when not selected
  eng::Color4 selectedColor = eng::Color4::yellow();  // label when selected

  void start() override;
  void onSelect(const eng::BaseEventData&) override;
  void onDeselect(const eng::BaseEventData&) override;

 private:
  void paint(eng::Color4 c);
  bool reportedNoLabel_ = false;
};

}  // namespace game
