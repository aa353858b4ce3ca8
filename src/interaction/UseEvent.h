#pragma once
// The simplest usable thing: when the player uses its object (the object is
// tagged "Usable" and receives "PickUpItem"), it logs a line and fires an
// event. Levels wire consoles, switches and signs with it.
#include <string>

#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
}

namespace game {

class UseEvent : public eng::SceneComponent {
 public:
  std::string message;    // logged on each use; empty: nothing is logged
  bool once = false;      // only the first use counts
  eng::SceneEvent onUsed;  // fired on each use that counts
  int uses = 0;           // uses so far (scratch)

  void PickUpItem(eng::SceneObject* user);
};

}  // namespace game
