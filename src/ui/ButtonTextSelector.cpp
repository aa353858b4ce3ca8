/*
 * Paints a button's label in one of two colours as the UI selection arrives or leaves. Both
 * handlers go through paint(), which shares the label reference with start() and looks the label
 * up itself if it is still unset.
 */
#include "ui/ButtonTextSelector.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(ButtonTextSelector) {
  t.field("buttonText", &ButtonTextSelector::buttonText, "the label; unset: the first text on or under the button")
      .field("normalColor", &ButtonTextSelector::normalColor, "label when not selected")
      .field("selectedColor", &ButtonTextSelector::selectedColor, "label when selected");
}

void ButtonTextSelector::start() {
  // A label assigned beforehand is kept; only an unset one is searched for.
  if (!buttonText) buttonText = object().getComponentInChildren<eng::AdvancedText>();
}

void ButtonTextSelector::onSelect(const eng::BaseEventData&) { paint(selectedColor); }
void ButtonTextSelector::onDeselect(const eng::BaseEventData&) { paint(normalColor); }

void ButtonTextSelector::paint(eng::Color4 c) {
  // A selection can arrive before the first frame of this component.
  if (!buttonText) buttonText = object().getComponentInChildren<eng::AdvancedText>();
  if (auto* t = buttonText.get()) {
    t->color = c;
  } else if (!reportedNoLabel_) {
    // Limits the warning to one per component, since every selection change comes through here.
    reportedNoLabel_ = true;
    eng::log::warning("ButtonTextSelector on '{}': the button has no text to colour", object().name());
  }
}

}  // namespace game
