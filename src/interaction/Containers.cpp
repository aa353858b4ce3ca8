/*
 * Spawns or removes objects when the player uses, touches or breaks a container. A use first
 * narrows ammoTemplates to what the carried weapons can fire, then spawnOne() draws one candidate
 * and places it at spawnPoint. The filter rewrites the component's own list, so its result lasts
 * for later spawns and for a delayed one. OpenBarrel() and Break() can also be reached without a
 * use, and then draw from the list as it stands.
 */
#include "interaction/Containers.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Desc.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "player/CameraControl.h"
#include "player/InputControl.h"
#include "player/Pickups.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

ENG_COMPONENT(OpenToSpawn) {
  t.field("ammoTemplates", &OpenToSpawn::ammoTemplates, "candidate items (prefabs), filtered on use")
      .field("fallbackAmmoTemplate", &OpenToSpawn::fallbackAmmoTemplate, "when the filter leaves nothing")
      .field("spawnPoint", &OpenToSpawn::spawnPoint)
      .field("spawnForce", &OpenToSpawn::spawnForce, "upward impulse [kg m/s]")
      .field("OpenOnce", &OpenToSpawn::OpenOnce, "on use the container leaves the use action")
      .field("DelayToSpawn", &OpenToSpawn::DelayToSpawn)
      .field("TimeDelay", &OpenToSpawn::TimeDelay, "[s, >= 0]").range(0, eng::kMaxDuration)
      .field("openSound", &OpenToSpawn::openSound)
      .field("OnOpen", &OpenToSpawn::OnOpen)
      .op("PickUpItem", &OpenToSpawn::PickUpItem)
      .op("OpenBarrel", &OpenToSpawn::OpenBarrel);
}

ENG_COMPONENT(BreakToSpawn) {
  t.field("ammoTemplates", &BreakToSpawn::ammoTemplates, "candidate items (prefabs), filtered on use")
      .field("fallbackAmmoTemplate", &BreakToSpawn::fallbackAmmoTemplate)
      .field("spawnPoint", &BreakToSpawn::spawnPoint)
      .field("spawnForce", &BreakToSpawn::spawnForce, "upward impulse [kg m/s]")
      .field("InputControlCompoinent", &BreakToSpawn::InputControlCompoinent, "found on the first frame")
      .field("DestroyThisObject", &BreakToSpawn::DestroyThisObject)
      .field("Brokensound", &BreakToSpawn::Brokensound)
      .field("BreakableVersion", &BreakToSpawn::BreakableVersion, "broken version shown on breaking")
      .field("OnBroken", &BreakToSpawn::OnBroken)
      .op("PickUpItem", &BreakToSpawn::PickUpItem)
      .op("Break", &BreakToSpawn::Break);
}

ENG_COMPONENT(DestroyRandomObjects) {
  t.field("objectsToDestroy", &DestroyRandomObjects::objectsToDestroy)
      .field("maxToDestroy", &DestroyRandomObjects::maxToDestroy, "most removed per use (at least one)")
      .op("PickUpItem", &DestroyRandomObjects::PickUpItem);
}

// ---- the ammunition filter -----------------------------------------------

bool CarriedWeapons::carries(int n) const {
  // The weapon number is an index into weaponOrder, so it is checked against both ends before the
  // lookup.
  if (!weapons || n < 0 || n >= int(weapons->weaponOrder.size())) return false;
  eng::SceneObject* w = weapons->weaponOrder[size_t(n)].get();
  auto* b = w ? w->getComponent<WeaponBehavior>() : nullptr;
  return b && b->haveWeapon;
}

// Goes from the main camera to its CameraControl, on to the weapon root and then to PlayerWeapons
// below it. A gap at any step gives a null list, which filterAmmo() takes as "do not filter".
CarriedWeapons findCarriedWeapons(eng::Runtime& rt) {
  eng::Camera* cam = eng::Camera::main(rt);
  auto* rig = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  eng::SceneObject* root = rig ? rig->weaponObj.get() : nullptr;
  return {root ? root->getComponentInChildren<PlayerWeapons>(true) : nullptr};
}

