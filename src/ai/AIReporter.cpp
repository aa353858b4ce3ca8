/*
 * Turns an NPC's state into log lines by comparing it, once per update, with what the previous
 * update stored. update() reads the AI's routines, sight flags, waypoint and link flags, logs what
 * differs, and hands the fight to reportFight(), which remembers its own values. The remembered
 * members are written after the comparisons; storing one earlier would hide the change it is there
 * to show. While the NPC is missing or disabled nothing is read or stored, so a change made
 * meanwhile shows up once it is enabled again.
 */
#include "ai/AIReporter.h"

#include <cmath>
#include <cstdio>

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/NPCAttack.h"
#include "ai/PlayerView.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/WorldLimits.h"
#include "ai/WaypointGroup.h"

namespace game {

ENG_COMPONENT(AIReporter) {
  t.field("AIComponent", &AIReporter::AIComponent, "the NPC told about; unset: the AI on this object")
      .field("label", &AIReporter::label, "name in the log; empty: the NPC's object name")
      .field("reportInterval", &AIReporter::reportInterval, "position reports this often [s]; 0: only changes")
      .range(0, eng::kMaxDuration);
}

namespace {

std::string metres(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", double(v));
  return buf;
}

std::string place(eng::Vec3 p) { return "(" + metres(p.x) + ", " + metres(p.z) + ")"; }

// Height is left out, as in place(): a player 4 m straight above the NPC is reported as 0.0 m
// away.
float flatDistance(eng::Vec3 a, eng::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

void AIReporter::start() {
  // The first position report is due one interval after the start, not in the first frame.
  nextReport_ = time().time() + reportInterval;
  if (!AIComponent) AIComponent = object().getComponent<AI>();
  if (!AIComponent) eng::log::warning("AIReporter on \"{}\": no AI to report on", object().name());
}

std::string AIReporter::name() const {
  if (!label.empty()) return label;
  const AI* ai = AIComponent.get();
  return ai ? ai->object().name() : object().name();
}

// The order is a priority: with AttackTarget and Patrol both running the answer is "attack".
// update() compares against "attack", "guard" and "patrol", so these words must stay the same in
// both places.
std::string AIReporter::activity(const AI& ai) const {
  if (ai.isRoutineRunning("AttackTarget")) return "attack";
  if (ai.isRoutineRunning("Patrol")) return "patrol";
  if (ai.isRoutineRunning("StandWatch")) return ai.followPlayer ? "follow" : "guard";
  return "idle";
}

void AIReporter::update() {
  AI* ai = AIComponent.get();
  if (!ai || !ai->isActiveAndEnabled()) return;
  const std::string who = name();
  const eng::Vec3 pos = ai->object().position();
  eng::SceneObject* player = ai->state.playerTransform.get();

  const std::string act = activity(*ai);
  // Sight of the player.
  const bool onPlayer = ai->targetIsPlayer();
  const bool sees = onPlayer && ai->state.targetVisible;
  // Cannot be true together with sees, which needs targetVisible set. playerIsBehind comes from
  // the field-of-view step of AI::CanSeeTarget.
  const bool behind = onPlayer && ai->state.playerIsBehind && !ai->state.targetVisible;
  // Logged on the change from false to true. Losing sight is silent but clears sees_, so the next
  // sighting is logged again.
  if (player && sees && !sees_)
    eng::log::info("{}: sees the player in front of it, {} m away", who, metres(flatDistance(pos, player->position())));
  if (player && behind && !behind_)
    eng::log::info("{}: does not see the player behind it, {} m away", who,
                   metres(flatDistance(pos, player->position())));
  // What it does.
  if (act != activity_) {
    if (act == "guard") eng::log::info("{}: stands watch at {}", who, place(ai->state.startPosition));
    else if (act == "attack") eng::log::info("{}: engages its target", who);
  }
  // known_ is still false in the first update, so the flag the NPC starts with is taken over
  // silently and later flips are logged.
  if (known_ && ai->followPlayer != following_) {
    if (ai->followPlayer) eng::log::info("{}: told to follow, follows the player", who);
    else eng::log::info("{}: told to stay, stays at {}", who, place(ai->state.startPosition));
  }
  // The waypoint it heads for, and the links on the way.
  if (act == "patrol") {
    // -1 means no route, or a waypoint that is not on it; that is stored but not logged. If the
    // route lists a waypoint twice, the later position wins.
    int index = -1, count = 0;
    if (const WaypointGroup* g = ai->waypointGroup.get()) {
      count = int(g->wayPoints.size());
      for (int i = 0; i < count; ++i)
        if (g->wayPoints[size_t(i)].get() == ai->state.curWayPoint.get()) index = i;
    }
    if (index != waypoint_ && index >= 0)
      eng::log::info("{}: patrols, heading for waypoint {} of {} at {}", who, index + 1, count,
                     place(ai->state.curWayPoint->position()));
    // Stored inside the patrol branch, so an NPC that breaks off for a fight and returns to the
    // same waypoint does not announce it again.
    waypoint_ = index;
  }
  const bool jumping = ai->state.BlockJumpNavLink;
  const bool climbing = ai->state.ClimbExit || ai->state.ClimbHumanExit || ai->state.ClimbNativeExit;
  if (jumping && !jumping_) eng::log::info("{}: jumps across a gap", who);
  if (climbing && !climbing_) eng::log::info("{}: climbs a ladder", who);
  jumping_ = jumping;
  climbing_ = climbing;

  const float t = time().time();
  if (reportInterval > 0 && t >= nextReport_) {
    // Counted from this frame, not from the missed due time, so a long frame gives one report and
    // no burst. With an interval of 5, due at 10 and reached at 10.2, the next is due at 15.2.
    nextReport_ = t + reportInterval;
    if (player) {
      eng::log::info("{}: at {}, {} m from the player, {}", who, place(pos), metres(flatDistance(pos, player->position())),
                     act);
    }
    else
      eng::log::info("{}: at {}, {}", who, place(pos), act);
  }

  reportFight(*ai, who);
  activity_ = act;
  following_ = ai->followPlayer;
  sees_ = sees;
  behind_ = behind;
  known_ = true;
}

namespace {
// The player tests come first, so his body, his lean object and their children all read as "the
// player". After that, a part "Head" below an NPC "Guard" becomes "Guard's Head", while the NPC's
// own object gives its plain name.
std::string nameOf(const AI& ai, const eng::SceneObject* o) {
  if (!o) return "nothing";
  if (ai.targetIsPlayer() && o == ai.state.target.get()) return "the player";
  if (const eng::SceneObject* p = ai.state.playerTransform.get(); p && (o == p || o->isChildOf(p))) return "the player";
  if (const PlayerView v = PlayerViewService::viewOf(ai.runtime()); v.lean && (o == v.lean || o->isChildOf(v.lean)))
    return "the player";
  // A body part is told by its NPC and the part.
  if (const AI* owner = o->getComponentInParent<AI>(); owner && &owner->object() != o)
    return owner->object().name() + "'s " + o->name();
  return o->name();
}
}  // namespace

void AIReporter::reportFight(AI& ai, const std::string& who) {
  eng::SceneObject* tgt = ai.state.target.get();
  // Losing the target is silent, but it empties target_, so picking the same target up again is
  // logged.
  if (tgt && tgt != target_.get()) eng::log::info("{}: targets {}", who, nameOf(ai, tgt));
  target_ = tgt;
  // Shots of whichever emitter is in use.
  int shots = 0;
  NPCAttack* emitter = ai.state.NPCAttackComponent.get();
  // The sum runs over all emitters found, so a change of emitter does not look like a shot: with
  // counts of 3 and 10 it stays 13 whichever is in use.
  for (NPCAttack* e : ai.object().getComponentsInChildren<NPCAttack>(true)) shots += e->shotsTotal();
  // shots_ starts at -1, which makes the first call just set the baseline. Several shots between
  // two updates give one line, with the latest struck object.
  if (shots_ >= 0 && shots > shots_ && emitter) {
    eng::SceneObject* struck = emitter->lastStruck.get();
    const char* verb = emitter->isMeleeAttack ? "strikes at" : "fires at";
    if (struck)
      eng::log::info("{}: {} {}, hits {}", who, verb, tgt ? nameOf(ai, tgt) : "its last target", nameOf(ai, struck));
    else
      eng::log::info("{}: {} {}, misses", who, verb, tgt ? nameOf(ai, tgt) : "its last target");
  }
  shots_ = shots;
  if (const CharacterDamage* cd = ai.state.CharacterDamageComponent.get()) {
    // Healing moves the stored value without a line, and a drop to 0 or below is not logged as a
    // hit. Rounding up keeps a survivor with 0.4 points from being shown with 0.
    if (hitPoints_ >= 0 && cd->hitPoints < hitPoints_ && cd->hitPoints > 0)
      eng::log::info("{}: is hit, {} hit points left", who, int(std::ceil(cd->hitPoints)));
    hitPoints_ = cd->hitPoints;
  }
  if (ai.state.IsOnHit && !onHit_) eng::log::info("{}: reels from the hit", who);
  onHit_ = ai.state.IsOnHit;
  if (ai.state.isRetreating && !retreating_) eng::log::info("{}: is surrounded and falls back", who);
  retreating_ = ai.state.isRetreating;
  // ranged_ starts false, so a hybrid NPC that begins with its ranged attack gets this line in the
  // first call.
  if (ai.HybridAttack && ai.state.RangedAttackActive != ranged_)
    eng::log::info("{}: switches to its {} attack", who, ai.state.RangedAttackActive ? "ranged" : "melee");
  ranged_ = ai.state.RangedAttackActive;
}

}  // namespace game
