#pragma once
// Spawns NPCs and keeps count of the live ones it made. The framework's
// part: NPCs unregister from their spawner when they die. The wave mode
// drives spawners with MultiDimensionalInt waves.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace game {

class AI;

// One wave of the wave mode: per NPC type, how many to spawn, how many may
// be alive at once, the delay between spawns and the template.
struct MultiDimensionalInt {
  std::vector<int> NpcCounts;
  std::vector<int> NpcLoads;
  std::vector<float> NpcDelay;
  std::vector<eng::PrefabRef> NpcTypes;
};

class NPCSpawner : public eng::SceneComponent {
 public:
  eng::PrefabRef NPCPrefab;
  int maxActiveNpcs = 1;
  std::vector<eng::Ref<AI>> spawnedNpcs;
  int killed = 0;

  void UnregisterSpawnedNPC(AI* ai);
};

}  // namespace game
