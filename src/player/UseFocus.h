#pragma once
// What the player's use action rests on, for the HUD's use prompt: the
// FPSPlayer casts its use ray every frame and writes here; the pickups
// (the framework's and the interaction's collectibles) tell it what was just
// picked up. Readers never cast a ray or link the player's roles.
#include <cstdint>
#include <string>

#include "platform/scene/Handle.h"

namespace eng {
class Runtime;
class SceneObject;
}  // namespace eng

namespace game {

class UseFocus {
 public:
  // ---- the use ray, this frame ------------------------------------------
  eng::Ref<eng::SceneObject> target;  // object of the collider the ray rests on; none when nothing is in reach
  bool usable = false;                // it is tagged "Usable": a tap would reach it
  uint64_t frame = 0;                 // the frame the ray was cast in

  // ---- the last pickup -----------------------------------------------------
  eng::Ref<eng::SceneObject> pickedUp;  // may be inactive (collected) or gone (destroyed)
  std::string pickedUpName;             // its object's name at the pickup, for when it is gone
  double pickedUpTime = -16;            // game time of the pickup [s]
  int pickups = 0;                      // pickups told so far; a reader sees a new one by this

  void notePickedUp(eng::SceneObject& item, double now);
  void clearTarget(uint64_t frameNow);

  // The runtime's focus, made on first use (the FPSPlayer does it on creation).
  static UseFocus& install(eng::Runtime& runtime);
  // None until a player made it.
  static UseFocus* of(const eng::Runtime& runtime);
};

}  // namespace game
