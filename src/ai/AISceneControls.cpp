/*
 * Lets a scene steer groups of NPCs and react to them. The group commands log themselves and then
 * change flags, speeds, routes or factions on the listed NPCs, whose own code acts on them; a
 * further command deals damage to a list. The enemy lists work by polling: update() drops the dead
 * and gone, and fires OnDie once when the list is empty and moreToCome() expects nobody else. The
 * spawn variant feeds newly spawned NPCs into that list before the shared check runs. The contact
 * component passes on trigger events for a single NPC.
 */
#include "ai/AISceneControls.h"

#include <algorithm>

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/NPCSpawner.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(AICallsChange) {
  t.field("AIList", &AICallsChange::AIList, "the NPCs the commands apply to")
      .field("stopped", &AICallsChange::stopped, "the group's stop/resume state")
      .field("RestoreSpeedManual", &AICallsChange::RestoreSpeedManual, "write newRun/newWalk before stop/resume")
      .field("newRun", &AICallsChange::newRun, "run speed written [m/s, 0..100]").range(0, 100)
      .field("newWalk", &AICallsChange::newWalk, "walk speed written [m/s, 0..100]").range(0, 100)
      .op("FollowPlayer", &AICallsChange::FollowPlayer)
      .op("HuntPlayer", &AICallsChange::HuntPlayer)
      .op("ChangeWayPoint", &AICallsChange::ChangeWayPoint)
      .op("RemoveWayPoint", &AICallsChange::RemoveWayPoint)
      .op("StopAIAttack", &AICallsChange::StopAIAttack)
      .op("StopResumeAI", &AICallsChange::StopResumeAI)
      .op("WalkPatrol", &AICallsChange::WalkPatrol);
}

ENG_COMPONENT(AIApplyDamage) {
  t.field("CharacterDamageList", &AIApplyDamage::CharacterDamageList)
      .field("HitPoints", &AIApplyDamage::HitPoints, "damage dealt to each [0..1e6]").range(0, 1e6)
      .op("ChangeHitpoints", &AIApplyDamage::ChangeHitpoints);
}

ENG_COMPONENT(AiEnemyList) {
  t.field("CharacterDamageComponents", &AiEnemyList::CharacterDamageComponents)
      .field("OnDie", &AiEnemyList::OnDie)
      .field("DieInvoked", &AiEnemyList::DieInvoked);
}

ENG_COMPONENT(AiEnemySpawnList) {
  t.field("NPCSpawnerComponent", &AiEnemySpawnList::NPCSpawnerComponent)
      .field("CharacterDamageComponents", &AiEnemySpawnList::CharacterDamageComponents)
      .field("OnDie", &AiEnemySpawnList::OnDie)
      .field("DieInvoked", &AiEnemySpawnList::DieInvoked);
}

ENG_COMPONENT(AIOnContact) {
  t.field("AIComponent", &AIOnContact::AIComponent)
      .field("OnContact1Enter", &AIOnContact::OnContact1Enter)
      .field("OnContact2Exit", &AIOnContact::OnContact2Exit);
}

// ---- AICallsChange -------------------------------------------------------------

namespace {
template <class F>
void eachNpc(const std::vector<eng::Ref<AI>>& list, F&& f) {
  for (const auto& r : list)
    if (AI* ai = r.get()) f(*ai);
}

// One line per command, so a level's log shows what its triggers told the group.
void tell(const eng::SceneObject& o, const char* command, const std::vector<eng::Ref<AI>>& list) {
  // Counts the references that still resolve, so the log shows how many entries were reached
  // rather than the length of the list.
  long n = std::count_if(list.begin(), list.end(), [](const eng::Ref<AI>& r) { return bool(r); });
  eng::log::info("{}: {} for {} NPCs", o.name(), command, n);
}
}  // namespace

