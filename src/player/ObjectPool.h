#pragma once
// Pools of reusable objects (projectiles, shells, impact effects, pickups).
// Pool i holds poolSizes[i] copies of poolTemplates[i], made on the first
// frame and kept inactive under the pool's object until spawned. Spawning
// takes the next inactive copy, or the oldest one when all are out. Callers
// read index 0 as "not pooled", so scenes start their pools at 1. One
// pool in a scene: the class-wide instance (the first live one).
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace eng {
class SceneObject;
}

namespace game {

class ObjectPool : public eng::SceneComponent {
 public:
  std::vector<eng::PrefabRef> poolTemplates;           // what pool i is made of (prefabs)
  std::vector<eng::Ref<eng::SceneObject>> poolObjects; // or scene objects copied instead
  std::vector<int> poolSizes;                          // copies per pool [>= 1]

  static ObjectPool* instance();

  // The pooled object of that pool, placed and active; null (logged) when
  // the index is out of range or the pool is empty.
  eng::SceneObject* SpawnPooledObj(int objRegIndex, eng::Vec3 spawnPosition, eng::Quat spawnRotation);
  // Replaces copies that were destroyed and takes back strays.
  void RepairPool(int objRegIndex);
  int poolCount() const { return int(pools_.size()); }
  int aliveCount(int objRegIndex) const;
  // Puts an object back (deactivated under the pool) when it came from one.
  bool ReturnToPool(eng::SceneObject* o);

  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  struct Pool {
    std::vector<eng::Ref<eng::SceneObject>> items;
    size_t next = 0;
  };
  eng::SceneObject* makeCopy(int index);
  void build();
  std::vector<Pool> pools_;
  bool built_ = false;
};

}  // namespace game
