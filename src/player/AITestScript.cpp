/*
 * Plays a timetable against the time since the level loaded: each update() first fires the cues
 * that have come due, then moves the player one step along the walk leg in force. start() settles
 * the player link and the pace that update() relies on. Cues come before the player check, so they
 * fire even in a level without a player.
 */
#include "player/AITestScript.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Runtime.h"
#include "player/PlayerMotor.h"

namespace game {

ENG_COMPONENT(AITestScript) {
  t.field("player", &AITestScript::player, "unset: the object tagged \"Player\"")
      .field("walkSpeed", &AITestScript::walkSpeed, "the player's pace [m/s, > 0]")
      .field("walk", &AITestScript::walk, "legs of the player's walk, in time order")
      .field("cues", &AITestScript::cues, "timed events, in time order");
}

void AITestScript::start() {
  if (!player) player = runtime().findWithTag("Player");
  if (!player) eng::log::error("AITestScript on \"{}\": no player to walk; the walk is skipped", object().name());
  // Written as a negated test so that a NaN pace is replaced too, along with zero and negative
  // ones.
  if (!(walkSpeed > 0)) {
    eng::log::warning("AITestScript on \"{}\": walkSpeed {} is not a pace; 2.5 m/s is used", object().name(),
                      walkSpeed);
    walkSpeed = 2.5f;
  }
}

void AITestScript::update() {
  const float t = float(time().timeSinceLevelLoad());
  while (nextCue_ < cues.size() && cues[nextCue_].time <= t) {
    // The index moves on before the cue runs, so each cue fires once.
    const TimedCue& c = cues[nextCue_++];
    if (!c.note.empty()) eng::log::info("Script: {}", c.note);
    c.cue.invoke();
  }
  eng::SceneObject* p = player.get();
  if (!p) return;
  const PlayerWalkLeg* leg = nullptr;
  // The last leg already due wins: with legs at 0, 5 and 9 s, a time of 6 s picks the one at 5 s.
  for (const PlayerWalkLeg& l : walk)
    if (l.time <= t) leg = &l;
  if (!leg) return;
  PlayerMotor* motor = p->getComponent<PlayerMotor>();
  const eng::Vec3 feet = motor ? motor->feetPosition() : p->position();
  eng::Vec3 to = leg->to;
  // The target takes the height of the feet, so the walk and its arrival test are purely
  // horizontal.
  to.y = feet.y;
  const eng::Vec3 d = to - feet;
  if (d.magnitude() < 1e-3f) return;
  const eng::Vec3 next = eng::Vec3::moveTowards(feet, to, walkSpeed * time().deltaTime());
  const float yaw = std::atan2(d.x, d.z) * eng::mathf::kRad2Deg;
  if (motor) {
    motor->Teleport(next, yaw);
  } else {
    p->setPosition(next);
    p->setEulerAngles({0, yaw, 0});
  }
}

}  // namespace game
