/*
 * Keeps the level's list of AIs and, on request, picks a target for one of them. Each change of
 * the list through the register methods raises listVersion_, which makes the grid rebuild at the
 * next search. FindClosestTarget weighs the NPCs first and the player afterwards against the best
 * of them, then writes the choice straight into the searching AI's state.
 */
#include "ai/NPCRegistry.h"

#include <algorithm>

#include "ai/AI.h"
#include "ai/PlayerView.h"
#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

using namespace eng;

ENG_COMPONENT(NPCRegistry) {
  t.field("playerObj", &NPCRegistry::playerObj, "the player's root; found through the main camera when unset")
      .op("MoveFollowers", &NPCRegistry::MoveFollowers);
}

NPCRegistry* NPCRegistry::find(Runtime& runtime) {
  if (auto* o = runtime.find("NPC Manager")) return o->getComponent<NPCRegistry>();
  return nullptr;
}

void NPCRegistry::linkPlayer() {
  if (!playerObj) playerObj = PlayerViewService::viewOf(runtime()).body;
}

void NPCRegistry::awake() { linkPlayer(); }
// A second try for the case that the view had no body at awake; linkPlayer() changes nothing once
// playerObj is set.
void NPCRegistry::start() { linkPlayer(); }

void NPCRegistry::RegisterNPC(AI* ai) {
  if (ai) Npcs.emplace_back(ai);
  ++listVersion_;
}

void NPCRegistry::UnregisterNPC(AI* ai) {
  std::erase_if(Npcs, [ai](const Ref<AI>& r) { return r.get() == ai; });
  ++listVersion_;
}

// The relation isn't symmetric for numbers outside 1 to 3: faction 3 targets a candidate of
// faction 4, but a searcher of faction 4 targets nobody.
bool NPCRegistry::factionHostile(int searcher, int candidate) {
  switch (searcher) {
    case 1: return candidate == 2 || candidate == 3;
    case 2: return candidate == 1 || candidate == 3;
    case 3: return candidate != 3;
    default: return false;
  }
}

float NPCRegistry::playerCapsuleHeight() const { return PlayerViewService::viewOf(runtime()).capsuleHeight; }

void NPCRegistry::FindClosestTarget(SceneObject* npcObj, AI* ai, Vec3 p, float r, int f) {
  if (!ai) return;
  float nearest = r;
  SceneObject* player = playerObj.get();
  // The player's detection range shrinks while he sneaks, unless this NPC
  // has heard him already.
  float rp = r;
  const PlayerView view = PlayerViewService::viewOf(runtime());
  // With r = 40 and sneakRangeMod 0.4, a crouched player is noticed within 16 m and a prone one
  // within 12 m.
  if (view.prone) rp = r * 0.75f * ai->sneakRangeMod;
  else if (view.crouched) rp = r * ai->sneakRangeMod;
  if (ai->state.heardPlayer) rp = r;

  AI* best = nullptr;
  auto consider = [&](AI* c) {
    if (!c || c->NeutralBehavior) return;
    float d = Vec3::distance(c->object().position(), p);
    // Written as a negated "less than" so that a NaN distance is rejected too.
    if (!(d < r && d < nearest)) return;
    if (c == ai || &c->object() == npcObj) return;
    if (!factionHostile(f, c->factionNum)) return;
    // Asked last, so sight is tested only for hostile NPCs closer than the best so far.
    if (!ai->HasLineOfSightTo(&c->object(), c->eyeHeight)) return;
    best = c;
    nearest = d;  // strictly closer wins; ties keep the earlier one
  };
  // In list order either way: the grid only leaves out NPCs beyond the range.
  if (const std::vector<int>* nearby = grid_.near(Npcs, p, r, runtime().frame(), listVersion_)) {
    for (int i : *nearby) consider(Npcs[size_t(i)].get());
  } else {
    for (auto& ref : Npcs) consider(ref.get());
  }

  bool playerChosen = false;
  if (player) {
    float dp = Vec3::distance(player->position(), p);
    // The player must be nearer than the chosen NPC, and faction 1 doesn't pick him by distance.
    // huntPlayer overrides both rules and the range.
    playerChosen = (f != 1 && dp < rp && dp < nearest) || ai->huntPlayer;
  }
  if (playerChosen) {
    ai->state.target = player;
    ai->state.TargetAIComponent = nullptr;
    ai->state.targetEyeHeight = view.capsuleHeight * 0.25f;
  } else if (best) {
    ai->state.TargetAIComponent = best;
    ai->state.targetEyeHeight = best->eyeHeight;
    ai->state.target = &best->object();
    ai->state.lastVisibleTargetPosition = best->object().position() + best->object().up() * best->eyeHeight;
  }
}

int NPCRegistry::MoveFollowers(Vec3 position) {
  int moved = 0;
  // Snapshot: an order may make an NPC leave the list.
  auto npcs = Npcs;
  for (auto& ref : npcs) {
    AI* ai = ref.get();
    if (!ai || ai->factionNum != 1 || ai->leadPlayer) continue;
    if (!ai->followPlayer && !ai->orderedMove) continue;
    ai->GoToPosition(position, true);
    ai->followPlayer = false;
    if (moved == 0) {
      // Only the first NPC to move answers, so a group doesn't speak all at once.
      const std::string& line = random().value() < 0.5f ? ai->moveToFx1 : ai->moveToFx2;
      ai->Say(line, random().range(0.94f, 1.0f), false);
    }
    ++moved;
  }
  return moved;
}

}  // namespace game
