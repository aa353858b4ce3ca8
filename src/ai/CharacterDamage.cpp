#include "ai/CharacterDamage.h"

#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(CharacterDamage) {
  t.field("onDie", &CharacterDamage::onDie)
      .field("hitPoints", &CharacterDamage::hitPoints, "current hit points")
      .field("IfDieOnNavLink", &CharacterDamage::IfDieOnNavLink);
}

}  // namespace game
