#pragma once
// The wave mode: waves of NPCs spawned by a level's NPCSpawners. Each wave
// lists NPC types; type i of a wave is given to spawner i of `spawners`
// (wrapping round when the wave lists more types than there are spawners):
// its template, how many to spawn, how many may live at once and the delay
// between spawns. A wave is over when as many of its NPCs have died as it
// spawns; after `warmupTime` the next one begins. The player's HUD reads the
// wave number, the NPCs left and the warm-up from here.
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace game {

class NPCSpawner;

// One wave: per NPC type, how many to spawn, how many may be alive at once,
// the seconds between spawns and the template.
struct MultiDimensionalInt {
  std::vector<int> NpcCounts;
  std::vector<int> NpcLoads;
  std::vector<float> NpcDelay;
  std::vector<eng::PrefabRef> NpcTypes;
  static void describe(eng::RecordBuilder<MultiDimensionalInt>& r) {
    r.name("MultiDimensionalInt")
        .field("NpcCounts", &MultiDimensionalInt::NpcCounts)
        .field("NpcLoads", &MultiDimensionalInt::NpcLoads)
        .field("NpcDelay", &MultiDimensionalInt::NpcDelay)
        .field("NpcTypes", &MultiDimensionalInt::NpcTypes);
  }
};

class NPCWaveManager : public eng::SceneComponent {
 public:
  // ---- settings (scene) ------------------------------------------------
  std::vector<MultiDimensionalInt> waves;
  std::vector<eng::Ref<NPCSpawner>> spawners;
  float warmupTime = 5;     // before each wave, the first included [s, >= 0]
  eng::SceneEvent onWaveStart;
  eng::SceneEvent onWavesCleared;  // the last wave's last NPC died

  // ---- working state ---------------------------------------------------
  int waveNumber = 0;     // the current wave, 1-based; 0 before the first
  int killedNpcs = 0;     // deaths counted in the current wave
  int waveTotal = 0;      // NPCs the current wave spawns
  bool warmingUp = false;
  double warmupEnds = 0;  // [s]
  bool cleared = false;   // every wave is over

  // A spawned NPC of the current wave died.
  void CountKill();
  int npcsLeft() const { return waveTotal - killedNpcs; }
  float warmupLeft() const;

  void start() override;
  void update() override;

 private:
  void beginWarmup();
  void beginWave();
};

}  // namespace game
