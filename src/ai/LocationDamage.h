#pragma once
// A body-part relay on an NPC's collider (layer 13, tag "Flesh"): hits on
// the part reach the NPC through it. The framework uses its link to the
// NPC's AI (the player's use on a friendly NPC commands it).
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class AI;

class LocationDamage : public eng::SceneComponent {
 public:
  eng::Ref<AI> AIComponent;       // the NPC this part belongs to
  float damageMultiplier = 1;
  float damageForce = 2.75f;
};

}  // namespace game
