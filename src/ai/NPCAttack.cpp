#include "ai/NPCAttack.h"

#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(NPCAttack) {
  t.field("range", &NPCAttack::range, "[m]")
      .field("damage", &NPCAttack::damage, "lower bound of a shot's damage")
      .field("fireRate", &NPCAttack::fireRate, "[s]")
      .field("meleeAttack", &NPCAttack::meleeAttack);
}

}  // namespace game
