#include "ai/LocationDamage.h"

#include "ai/AI.h"
#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(LocationDamage) {
  t.field("AIComponent", &LocationDamage::AIComponent, "the NPC this part belongs to")
      .field("damageMultiplier", &LocationDamage::damageMultiplier)
      .field("damageForce", &LocationDamage::damageForce);
}

}  // namespace game
