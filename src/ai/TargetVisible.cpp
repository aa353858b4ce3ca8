/*
 * Polls the watched NPC's state on every update and invokes the event while its target is visible;
 * without an NPC nothing fires.
 */
#include "ai/TargetVisible.h"

#include "ai/AI.h"
#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(TargetVisible) {
  t.field("AIComponent", &TargetVisible::AIComponent, "the NPC watched")
      .field("OnTargetVisible", &TargetVisible::OnTargetVisible);
}

void TargetVisible::update() {
  if (AI* ai = AIComponent.get(); ai && ai->state.targetVisible) OnTargetVisible.invoke();
}

}  // namespace game
