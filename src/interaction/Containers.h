#pragma once
// Containers that give the player something: a box that spawns one random
// item when opened (OpenToSpawn), a crate that breaks into one
// (BreakToSpawn), and a use that removes a random handful of objects
// (DestroyRandomObjects). Spawn candidates are prefabs; ammunition for a
// weapon the player does not carry is dropped from the candidates on use.
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"
#include "platform/scene/Value.h"

namespace eng {
class SceneObject;
class Collider;
class Runtime;
}  // namespace eng

namespace game {

class InputControl;
class PlayerWeapons;

// What the container needs to know of the player's weapons: whether weapon
// number n is carried. Unknown numbers count as not carried.
struct CarriedWeapons {
  const PlayerWeapons* weapons = nullptr;
  bool carries(int weaponNumber) const;
};
// The player's weapons through the main camera's rig; none when missing.
CarriedWeapons findCarriedWeapons(eng::Runtime& rt);
// Keeps the candidates without ammunition and those whose ammunition feeds
// a carried weapon; falls back to `fallback` when none is left. Without a
// weapons list the candidates are kept as they are (logged).
void filterAmmo(std::vector<eng::PrefabRef>& candidates, const eng::PrefabRef& fallback,
                const CarriedWeapons& carried, const std::string& owner);
// One copy of a random candidate at `at`, pushed up by `force` [kg m/s];
// none when there is nothing to spawn or nowhere to spawn it (logged).
eng::SceneObject* spawnOne(eng::SceneComponent& owner, const std::vector<eng::PrefabRef>& candidates,
                           eng::SceneObject* at, float force, bool push = true);

class OpenToSpawn : public eng::SceneComponent {
 public:
  std::vector<eng::PrefabRef> ammoTemplates;  // candidates, filtered on use
  eng::PrefabRef fallbackAmmoTemplate;        // when the filter leaves nothing
  eng::Ref<eng::SceneObject> spawnPoint;
  float spawnForce = 5;                       // upward impulse [kg m/s]
  bool OpenOnce = true;                       // on use the container becomes "Untagged"
  bool DelayToSpawn = false;
  float TimeDelay = 0;                        // [s, >= 0]
  eng::ClipRef openSound;
  eng::SceneEvent OnOpen;                     // fired last on use

  void PickUpItem();
  void OpenBarrel();
  void onTriggerEnter(eng::Collider& other) override;
  bool opened() const { return isOpened; }

 private:
  eng::Routine SpawnLater();
  bool isOpened = false;
};

class BreakToSpawn : public eng::SceneComponent {
 public:
  std::vector<eng::PrefabRef> ammoTemplates;
  eng::PrefabRef fallbackAmmoTemplate;
  eng::Ref<eng::SceneObject> spawnPoint;
  float spawnForce = 5;                        // [kg m/s]
  eng::Ref<InputControl> InputControlCompoinent;  // found on the first frame
  bool DestroyThisObject = true;
  eng::ClipRef Brokensound;
  eng::Ref<eng::SceneObject> BreakableVersion;  // broken version copied in on breaking
  eng::SceneEvent OnBroken;                     // fired first on breaking

  void start() override;
  void PickUpItem();
  void Break();
};

class DestroyRandomObjects : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::SceneObject>> objectsToDestroy;
  int maxToDestroy = 3;  // most removed per use (at least one)

  void PickUpItem();
};

}  // namespace game