void AICallsChange::FollowPlayer() {
  tell(object(), "FollowPlayer", AIList);
  // Flips the flag per NPC instead of setting it: in a mixed group the followers stay and the
  // others follow. An NPC listed twice ends up unchanged.
  eachNpc(AIList, [](AI& ai) { ai.followPlayer = !ai.followPlayer; });
}
// The NPC's loop picks the flag up at its next tick.
void AICallsChange::HuntPlayer() {
  tell(object(), "HuntPlayer", AIList);
  // Also a flip per NPC. While the flag is set, CheckNewWaypoint() returns early, so a route
  // change made then does not restart the loop.
  eachNpc(AIList, [](AI& ai) { ai.huntPlayer = !ai.huntPlayer; });
}
void AICallsChange::ChangeWayPoint() {
  tell(object(), "ChangeWayPoint", AIList);
  // The routes may differ within the group, because an NPC switches to its own OtherWaypointGroup.
  // Its loop restarts one second later.
  eachNpc(AIList, [](AI& ai) { ai.ChangeWayPoint(); });
}
void AICallsChange::RemoveWayPoint() {
  tell(object(), "RemoveWayPoint", AIList);
  // Without a route chooseLoop() falls back to standing watch at state.startPosition, which the
  // start of an earlier patrol had moved to that route's first waypoint.
  eachNpc(AIList, [](AI& ai) { ai.RemoveWayPoint(); });
}
void AICallsChange::WalkPatrol() {
  tell(object(), "WalkPatrol", AIList);
  eachNpc(AIList, [](AI& ai) { ai.walkOnPatrol = !ai.walkOnPatrol; });
}

void AICallsChange::StopAIAttack() {
  tell(object(), "StopAIAttack", AIList);
  // ignoreFriendlyFire doubles as the memory of which way to switch, per NPC. In faction 1
  // CanSeeTarget leaves the player out until state.playerAttacked is set. The way back leads to
  // faction 3, whatever faction the NPC had before the first call.
  eachNpc(AIList, [](AI& ai) {
    if (ai.ignoreFriendlyFire) {
      ai.ignoreFriendlyFire = false;
      ai.ChangeFaction(3);
    } else {
      ai.ignoreFriendlyFire = true;
      ai.ChangeFaction(1);
    }
  });
}

void AICallsChange::StopResumeAI() {
  // Read once, so the whole group goes the same way, and flipped at the end even if the list is
  // empty.
  const bool wasStopped = stopped;
  tell(object(), wasStopped ? "StopResumeAI (resume)" : "StopResumeAI (stop)", AIList);
  eachNpc(AIList, [&](AI& ai) {
    // Must come before the branch, since a resume reads these values in the same call. With newRun
    // 6 and newWalk 2, a stop stores 6 and 2 and sets both speeds to 0; the resume then gives run
    // speed 6, agent speed 6 and walk speed 2.
    if (RestoreSpeedManual) {
      ai.state.newRun = newRun;
      ai.state.newWalk = newWalk;
    }
    if (wasStopped) {
      // Resuming takes the speeds from state.newRun and state.newWalk; the stop itself does not
      // save the speeds it overwrites.
      ai.runSpeed = ai.state.newRun;
      if (auto* agent = ai.object().getComponent<eng::NavAgent>()) agent->speed = ai.state.newRun;
      ai.walkSpeed = ai.state.newWalk;
    } else {
      ai.runSpeed = ai.walkSpeed = 0;
    }
  });
  stopped = !wasStopped;
}

// ---- AIApplyDamage ---------------------------------------------------------------

void AIApplyDamage::ChangeHitpoints() {
  const eng::Vec3 from = object().position();
  long n = std::count_if(CharacterDamageList.begin(), CharacterDamageList.end(), [](const auto& r) { return bool(r); });
  eng::log::info("{}: {} damage to {} NPCs", object().name(), HitPoints, n);
  // The damage is not shared out: with HitPoints 50 and three entries, each entry takes 50. Empty
  // references are skipped.
  for (const auto& r : CharacterDamageList)
    if (CharacterDamage* d = r.get()) d->ApplyDamage(HitPoints, eng::Vec3::zero(), from, {}, false, false, {}, 0);
}

// ---- enemy lists -----------------------------------------------------------------