namespace {

// Weapon numbers of every ammunition pickup in a prefab, inactive parts too.
void ammoNumbers(const eng::ObjectDesc& d, std::vector<int>& out) {
  // Reads the prefab's description, so no copy has to be created just to learn what it feeds.
  for (const auto& c : d.components) {
    if (!c.type || c.type->name != "AmmoPickup") continue;
    // Starts from the default of a fresh AmmoPickup, so a prefab that lists no weaponNumber still
    // reports the number such a pickup has by default.
    int n = AmmoPickup{}.weaponNumber;
    for (const auto& [f, v] : c.fields)
      if (f && f->name == "weaponNumber" && v.kind == eng::ValueKind::Int) n = int(v.i);
    out.push_back(n);
  }
  for (const auto& ch : d.children) ammoNumbers(ch, out);
}

}  // namespace

void filterAmmo(std::vector<eng::PrefabRef>& candidates, const eng::PrefabRef& fallback,
                const CarriedWeapons& carried, const std::string& owner) {
  // Returning early keeps the list whole; going on would count every weapon as not carried and
  // drop all ammunition.
  if (!carried.weapons) {
    eng::log::warning("{}: no PlayerWeapons under the camera rig's weapon root; spawn candidates kept unfiltered",
                      owner);
    return;
  }
  const int slots = int(carried.weapons->weaponOrder.size());
  std::vector<eng::PrefabRef> kept;
  for (auto& p : candidates) {
    // Unset entries are dropped here, so after a completed filter spawnOne() no longer draws them.
    if (!p) continue;
    std::vector<int> numbers;
    ammoNumbers(*p, numbers);
    // A prefab without ammunition is kept at once. One with several pickups needs just one carried
    // weapon: for numbers 2 and 5 with only 5 carried, it stays. Numbers outside weaponOrder are
    // logged and never count in its favour.
    bool keep = numbers.empty();
    for (int n : numbers) {
      if (n < 0 || n >= slots)
        eng::log::warning("{}: candidate '{}' feeds weapon {} outside weaponOrder (0..{})", owner, p->name, n,
                          slots - 1);
      else if (carried.carries(n))
        keep = true;
    }
    if (keep) kept.push_back(p);
  }
  // The fallback is added without being checked against the carried weapons. If it is unset too,
  // the list ends up empty and nothing spawns.
  if (kept.empty() && fallback) kept.push_back(fallback);
  candidates = std::move(kept);
}

// Returns the new item, or null on any failure. An empty list is the one case refused without a
// log line here, as the filter can leave it that way. With push false the caller gives the impulse
// itself.
eng::SceneObject* spawnOne(eng::SceneComponent& owner, const std::vector<eng::PrefabRef>& candidates,
                           eng::SceneObject* at, float force, bool push) {
  if (candidates.empty()) return nullptr;
  if (!at) {
    eng::log::warning("{} on '{}': no spawnPoint; nothing spawned", owner.typeName(), owner.object().name());
    return nullptr;
  }
  // The upper end must be exclusive for the index to stay valid: three candidates give 0, 1 or 2.
  const int i = owner.random().range(0, int(candidates.size()));
  const eng::PrefabRef& p = candidates[size_t(i)];
  if (!p) {
    eng::log::warning("{} on '{}': candidate {} is not set; nothing spawned", owner.typeName(),
                      owner.object().name(), i);
    return nullptr;
  }
  eng::SceneObject* item = owner.runtime().instantiate(p, at->position(), eng::Quat::identity());
  if (!item) return nullptr;
  eng::log::info("{} '{}' spawned '{}'", owner.typeName(), owner.object().name(), item->name());
  // As an impulse, the resulting speed depends on mass: a force of 5 adds 5 m/s to a 1 kg item and
  // 2.5 m/s to a 2 kg one. Items without a RigidBody stay where they were placed.
  if (push)
    if (auto* rb = item->getComponent<eng::RigidBody>()) rb->AddForce(eng::Vec3::up() * force, eng::ForceMode::Impulse);
  return item;
}

// ---- OpenToSpawn ---------------------------------------------------------

void OpenToSpawn::PickUpItem() {
  // Has to come before OpenBarrel(), which draws from the filtered list either now or after the
  // delay.
  filterAmmo(ammoTemplates, fallbackAmmoTemplate, findCarriedWeapons(runtime()),
             "OpenToSpawn on '" + object().name() + "'");
  // Does nothing on a container opened before, while the tag, sound and event below still follow
  // on each use. With OpenOnce off, repeated uses therefore give feedback but no second item.
  OpenBarrel();
  if (OpenOnce) object().setTag("Untagged");
  if (openSound) {
    auto* a = object().addComponent<eng::AudioSource>();
    a->playOnAwake = false;
    a->PlayOneShot(openSound);
  }
  OnOpen.invoke();
}

