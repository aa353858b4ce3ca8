#pragma once
// A trigger volume at a door that opens it when an NPC walks in: NPC body
// parts carry the "Flesh" tag. It never closes the door.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class DoorScriptFX;

class AiOPenDoorFX : public eng::SceneComponent {
 public:
  eng::Ref<DoorScriptFX> DoorScriptFXComponent;

  void onTriggerEnter(eng::Collider& other) override;

 private:
  // An NPC's dozen body parts enter in the same step: one use of the door
  // per frame, so a locked door rattles once rather than twelve times.
  int usedFrame_ = -1;
};

}  // namespace game
