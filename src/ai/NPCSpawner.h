#pragma once
// Spawns NPCs from a template at its position over time, keeps count of the
// live ones it made, and reports their deaths to the wave manager (when it
// has one). Spawned NPCs enter through their own spawn routine
// (AI::StartSpawnNPC), started once, by the spawner, after the set-up.
#include <memory>
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"
#include "platform/scene/Value.h"

namespace game {

class AI;
class NPCWaveManager;
class WaypointGroup;

class NPCSpawner : public eng::SceneComponent {
 public:
  // ---- settings (scene) ------------------------------------------------
  eng::Ref<NPCWaveManager> waveManager;  // told of each death; may be empty
  eng::PrefabRef NPCTemplate;            // the NPC to spawn
  float spawnDelay = 30;                 // minimum time between spawns [s, >= 0]
  float timeLeft = 0;                    // declared for the scenes; nothing reads it
  eng::Ref<WaypointGroup> waypointGroup;  // route given to spawned NPCs
  int firstWaypoint = 1;                  // their first waypoint [1-based]
  eng::Ref<AI> AIcomponent;               // declared for the scenes; nothing reads it
  bool unlimitedSpawning = true;          // no total limit
  bool huntPlayer = false;                // spawned NPCs hunt the player
  int maxActiveNpcs = 3;                  // live NPCs of this spawner at most [>= 0]
  int NpcsToSpawn = 5;                    // total spawns without unlimitedSpawning [>= 0]
  bool pauseSpawning = false;
  bool followPlayer = false;              // spawned NPCs follow the player
  bool walkOnPatrol = true;               // spawned NPCs walk on patrol
  eng::SceneEvent OnDie;                  // becomes each spawned NPC's onDie

  // ---- working state ---------------------------------------------------
  float spawnTime = -1024;                // time of the last spawn [s]
  eng::Ref<eng::SceneObject> NPCInstance;  // the last NPC spawned
  std::vector<eng::Ref<AI>> Npcs;         // the live NPCs of this spawner
  int spawnedNpcAmt = 0;                  // spawns so far

  // Called at an NPC's death: the first entry for `ai` leaves Npcs; the
  // wave manager counts the kill.
  void UnregisterSpawnedNPC(AI* ai);
  // Spawns the template now, whatever the timing and limits say.
  void SpawnTemplate();
  // Live NPCs of this spawner (dead or destroyed handles are dropped first).
  int activeCount();
  // Whether this spawner may still spawn: it has a template and is
  // enabled, and its total is not reached (unlimited never is) or, with a
  // wave manager, the waves are not over.
  bool moreToCome() const;

  void start() override;
  void update() override;

 private:
  // The template, copied once and stored inactive, so that the spawned NPC
  // is set up before its first activation runs its own spawn routine.
  std::shared_ptr<eng::ObjectDesc> inactiveTemplate_;
  const eng::ObjectDesc* templateSource_ = nullptr;
  void pruneNpcs();
};

}  // namespace game
