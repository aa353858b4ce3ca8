/*
 * Makes copies of prefabs or scene objects in advance and hands them out again and again. A copy's
 * own active flag tells whether it is free: SpawnPooledObj activates it, and ReturnToPool or any
 * other deactivation frees it. build runs once, from start or from an earlier spawn or repair, so
 * callers need not wait for start. Destroyed copies leave empty references, which are swept out
 * before the items are used for a spawn or repair.
 */
#include "player/ObjectPool.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Registration.h"
#include "platform/scene/Runtime.h"

namespace game {

using namespace eng;

ENG_COMPONENT(ObjectPool) {
  t.field("poolTemplates", &ObjectPool::poolTemplates, "prefab of pool i")
      .field("poolObjects", &ObjectPool::poolObjects, "scene object copied for pool i (when no prefab)")
      .field("poolSizes", &ObjectPool::poolSizes, "copies in pool i [>= 1]")
      .op("RepairPool", &ObjectPool::RepairPool)
      .executionOrder(-200);  // pools exist before anyone spawns
}

ObjectPool* ObjectPool::instance() { return classInstance<ObjectPool>().get(); }

void ObjectPool::awake() {
  if (!classInstance<ObjectPool>().registerIfNone(this))
    log::warning("{}: a second ObjectPool in the scene is not used; \"{}\" holds the pools", object().name(),
                 instance()->object().name());
}

void ObjectPool::onDestroy() { classInstance<ObjectPool>().unregister(this); }

void ObjectPool::start() { build(); }

// The prefab wins when pool i has both sources. Returns null when it has neither, and callers must
// allow for that.
SceneObject* ObjectPool::makeCopy(int index) {
  SceneObject* copy = nullptr;
  if (size_t(index) < poolTemplates.size() && poolTemplates[size_t(index)])
    copy = runtime().instantiate(poolTemplates[size_t(index)], object().position(), Quat::identity(), &object());
  else if (size_t(index) < poolObjects.size() && poolObjects[size_t(index)])
    copy = runtime().instantiate(poolObjects[size_t(index)].get(), &object());
  if (copy) copy->setActive(false);
  return copy;
}

void ObjectPool::build() {
  if (built_) return;
  built_ = true;
  // The longer list sets the number of pools: 3 prefabs and 5 scene objects give 5 pools, with the
  // last two copied from scene objects.
  size_t n = std::max(poolTemplates.size(), poolObjects.size());
  pools_.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    // With three pools and poolSizes {5, 0}, the pools get 5, 1 (with a warning) and 1 copies.
    int size = i < poolSizes.size() ? poolSizes[i] : 1;
    if (size < 1) {
      log::warning("{}: ObjectPool pool {} has size {}; it gets one object", object().name(), i, size);
      size = 1;
    }
    // A template object in the scene is a pattern, not a member.
    if (i < poolObjects.size() && poolObjects[i] && !(i < poolTemplates.size() && poolTemplates[i]))
      poolObjects[i]->setActive(false);
    for (int k = 0; k < size; ++k)
      if (auto* c = makeCopy(int(i))) pools_[i].items.emplace_back(c);
  }
}

// Counts copies that still exist, whether active or not; an index out of range gives 0.
int ObjectPool::aliveCount(int objRegIndex) const {
  if (objRegIndex < 0 || objRegIndex >= int(pools_.size())) return 0;
  int n = 0;
  for (auto& r : pools_[size_t(objRegIndex)].items)
    if (r) ++n;
  return n;
}

SceneObject* ObjectPool::SpawnPooledObj(int objRegIndex, Vec3 spawnPosition, Quat spawnRotation) {
  build();
  if (objRegIndex < 0 || objRegIndex >= int(pools_.size())) {
    log::error("{}: ObjectPool has no pool {} ({} pools); nothing spawned", object().name(), objRegIndex, pools_.size());
    return nullptr;
  }
  Pool& pool = pools_[size_t(objRegIndex)];
  // The loop below dereferences each item, so empty references must go first.
  std::erase_if(pool.items, [](auto& r) { return !r; });
  // Refilled only when nothing is left; a pool that lost some of its copies goes on with the rest
  // until RepairPool is called.
  if (pool.items.empty()) RepairPool(objRegIndex);
  if (pool.items.empty()) {
    log::error("{}: ObjectPool pool {} has nothing to spawn", object().name(), objRegIndex);
    return nullptr;
  }
  // The next inactive one; when all are out, the oldest is taken back.
  SceneObject* chosen = nullptr;
  for (size_t k = 0; k < pool.items.size() && !chosen; ++k) {
    // next may equal the size after the last item was used, and the modulo wraps it: with 3 items
    // and next = 3, the search goes 0, 1, 2.
    size_t i = (pool.next + k) % pool.items.size();
    if (!pool.items[i]->activeSelf()) {
      chosen = pool.items[i].get();
      pool.next = i + 1;
    }
  }
  if (!chosen) {
    // next points just past the copy handed out last. With 3 copies spawned in the order 0, 1, 2,
    // it wraps to 0, the one out longest.
    pool.next %= pool.items.size();
    chosen = pool.items[pool.next].get();
    pool.next = pool.next + 1;
    chosen->setActive(false);  // restart its hooks and routines cleanly
  }
  // Placed before it is activated, so its enable hooks already see the new position.
  chosen->setPositionAndRotation(spawnPosition, spawnRotation);
  chosen->setActive(true);
  return chosen;
}

void ObjectPool::RepairPool(int objRegIndex) {
  build();
  if (objRegIndex < 0 || objRegIndex >= int(pools_.size())) {
    log::error("{}: ObjectPool has no pool {} to repair", object().name(), objRegIndex);
    return;
  }
  Pool& pool = pools_[size_t(objRegIndex)];
  std::erase_if(pool.items, [](auto& r) { return !r; });
  int size = size_t(objRegIndex) < poolSizes.size() ? std::max(1, poolSizes[size_t(objRegIndex)]) : 1;
  while (int(pool.items.size()) < size) {
    SceneObject* c = makeCopy(objRegIndex);
    // A pool without a usable source would otherwise loop here forever.
    if (!c) break;
    pool.items.emplace_back(c);
  }
  // Inactive strays that were re-parented elsewhere come home.
  for (auto& r : pool.items)
    if (!r->activeSelf() && r->parent() != &object()) r->setParent(&object(), true);
}

// Returns false for an object that belongs to no pool, which lets AmmoPickup fall back to
// deactivating itself.
bool ObjectPool::ReturnToPool(SceneObject* o) {
  if (!o) return false;
  for (auto& pool : pools_)
    for (auto& r : pool.items)
      if (r.get() == o) {
        o->setActive(false);
        if (o->parent() != &object()) o->setParent(&object(), true);
        return true;
      }
  return false;
}

}  // namespace game
