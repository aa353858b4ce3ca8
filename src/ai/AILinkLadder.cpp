/*
 * Turns a climbing NPC to face its ladder and switches the climbing sound with the climb.
 * TravelToPoint hands a climber over by filling the empty NPC field, and the next update caches
 * its agent and starts to watch it. While the agent is on a link of the right area the climber
 * turns a little each frame; release ends the climb once the agent has left the link, is gone or
 * is disabled.
 */
#include "ai/AILinkLadder.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"
#include "platform/math/Quat.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavAreas.h"
#include "platform/navigation/NavLink.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(AILinkLadder) {
  t.field("target", &AILinkLadder::target, "orientation the climber turns to")
      .field("Climbing", &AILinkLadder::Climbing)
      .field("AgentAssigned", &AILinkLadder::AgentAssigned)
      .field("rotationSpeed", &AILinkLadder::rotationSpeed, "turn rate factor [1/s, >= 0]").range(0, 1e6)
      .field("NPC", &AILinkLadder::NPC, "the climbing NPC (set by the NPC)")
      .field("ClimbSource", &AILinkLadder::ClimbSource, "climbing sound, on while a climber is assigned")
      .field("Area", &AILinkLadder::Area, "navigation area that counts as climbing");
}

void AILinkLadder::update() {
  // 1. Take over a newly assigned climber.
  if (NPC && !AgentAssigned) {
    agent = NPC->getComponent<eng::NavAgent>();
    AgentAssigned = true;
    if (ClimbSource) ClimbSource->setEnabled(true);
  }
  // 2. A climber whose agent was destroyed or switched off has left the
  // ladder as surely as one that stepped off it.
  eng::NavAgent* a = agent.get();
  if (!a || !a->isActiveAndEnabled()) {
    if (AgentAssigned) release();
    return;
  }
  // 3.
  if (a->isOnOffMeshLink() && a->currentLinkData().area == eng::navAreaFromName(Area)) Climbing = true;
  // 4.
  if (!a->isOnOffMeshLink()) {
    release();
    return;
  }
  // 5.
  if (Climbing && target)
    if (eng::SceneObject* climber = NPC.get())
      climber->setRotation(eng::Quat::slerp(climber->rotation(), target->rotation(), rotationSpeed * time().deltaTime()));
}

// Emptying NPC is what frees the ladder: TravelToPoint fills that field only while it is empty, so
// a second NPC on the link gets no turn until this has run.
void AILinkLadder::release() {
  Climbing = false;
  AgentAssigned = false;
  agent.reset();
  NPC.reset();
  if (ClimbSource) ClimbSource->setEnabled(false);
}

}  // namespace game
