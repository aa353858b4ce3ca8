/*
 * Offers one operation that clears the target of a head-look component; when that reference is
 * unset it logs a warning naming this object and changes nothing else.
 */
#include "scene_utils/LookTargetNull.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(LookTargetNull) {
  t.field("myLookComponent", &LookTargetNull::myLookComponent, "the character's head-look")
      .op("StopFollowing", &LookTargetNull::StopFollowing);
}

void LookTargetNull::StopFollowing() {
  if (auto* look = myLookComponent.get()) {
    look->ClearTarget();
  } else {
    eng::log::warning("LookTargetNull on '{}': myLookComponent is not set", object().name());
  }
}

}  // namespace game
