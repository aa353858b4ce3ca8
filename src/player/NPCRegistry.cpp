/*
 * Keeps the list of NPCs and chooses targets from it. RegisterNPC and UnregisterNPC change the
 * list and raise listVersion_, which FindClosestTarget passes to the grid together with the frame
 * number when it asks for nearby entries. linkPlayer gathers the player's components, whose stance
 * and capsule height feed the same search. MoveFollowers walks the list for a player's order and
 * sends faction 1 NPCs to a position.
 */
#include "player/NPCRegistry.h"

#include <algorithm>

#include "ai/AI.h"
#include "platform/core/Log.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/WeaponEffects.h"

namespace game {

using namespace eng;

ENG_COMPONENT(NPCRegistry) {
  t.field("playerObj", &NPCRegistry::playerObj, "the player's root; found through the main camera when unset")
      .op("MoveFollowers", &NPCRegistry::MoveFollowers);
}

// The lookup goes by object name, so renaming the "NPC Manager" object makes this return null.
NPCRegistry* NPCRegistry::find(Runtime& runtime) {
  if (auto* o = runtime.find("NPC Manager")) return o->getComponent<NPCRegistry>();
  return nullptr;
}

// Fills only links that are still empty. It runs in awake and again in start, so parts that were
// not there the first time are picked up and links already set are kept.
void NPCRegistry::linkPlayer() {
  CameraControl* cc = nullptr;
  if (auto* cam = Camera::main(runtime())) cc = cam->object().getComponent<CameraControl>();
  if (!playerObj && cc) playerObj = cc->playerObj;
  if (auto* p = playerObj.get()) {
    if (!PlayerMotorComponent) PlayerMotorComponent = p->getComponent<PlayerMotor>();
    if (!FPSPlayerComponent) FPSPlayerComponent = p->getComponent<FPSPlayer>();
  }
  if (!PlayerWeaponsComponent && cc && cc->weaponObj)
    PlayerWeaponsComponent = cc->weaponObj->getComponentInChildren<PlayerWeapons>(true);
  if (!WeaponEffectsComponent) WeaponEffectsComponent = runtime().findObjectOfType<WeaponEffects>(true);
}

void NPCRegistry::awake() { linkPlayer(); }
void NPCRegistry::start() { linkPlayer(); }

void NPCRegistry::RegisterNPC(AI* ai) {
  if (ai) Npcs.emplace_back(ai);
  ++listVersion_;
}

// Removes each entry of this NPC, so one registered twice is gone after a single call.
void NPCRegistry::UnregisterNPC(AI* ai) {
  std::erase_if(Npcs, [ai](const Ref<AI>& r) { return r.get() == ai; });
  ++listVersion_;
}

// The relation is not symmetric for factions outside 1 to 3: factionHostile(3, 7) is true, while
// factionHostile(7, 3) is false.
bool NPCRegistry::factionHostile(int searcher, int candidate) {
  switch (searcher) {
    case 1: return candidate == 2 || candidate == 3;
    case 2: return candidate == 1 || candidate == 3;
    case 3: return candidate != 3;
    default: return false;
  }
}

float NPCRegistry::playerCapsuleHeight() const {
  if (auto* m = PlayerMotorComponent.get()) return m->capsuleHeight();
  return 0;
}

// Finds the closest hostile NPC in sight within r, then weighs the player at distance dp against
// it. When neither qualifies, the fields of ai are left untouched, so an earlier target stays.
void NPCRegistry::FindClosestTarget(SceneObject* npcObj, AI* ai, Vec3 p, float r, int f) {
  if (!ai) return;
  float nearest = r;
  SceneObject* player = playerObj.get();
  // The player's detection range shrinks while he sneaks, unless this NPC
  // has heard him already.
  float rp = r;
  if (auto* m = PlayerMotorComponent.get()) {
    // With r = 40 and sneakRangeMod = 0.5, a crouched player is noticed within 20 and a prone one
    // within 15.
    if (m->prone) rp = r * 0.75f * ai->sneakRangeMod;
    else if (m->crouched) rp = r * ai->sneakRangeMod;
  }
  if (ai->heardPlayer) rp = r;

  AI* best = nullptr;
  auto consider = [&](AI* c) {
    if (!c || c->NeutralBehavior) return;
    float d = Vec3::distance(c->object().position(), p);
    if (!(d < r && d < nearest)) return;
    if (c == ai || &c->object() == npcObj) return;
    if (!factionHostile(f, c->factionNum)) return;
    // The sight test comes last, so it is made only for candidates that passed the distance and
    // faction tests.
    if (!ai->HasLineOfSightTo(&c->object(), c->eyeHeight)) return;
    best = c;
    nearest = d;  // strictly closer wins; ties keep the earlier one
  };
  // In list order either way: the grid only leaves out NPCs beyond the range.
  if (const std::vector<int>* nearby = grid_.near(Npcs, p, r, runtime().frame(), listVersion_)) {
    // The grid returns indices into Npcs, so the list must not change during this loop.
    for (int i : *nearby) consider(Npcs[size_t(i)].get());
  } else {
    for (auto& ref : Npcs) consider(ref.get());
  }

  bool playerChosen = false;
  if (player) {
    float dp = Vec3::distance(player->position(), p);
    // The player must be nearer than the chosen NPC: with that NPC at 12 and rp = 15, a player at
    // 10 wins and one at 13 does not. huntPlayer overrides distance and faction alike.
    playerChosen = (f != 1 && dp < rp && dp < nearest) || ai->huntPlayer;
  }
  if (playerChosen) {
    ai->target = player;
    ai->TargetAIComponent = nullptr;
    ai->targetEyeHeight = playerCapsuleHeight() * 0.25f;
  } else if (best) {
    ai->TargetAIComponent = best;
    ai->targetEyeHeight = best->eyeHeight;
    ai->target = &best->object();
    ai->lastVisibleTargetPosition = best->object().position() + best->object().up() * best->eyeHeight;
  }
}

int NPCRegistry::MoveFollowers(Vec3 position) {
  int moved = 0;
  // Snapshot: an order may make an NPC leave the list.
  auto npcs = Npcs;
  for (auto& ref : npcs) {
    AI* ai = ref.get();
    if (!ai || ai->factionNum != 1 || ai->leadPlayer) continue;
    // An NPC with orderedMove set is accepted too, so one whose followPlayer was cleared below can
    // be sent elsewhere.
    if (!ai->followPlayer && !ai->orderedMove) continue;
    ai->GoToPosition(position, true);
    ai->followPlayer = false;
    // Only the first NPC ordered speaks, so a group does not answer in chorus.
    if (moved == 0) {
      const std::string& line = random().value() < 0.5f ? ai->moveToFx1 : ai->moveToFx2;
      ai->Say(line, random().range(0.94f, 1.0f), false);
    }
    ++moved;
  }
  return moved;
}

}  // namespace game
