#pragma once
// Tells the log what one NPC is doing, as it changes: the loop it runs, the
// waypoint it heads for, following or staying, seeing the player in front
// of it or not seeing him behind it, engaging. With a report interval it
// also says where it is now and then. For test levels, headless runs and
// designers tuning a level; it only reads the NPC.
#include <string>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class AI;

class AIReporter : public eng::SceneComponent {
 public:
  eng::Ref<AI> AIComponent;  // the NPC told about; unset: the AI on this object
  std::string label;         // name in the log; empty: the NPC object's name
  float reportInterval = 0;  // also report the position this often [s]; 0: only changes

  void start() override;
  void update() override;

 private:
  std::string name() const;
  std::string activity(const AI& ai) const;
  int waypoint_ = -2;  // -2: not known yet
  std::string activity_;
  bool following_ = false, sees_ = false, behind_ = false, known_ = false, jumping_ = false, climbing_ = false;
  float nextReport_ = 0;
  // The fight as last seen.
  void reportFight(AI& ai, const std::string& who);
  eng::Ref<eng::SceneObject> target_;
  int shots_ = -1;
  float hitPoints_ = -1;
  bool onHit_ = false, retreating_ = false, ranged_ = false;
};

}  // namespace game
