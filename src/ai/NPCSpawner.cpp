#include "ai/NPCSpawner.h"

#include <algorithm>

#include "ai/AI.h"
#include "platform/scene/Reflection.h"

namespace game {

ENG_COMPONENT(NPCSpawner) {
  t.field("NPCPrefab", &NPCSpawner::NPCPrefab).range(0, 1000).field("maxActiveNpcs", &NPCSpawner::maxActiveNpcs);
}

void NPCSpawner::UnregisterSpawnedNPC(AI* ai) {
  size_t before = spawnedNpcs.size();
  std::erase_if(spawnedNpcs, [ai](const eng::Ref<AI>& r) { return r.get() == ai || !r; });
  if (spawnedNpcs.size() < before && ai) ++killed;
}

}  // namespace game
