/*
 * Spawns copies of a template one at a time, keeps the live ones in a list and reports losses to
 * the wave manager. update() checks the pause, the live count, the total and the delay before it
 * calls SpawnTemplate(), which sets the copy up while it is inactive and then switches it on. An
 * NPC leaves the list through UnregisterSpawnedNPC() or through pruneNpcs(), and both count a kill
 * for an active wave manager.
 */
#include "ai/NPCSpawner.h"

#include <algorithm>

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/NPCWaveManager.h"
#include "ai/WaypointGroup.h"
#include "platform/core/Log.h"
#include "platform/scene/Desc.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(NPCSpawner) {
  t.field("waveManager", &NPCSpawner::waveManager, "the wave manager told of each death (may be empty)")
      .field("NPCTemplate", &NPCSpawner::NPCTemplate, "the NPC to spawn")
      .field("spawnDelay", &NPCSpawner::spawnDelay, "minimum time between spawns [s, 0..3600]").range(0, 3600)
      .field("timeLeft", &NPCSpawner::timeLeft, "declared; nothing reads it")
      .field("waypointGroup", &NPCSpawner::waypointGroup, "route given to spawned NPCs")
      .field("firstWaypoint", &NPCSpawner::firstWaypoint, "their first waypoint [1-based]")
      .field("AIcomponent", &NPCSpawner::AIcomponent, "declared; nothing reads it")
      .field("unlimitedSpawning", &NPCSpawner::unlimitedSpawning, "no total limit")
      .field("huntPlayer", &NPCSpawner::huntPlayer, "spawned NPCs hunt the player")
      .field("maxActiveNpcs", &NPCSpawner::maxActiveNpcs, "live NPCs at most [0..1000]").range(0, 1000)
      .field("NpcsToSpawn", &NPCSpawner::NpcsToSpawn, "total spawns without unlimitedSpawning [0..100000]")
      .range(0, 100000)
      .field("pauseSpawning", &NPCSpawner::pauseSpawning, "no spawning while set")
      .field("followPlayer", &NPCSpawner::followPlayer, "spawned NPCs follow the player")
      .field("walkOnPatrol", &NPCSpawner::walkOnPatrol, "spawned NPCs walk on patrol")
      .field("OnDie", &NPCSpawner::OnDie)
      .op("SpawnTemplate", &NPCSpawner::SpawnTemplate);
}

// Far enough back that any spawnDelay below 1024 s has already passed at time 0; a delay of 3600 s
// would hold the first spawn until 2576 s.
void NPCSpawner::start() { spawnTime = -1024; }

// An NPC removed without dying (a level script destroyed it) would hold its
// slot for good, and its wave could never end: it leaves the list and
// counts for the wave as if it had died.
void NPCSpawner::pruneNpcs() {
  int gone = 0;
  std::erase_if(Npcs, [&gone](const eng::Ref<AI>& r) {
    AI* ai = r.get();
    if (ai && !ai->destroyed() && !ai->object().destroyed()) {
      CharacterDamage* d = ai->object().getComponent<CharacterDamage>();
      // An NPC keeps its slot while its object exists and it has hit points left; without a
      // CharacterDamage, existing is enough.
      if (!d || d->hitPoints > 0) return false;
    }
    ++gone;
    return true;
  });
  if (gone == 0) return;
  eng::log::warning("NPCSpawner on \"{}\": {} spawned NPC(s) went away without dying; their slots are free",
                    object().name(), gone);
  if (NPCWaveManager* w = waveManager.get(); w && w->isActiveAndEnabled())
    for (int i = 0; i < gone; ++i) w->CountKill();
}

int NPCSpawner::activeCount() {
  // This makes the count more than a plain getter: asking for it can shorten the list, log a
  // warning and report kills to the wave manager.
  pruneNpcs();
  return int(Npcs.size());
}

bool NPCSpawner::moreToCome() const {
  if (!isActiveAndEnabled()) return false;
  // An active wave manager decides alone; the spawner's own total limit matters only without one.
  if (NPCWaveManager* w = waveManager.get(); w && w->isActiveAndEnabled()) return !w->cleared;
  return NPCTemplate && (unlimitedSpawning || spawnedNpcAmt < NpcsToSpawn);
}

void NPCSpawner::update() {
  if (pauseSpawning) return;
  // Tested before the total limit, so pruning goes on after the last spawn and a wave still hears
  // of NPCs that vanish.
  if (activeCount() >= maxActiveNpcs) return;
  if (!unlimitedSpawning && spawnedNpcAmt >= NpcsToSpawn) return;
  if (!(time().now() > double(spawnTime) + double(spawnDelay))) return;
  SpawnTemplate();
}

void NPCSpawner::SpawnTemplate() {
  if (!NPCTemplate) return;
  // The template is copied once and the copy marked inactive, which leaves the shared original
  // unchanged. The copy is renewed only when NPCTemplate points to another description, so later
  // edits inside the same one aren't picked up.
  if (templateSource_ != NPCTemplate.get()) {
    inactiveTemplate_ = std::make_shared<eng::ObjectDesc>(*NPCTemplate);
    inactiveTemplate_->active = false;
    templateSource_ = NPCTemplate.get();
  }
  eng::SceneObject* o = runtime().instantiate(eng::PrefabRef(inactiveTemplate_), object().position(),
                                               object().rotation());
  if (!o) return;
  NPCInstance = o;
  AI* ai = o->getComponent<AI>();
  CharacterDamage* damage = o->getComponent<CharacterDamage>();
  if (!ai || !damage) {
    // Still a spawn: the timing and the total limit count it, so a broken
    // template cannot make the spawner fire every frame.
    eng::log::error("NPCSpawner on \"{}\": the template \"{}\" has no {}; it is spawned without the NPC set-up",
                    object().name(), o->name(), !ai ? "AI" : "CharacterDamage");
    o->setActive(true);
  } else {
    Npcs.emplace_back(ai);
    ai->NPCSpawnerComponent = this;
    // These three flags are only switched on, so a template that already sets one keeps it when
    // the spawner's own flag is false. The route and standWatch are overwritten in any case.
    if (huntPlayer) ai->huntPlayer = true;
    if (followPlayer) ai->followPlayer = true;
    if (walkOnPatrol) ai->walkOnPatrol = true;
    ai->spawned = true;
    ai->waypointGroup = waypointGroup;
    ai->firstWaypoint = firstWaypoint;
    ai->standWatch = false;
    damage->onDie = OnDie;
    // Must follow the assignments above, so that the NPC wakes with its spawner, route and death
    // handler in place.
    o->setActive(true);
    // Switching the object on doesn't enable a component that is disabled itself, hence the test.
    if (ai->isActiveAndEnabled()) ai->StartSpawnNPC();
    eng::log::info("{} spawns {} ({} so far)", object().name(), o->name(), spawnedNpcAmt + 1);
  }
  spawnTime = time().time();
  spawnedNpcAmt += 1;
}

void NPCSpawner::UnregisterSpawnedNPC(AI* ai) {
  auto it = std::find_if(Npcs.begin(), Npcs.end(), [ai](const eng::Ref<AI>& r) { return r.get() == ai; });
  if (it != Npcs.end()) Npcs.erase(it);
  if (NPCWaveManager* w = waveManager.get(); w && w->isActiveAndEnabled()) w->CountKill();
}

}  // namespace game
