#pragma once
// Collectibles that answer "PickUpItem": ammunition for one weapon, and
// health. A pickup that is used up first frees what is stuck to it (impact
// marks become inactive, arrows fall out and can be picked up again).
#include <string>

#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace eng {
class SceneObject;
}

namespace game {

class AmmoPickup : public eng::SceneComponent {
 public:
  int weaponNumber = 0;        // weaponOrder index it feeds
  int ammoToAdd = 1;
  bool removeOnUse = true;
  int objectPoolIndex = 0;     // pool it returns to; 0 = not pooled (destroyed)
  std::string pickupSound, fullSound;  // clip names

  bool used = false;           // it was taken and is gone (until a pool hands it out again)

  void PickUpItem(eng::SceneObject* user);
  void onEnable() override;
};

class HealthPickup : public eng::SceneComponent {
 public:
  float healthToAdd = 25;
  bool removeOnUse = true;
  std::string pickupSound, fullSound;

  bool used = false;

  void PickUpItem(eng::SceneObject* user);
};

// Detaches and deactivates the impact marks under `o` and lets its stuck
// arrows fall free as usable items.
void freeStuckObjects(eng::SceneObject& o);

}  // namespace game
