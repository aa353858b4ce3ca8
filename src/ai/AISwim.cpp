/*
 * One call overwrites the speeds and attack ranges of each listed NPC that still exists, keeping
 * no copy of the old values.
 */
#include "ai/AISwim.h"

#include "ai/AI.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/WorldLimits.h"

namespace game {

ENG_COMPONENT(AISwim) {
  t.field("AIList", &AISwim::AIList, "the NPCs that start swimming")
      .field("NewSRangeBackup", &AISwim::NewSRangeBackup, "attack range while swimming [m]")
      .range(0, eng::kMaxWorldSize)
      .op("ActivateSwim", &AISwim::ActivateSwim);
}

void AISwim::ActivateSwim() {
  for (auto& ref : AIList) {
    AI* ai = ref.get();
    if (!ai) continue;
    // Without a swim controller the NPC keeps its current one but still gets the values below.
    if (auto* m = ai->state.AnimStateMachine.get(); m && !ai->AnimControllerSwim.empty())
      m->setController(ai->AnimControllerSwim);
    if (auto* a = ai->state.agent.get()) a->speed = ai->runSpeed;
    ai->runSpeed = ai->RunSwimSpeed;
    ai->walkSpeed = ai->WalkSwimSpeed;
    // Both distances become equal, 3 m by default, so a target's height no longer selects a
    // different reach.
    ai->shootRange = ai->NewSRange = NewSRangeBackup;
  }
}

}  // namespace game
