/*
 * Passes an NPC's entry on to the linked door's ChangeDoorState(), which toggles; the check of
 * door->open is what keeps an entry from closing the door.
 */
#include "interaction/AiOPenDoorFX.h"

#include "interaction/Doors.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(AiOPenDoorFX) { t.field("DoorScriptFXComponent", &AiOPenDoorFX::DoorScriptFXComponent); }

void AiOPenDoorFX::onTriggerEnter(eng::Collider& other) {
  DoorScriptFX* door = DoorScriptFXComponent.get();
  if (!door || door->open || other.object().tag() != "Flesh") return;
  if (usedFrame_ == runtime().frame()) return;
  // Recorded only after the checks above, so a collider with another tag does not use up the
  // frame.
  usedFrame_ = runtime().frame();
  door->ChangeDoorState();
}

}  // namespace game
