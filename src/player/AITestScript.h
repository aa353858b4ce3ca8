#pragma once
// The stage directions of an NPC test level: walks the player from point to
// point on a timetable and fires timed cues (SceneEvents, e.g. the player's
// command to a follower), saying each cue in the log. It lets a headless run
// show NPCs reacting to a player without anyone at the controls. Times are
// seconds since the level loaded.
#include <string>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace game {

// From `time` on, the player walks towards `to`.
struct PlayerWalkLeg {
  float time = 0;  // [s since the level loaded]
  eng::Vec3 to;    // the player's feet go here [world, m]
  static void describe(eng::RecordBuilder<PlayerWalkLeg>& r) {
    r.name("PlayerWalkLeg").field("time", &PlayerWalkLeg::time).field("to", &PlayerWalkLeg::to);
  }
};

// At `time`, `note` is logged and `cue` fires, once.
struct TimedCue {
  float time = 0;  // [s since the level loaded]
  std::string note;
  eng::SceneEvent cue;
  static void describe(eng::RecordBuilder<TimedCue>& r) {
    r.name("TimedCue").field("time", &TimedCue::time).field("note", &TimedCue::note).field("cue", &TimedCue::cue);
  }
};

class AITestScript : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> player;  // unset: the object tagged "Player"
  float walkSpeed = 2.5f;              // the player's pace [m/s, > 0]
  std::vector<PlayerWalkLeg> walk;     // in time order
  std::vector<TimedCue> cues;          // in time order

  void start() override;
  void update() override;

 private:
  size_t nextCue_ = 0;
};

}  // namespace game
