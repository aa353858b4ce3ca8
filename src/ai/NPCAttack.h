#pragma once
// An NPC's attack emitter (one or two per armed NPC). The framework only
// links it; casting, bursts and damage fill in around these settings.
#include "platform/scene/SceneComponent.h"

namespace game {

class NPCAttack : public eng::SceneComponent {
 public:
  float range = 100;     // [m]
  float damage = 10;     // lower bound of a shot's damage
  float fireRate = 0.1f; // [s]
  bool meleeAttack = false;
};

}  // namespace game
