/*
 * Rebuilds the readout string from the two counts in each lateUpdate() and copies it, with the
 * visibility flag, to the Text on the same object if there is one.
 */
#include "player/AmmoText.h"

#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

namespace game {

ENG_COMPONENT(AmmoText) {
  t.field("showReserve", &AmmoText::showReserve).field("textEnabled", &AmmoText::textEnabled);
}

void AmmoText::Refresh() {
  text = showReserve ? std::to_string(magazineCount) + " / " + std::to_string(reserveCount)
                     : std::to_string(magazineCount);
  if (auto* t = object().getComponent<eng::Text>()) {
    t->text = text;
    t->setEnabled(textEnabled);
  }
}

void AmmoText::lateUpdate() { Refresh(); }

}  // namespace game
