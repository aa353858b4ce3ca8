#pragma once
// The NPC bookkeeping of a level, on the scene object "NPC Manager": the
// registered NPCs (each AI appends itself on its first frame), the player's
// root that NPCs copy (the rest of what they know of him comes from the
// player's PlayerViewService), the closest-target search the behaviour loops
// run, and ordering the player's followers to a point.
#include <vector>

#include "ai/NPCGrid.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class AI;

class NPCRegistry : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<AI>> Npcs;            // registration order
  // The player's root; taken from the player's published view when unset.
  eng::Ref<eng::SceneObject> playerObj;

  // The registry of the scene (on "NPC Manager"), or null.
  static NPCRegistry* find(eng::Runtime& runtime);

  void RegisterNPC(AI* ai);
  // Removes every entry equal to `ai`.
  void UnregisterNPC(AI* ai);
  // Picks the NPC's target: the player or the nearest visible hostile NPC.
  // Writes the AI's target, TargetAIComponent, targetEyeHeight and
  // lastVisibleTargetPosition; leaves them when nothing qualifies.
  void FindClosestTarget(eng::SceneObject* npcObj, AI* ai, eng::Vec3 position, float range, int faction);
  // Sends the player's followers to `position`; returns how many went.
  int MoveFollowers(eng::Vec3 position);
  // Does faction `searcher` take faction `candidate` as a target?
  static bool factionHostile(int searcher, int candidate);
  // The player's capsule height (0 without a capsule).
  float playerCapsuleHeight() const;

  void awake() override;
  void start() override;

 private:
  void linkPlayer();
  // Narrows the target search to the NPCs near the searcher (same choice
  // as scanning the whole list, in less time with many NPCs).
  NPCGrid grid_;
  uint64_t listVersion_ = 0;
};

}  // namespace game