void EnemyListBase::update() {
  // DieInvoked is a latch: once set, the list is neither checked nor pruned again.
  if (DieInvoked) return;
  // Tested before the pruning below, so OnDie comes one update after the last entry was removed.
  // With two dead neighbours, the first update removes one, the second the other, and the third
  // fires. A list that is empty from the start fires in its first update if nothing more is to
  // come.
  if (CharacterDamageComponents.empty() && !moreToCome()) {
    OnDie.invoke();
    DieInvoked = true;
    return;
  }
  // Entries whose object is gone count as dead, as do those that were never set.
  std::erase_if(CharacterDamageComponents, [](const eng::Ref<CharacterDamage>& r) { return !r; });
  // Forward over the list, one index per entry: an entry that slides into a
  // removed slot waits for the next frame, as the lists always have.
  for (size_t i = 0; i < CharacterDamageComponents.size(); ++i) {
    CharacterDamage* d = CharacterDamageComponents[i].get();
    if (d && d->hitPoints <= 0) CharacterDamageComponents.erase(CharacterDamageComponents.begin() + long(i));
  }
}

void AiEnemySpawnList::start() {
  // The damage list is meant to be as long as the spawn list; when it is
  // shorter it grows, rather than writing past its end.
  if (CharacterDamageComponents.size() < NPCSpawnerComponent.size()) {
    eng::log::warning(
        "AiEnemySpawnList on \"{}\": {} spawn points but {} damage entries; the list grows to match",
        object().name(), NPCSpawnerComponent.size(), CharacterDamageComponents.size());
    // Has to happen before the loop, which writes by spawner index.
    CharacterDamageComponents.resize(NPCSpawnerComponent.size());
  }
  for (size_t i = 0; i < NPCSpawnerComponent.size(); ++i) {
    NPCSpawner* s = NPCSpawnerComponent[i].get();
    // Replaces whatever the scene had put in this slot with the damage component on the spawner's
    // own object. A null result is pruned by the first shared update.
    CharacterDamageComponents[i] = s ? s->object().getComponent<CharacterDamage>() : nullptr;
  }
}

void AiEnemySpawnList::update() {
  if (!DieInvoked) {
    for (const auto& sp : NPCSpawnerComponent) {
      NPCSpawner* s = sp.get();
      if (!s) continue;
      for (const auto& r : s->Npcs) {
        AI* ai = r.get();
        CharacterDamage* d = ai ? ai->object().getComponent<CharacterDamage>() : nullptr;
        // A killed NPC leaves the damage list but may still be in the spawner's Npcs. Without
        // seen_ it would be added again in the next update, and the list would not stay empty long
        // enough to fire.
        if (!d || std::any_of(seen_.begin(), seen_.end(), [d](const auto& x) { return x.get() == d; })) continue;
        seen_.emplace_back(d);
        CharacterDamageComponents.emplace_back(d);
      }
    }
    // Drops expired references, so seen_ does not keep growing over many waves.
    std::erase_if(seen_, [](const auto& x) { return !x; });
  }
  // Runs after the collecting, so an NPC spawned since the last update is counted before the list
  // is judged empty.
  EnemyListBase::update();
}

// One spawner with NPCs still to come is enough to hold OnDie back, which covers the gap between
// two waves when the list is empty for a while. Unset spawner entries do not hold it back.
bool AiEnemySpawnList::moreToCome() {
  for (const auto& sp : NPCSpawnerComponent)
    if (NPCSpawner* s = sp.get(); s && s->moreToCome()) return true;
  return false;
}

// ---- AIOnContact -----------------------------------------------------------------

void AIOnContact::onTriggerEnter(eng::Collider& other) {
  // Compares objects, not hierarchies: a collider on a child of the NPC, such as a limb, does not
  // fire the event. With AIComponent unset nothing fires.
  if (AI* ai = AIComponent.get(); ai && &other.object() == &ai->object()) OnContact1Enter.invoke();
}

void AIOnContact::onTriggerExit(eng::Collider& other) {
  if (AI* ai = AIComponent.get(); ai && &other.object() == &ai->object()) OnContact2Exit.invoke();
}

}  // namespace game
