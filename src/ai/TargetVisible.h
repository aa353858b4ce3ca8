#pragma once
// Lets a scene react while an NPC sees its target: OnTargetVisible fires on
// every frame of visibility.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace game {

class AI;

class TargetVisible : public eng::SceneComponent {
 public:
  eng::Ref<AI> AIComponent;        // the NPC watched
  eng::SceneEvent OnTargetVisible;  // each frame its target is visible

  void update() override;
};

}  // namespace game
