#pragma once
// On a ladder link's object: while an NPC climbs a link of this component's
// area, the climber turns to face the ladder (`target`'s rotation), and the
// climbing sound is on while a climber is assigned. TravelToPoint assigns
// the climber when its agent steps onto the link.
#include <string>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class NavAgent;
class NavLink;
class AudioSource;
}  // namespace eng

namespace game {

class AILinkLadder : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> target;  // orientation the climber turns to
  bool Climbing = false;              // an NPC is on a link of this area
  bool AgentAssigned = false;         // the climber's agent is taken over
  float rotationSpeed = 15;           // turn rate factor [1/s, >= 0]
  eng::Ref<eng::SceneObject> NPC;     // the climbing NPC
  eng::Ref<eng::NavLink> Link;        // not used
  eng::Ref<eng::NavAgent> agent;      // the climber's agent
  eng::Ref<eng::AudioSource> ClimbSource;  // climbing sound, on while a climber is assigned
  std::string Area = "ClimbHuman";    // area name that counts as climbing

  void update() override;

 private:
  void release();
};

}  // namespace game