void OpenToSpawn::OpenBarrel() {
  // Marked opened when the spawn is scheduled as well, so walking in and
  // out of the volume before the delay ends does not queue one more item
  // each time.
  if (isOpened) return;
  isOpened = true;
  if (DelayToSpawn) {
    if (object().activeInHierarchy()) startRoutine("SpawnLater", SpawnLater());
    return;
  }
  spawnOne(*this, ammoTemplates, spawnPoint.get(), spawnForce);
}

eng::Routine OpenToSpawn::SpawnLater() {
  co_await eng::waitSeconds(TimeDelay);
  // DelayToSpawn is read again after the wait, so clearing it in the meantime cancels the pending
  // item. The spawn point and force are also taken as they are now.
  if (DelayToSpawn) spawnOne(*this, ammoTemplates, spawnPoint.get(), spawnForce);
}

// Touching the volume opens the container without the filter, the tag change, the sound or OnOpen,
// all of which belong to PickUpItem().
void OpenToSpawn::onTriggerEnter(eng::Collider& other) {
  if (other.object().compareTag("Player") || other.object().compareTag("Weapon")) OpenBarrel();
}

// ---- BreakToSpawn --------------------------------------------------------

void BreakToSpawn::start() {
  eng::Camera* cam = eng::Camera::main(runtime());
  auto* rig = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  eng::SceneObject* player = rig ? rig->playerObj.get() : nullptr;
  // Replaces any assigned reference once the rig's player is found; without a camera, rig or
  // player the assigned one stays.
  if (player) InputControlCompoinent = eng::Ref<InputControl>(player->getComponent<InputControl>());
}

void BreakToSpawn::PickUpItem() {
  filterAmmo(ammoTemplates, fallbackAmmoTemplate, findCarriedWeapons(runtime()),
             "BreakToSpawn on '" + object().name() + "'");
  Break();
  // The player's weapon sees a melee press this frame: the break looks like a blow.
  if (auto* in = InputControlCompoinent.get())
    in->meleePress = !in->meleePress;
  else
    eng::log::warning("BreakToSpawn on '{}': no InputControl; no melee swing", object().name());
}

void BreakToSpawn::Break() {
  OnBroken.invoke();
  if (Brokensound) {
    // On the parent, so the sound outlives the container.
    if (eng::SceneObject* parent = object().parent()) {
      auto* a = parent->addComponent<eng::AudioSource>();
      a->playOnAwake = false;
      a->PlayOneShot(Brokensound);
    } else {
      eng::log::warning("BreakToSpawn on '{}': no parent to play Brokensound on", object().name());
    }
  }
  if (!ammoTemplates.empty()) {
    // Spawned with push off, so the item gets its impulse once, further down, after the broken
    // version has been handled.
    eng::SceneObject* item = spawnOne(*this, ammoTemplates, spawnPoint.get(), spawnForce, false);
    if (eng::SceneObject* broken = BreakableVersion.get()) {
      runtime().instantiate(broken, object().position(), object().rotation());
      broken->setActive(true);
    }
    if (item)
      if (auto* rb = item->getComponent<eng::RigidBody>())
        rb->AddForce(eng::Vec3::up() * spawnForce, eng::ForceMode::Impulse);
  }
  // Comes last because the steps above still need this object's parent, position and rotation.
  if (DestroyThisObject) runtime().destroy(&object());
}

// ---- DestroyRandomObjects ------------------------------------------------

void DestroyRandomObjects::PickUpItem() {
  // Limits the draw to the list size but never below 1, so the range below is valid. With
  // maxToDestroy 3 and five objects, one to three go; with maxToDestroy 0, one goes; an empty list
  // gives 1 here, but the loop does not run.
  const int upper = std::max(1, std::min(maxToDestroy, int(objectsToDestroy.size())));
  const int n = random().range(1, upper + 1);
  for (int k = 0; k < n && !objectsToDestroy.empty(); ++k) {
    const int i = random().range(0, int(objectsToDestroy.size()));
    if (auto* o = objectsToDestroy[size_t(i)].get()) runtime().destroy(o);
    // Erased even when the reference was already empty, so that entry counts towards n. No object
    // is drawn twice, and a later use picks from what is left.
    objectsToDestroy.erase(objectsToDestroy.begin() + i);
  }
}

}  // namespace game
