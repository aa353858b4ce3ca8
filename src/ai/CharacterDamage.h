#pragma once
// An NPC's hit points and death. What is here is what the behaviour needs
// today (the NPC's AI writes whether it stands on a navigation link, which
// decides how a body dropped there falls); damage, retaliation, ragdolls and
// dead replacements fill in around these fields.
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace game {

class CharacterDamage : public eng::SceneComponent {
 public:
  eng::SceneEvent onDie;       // invoked when the NPC dies
  float hitPoints = 100;       // current hit points
  bool IfDieOnNavLink = false; // the NPC stands on a navigation link (written by its AI every move)
};

}  // namespace game
