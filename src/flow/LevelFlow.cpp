// The level flow's installation: [slots] what a save slot holds, [hooks]
// the player's level hooks, [install].
#include "flow/LevelFlow.h"

#include <memory>
#include <vector>

#include "ads/AdManager.h"
#include "flow/PlayerRevive.h"
#include "flow/SavedFields.h"
#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/PlayerLevelHooks.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

// ---- [slots] -----------------------------------------------------------------

ENG_COMPONENT(SavedFields) {
  // Each entry splits at its first dot, so "Door.open" means field "open" of component "Door" on
  // this same object. marked() checks the entries at each save and load, not here.
  t.field("fields", &SavedFields::fields, "\"Component.field\" entries to keep")
      .field("saveActive", &SavedFields::saveActive, "also keep the active flag");
}

void SavedFields::onEnable() { saveSlots(runtime()); }  // the slots know the designer's fields from here on

namespace {

FPSPlayer* findPlayer(Runtime& rt) { return rt.findObjectOfType<FPSPlayer>(true); }

// Prefers the weapons linked on the player and searches the scene only when there is no player or
// the link is empty. The result can still be null, so callers check it.
PlayerWeapons* weaponsOf(Runtime& rt, FPSPlayer* p) {
  if (p && p->PlayerWeaponsComponent) return p->PlayerWeaponsComponent.get();
  return rt.findObjectOfType<PlayerWeapons>(true);
}

// The index is the position in weaponOrder, so weaponKey(2, "ammo") gives "weapon.2.ammo".
// Reordering weaponOrder makes existing saves restore onto different weapons.
std::string weaponKey(size_t i, const char* what) { return "weapon." + std::to_string(i) + "." + what; }

// Writes whatever can be found and leaves the rest out: without a player nothing is stored,
// without PlayerWeapons only the hit points. applyPlayer treats each missing key as "keep the
// current value", so a partial save is still usable.
void capturePlayer(Runtime& rt, SaveData& d) {
  FPSPlayer* p = findPlayer(rt);
  if (!p) return;
  d["player.hitPoints"] = SaveValue::ofFloat(p->hitPoints);
  PlayerWeapons* pw = weaponsOf(rt, p);
  if (!pw) return;
  d["player.currentWeapon"] = SaveValue::ofInt(pw->currentWeapon);
  for (size_t i = 0; i < pw->weaponOrder.size(); ++i) {
    SceneObject* o = pw->weaponOrder[i].get();
    WeaponBehavior* w = o ? o->getComponent<WeaponBehavior>() : nullptr;
    // An empty entry is skipped but its index is still used up, so the weapons after it keep their
    // own keys.
    if (!w) continue;
    d[weaponKey(i, "have")] = SaveValue::ofInt(w->haveWeapon ? 1 : 0);
    d[weaponKey(i, "ammo")] = SaveValue::ofInt(w->ammo);
    d[weaponKey(i, "bulletsLeft")] = SaveValue::ofInt(w->bulletsLeft);
  }
}

// Returns null for a missing key and for a value of another kind, so a caller never reads the
// wrong member of a SaveValue.
const SaveValue* get(const SaveData& d, const std::string& key, SaveValue::Kind kind) {
  auto it = d.find(key);
  return it != d.end() && it->second.kind == kind ? &it->second : nullptr;
}

// Counterpart of capturePlayer, using the same keys. Ownership and ammunition are restored before
// the selection, because the selection below tests haveWeapon.
void applyPlayer(Runtime& rt, const SaveData& d) {
  FPSPlayer* p = findPlayer(rt);
  if (!p) return;
  if (auto* hp = get(d, "player.hitPoints", SaveValue::Kind::Float)) {
    p->hitPoints = float(hp->f);
    p->UpdateHealthText();
  }
  PlayerWeapons* pw = weaponsOf(rt, p);
  if (!pw) return;
  for (size_t i = 0; i < pw->weaponOrder.size(); ++i) {
    SceneObject* o = pw->weaponOrder[i].get();
    WeaponBehavior* w = o ? o->getComponent<WeaponBehavior>() : nullptr;
    if (!w) continue;
    if (auto* v = get(d, weaponKey(i, "have"), SaveValue::Kind::Int)) w->haveWeapon = v->i != 0;
    if (auto* v = get(d, weaponKey(i, "ammo"), SaveValue::Kind::Int)) w->ammo = int(v->i);
    if (auto* v = get(d, weaponKey(i, "bulletsLeft"), SaveValue::Kind::Int)) w->bulletsLeft = int(v->i);
  }
  // The selection is a routine: the weapon asked for is the one in hand from now on.
  int inHand = pw->currentWeapon;
  if (auto* cur = get(d, "player.currentWeapon", SaveValue::Kind::Int)) {
    int n = int(cur->i);
    // The saved weapon is selected only if it exists, is owned after the restore above and the
    // PlayerWeapons component can run. Otherwise the current weapon stays in hand and inHand keeps
    // its number for the log line.
    if (WeaponBehavior* w = pw->weaponAt(n, false); w && w->haveWeapon && pw->isActiveAndEnabled()) {
      pw->StartSelect(n);
      inHand = n;
    }
  }
  WeaponBehavior* held = pw->weaponAt(inHand, false);
  log::info("{}: back to {} hit points with weapon {} in hand ({} loaded, {} spare)", p->object().name(), p->hitPoints,
            inHand, held ? held->bulletsLeft : 0, held ? held->ammo : 0);
}

// "Component.field" of an object, with the reflection's field description.
struct MarkedField {
  SceneComponent* component = nullptr;
  const FieldInfo* field = nullptr;
  std::string key;
};

// Resolves the designer's entries for both captureMarked and applyMarked, so the two agree on keys
// and on which entries count. An entry that cannot be resolved is logged and skipped, and the
// others still work.
std::vector<MarkedField> marked(SavedFields& s) {
  std::vector<MarkedField> out;
  for (auto& entry : s.fields) {
    auto dot = entry.find('.');
    SceneComponent* c = dot == std::string::npos ? nullptr : s.object().getComponent(entry.substr(0, dot));
    const FieldInfo* f = c ? c->type().field(entry.substr(dot + 1)) : nullptr;
    // These four kinds are the ones captureMarked and applyMarked convert. Admitting another kind
    // here means extending both, since their last branch treats whatever is left as a string.
    if (!f || (f->kind != ValueKind::Bool && f->kind != ValueKind::Int && f->kind != ValueKind::Float &&
               f->kind != ValueKind::String)) {
      log::warning("{}: SavedFields cannot keep \"{}\" (a bool, int, float or string field of a component on this "
                   "object is needed)",
                   s.object().name(), entry);
      continue;
    }
    // For "Door.open" on an object named "Gate" the key is "scene.Gate.Door.open". It holds the
    // object's name and not its path, so marked objects need distinct names to have entries of
    // their own.
    out.push_back({c, f, "scene." + s.object().name() + "." + entry});
  }
  return out;
}

void captureMarked(Runtime& rt, SaveData& d) {
  for (auto* s : rt.findObjectsOfType<SavedFields>(true)) {
    if (s->saveActive) d["scene." + s->object().name() + ".active"] = SaveValue::ofInt(s->object().activeSelf());
    for (auto& m : marked(*s)) {
      Value v = m.field->get(*m.component);
      switch (v.kind) {
        // A bool is stored as the integer 1 or 0, and applyMarked turns it back with a test
        // against zero.
        case ValueKind::Bool: d[m.key] = SaveValue::ofInt(v.b ? 1 : 0); break;
        case ValueKind::Int: d[m.key] = SaveValue::ofInt(v.i); break;
        case ValueKind::Float: d[m.key] = SaveValue::ofFloat(v.f); break;
        default: d[m.key] = SaveValue::ofString(v.s); break;
      }
    }
  }
}

void applyMarked(Runtime& rt, const SaveData& d) {
  for (auto* s : rt.findObjectsOfType<SavedFields>(true)) {
    for (auto& m : marked(*s)) {
      auto it = d.find(m.key);
      if (it == d.end()) continue;
      const SaveValue& sv = it->second;
      // The field's present kind decides the conversion. A float field also accepts a saved
      // integer, so a saved 3 comes back as 3.0.
      Value v = m.field->kind == ValueKind::Bool ? Value::fromBool(sv.i != 0)
                : m.field->kind == ValueKind::Int ? Value::fromInt(sv.i)
                : m.field->kind == ValueKind::Float ? Value::fromFloat(sv.kind == SaveValue::Kind::Float ? sv.f : double(sv.i))
                                                    : Value::fromString(sv.s);
      if (!m.field->set(*m.component, v)) log::warning("{}: the saved value of \"{}\" does not fit", s->object().name(), m.key);
    }
    // The active flag comes after the object's fields, so code that runs on activation finds the
    // restored values. Without a saved flag the object stays as it is.
    if (s->saveActive)
      if (auto* a = get(d, "scene." + s->object().name() + ".active", SaveValue::Kind::Int)) s->object().setActive(a->i != 0);
  }
}

}  // namespace

// May be called repeatedly: the "player" check stands for both participants, which are added
// together. Their callbacks hold a plain pointer to the runtime, so it must outlive the service.
SaveSlotService& saveSlots(Runtime& rt) {
  SaveSlotService& saves = SaveSlotService::of(rt);
  if (!saves.hasParticipant("player")) {
    Runtime* r = &rt;
    saves.addParticipant("player", [r](SaveData& d) { capturePlayer(*r, d); },
                         [r](const SaveData& d) { applyPlayer(*r, d); });
    saves.addParticipant("designer", [r](SaveData& d) { captureMarked(*r, d); },
                         [r](const SaveData& d) { applyMarked(*r, d); });
  }
  return saves;
}

// ---- [hooks] --------------------------------------------------------------------

namespace {

// The player's subscriptions to the save notifications, by player.
struct PlayerSubscriptions {
  struct Entry {
    Ref<FPSPlayer> player;
    std::vector<int> tokens;
  };
  std::vector<Entry> entries;

  // Removes the subscriptions of this player and of players that no longer exist. It looks the
  // service up with find() and not saveSlots(), so a player being disabled does not create one.
  void drop(Runtime& rt, FPSPlayer* p) {
    auto* saves = SaveSlotService::find(rt);
    for (auto& e : entries)
      if (e.player.get() == p || !e.player) {
        if (saves)
          for (int t : e.tokens) saves->unsubscribe(t);
        e.tokens.clear();
      }
    // Emptied tokens are the mark for removal, so an entry must hold at least one token to stay in
    // the list.
    std::erase_if(entries, [&](const Entry& e) { return e.tokens.empty(); });
  }
};

// Takes a Ref because the player can disappear during the wait; the pointer is fetched only
// afterwards.
Routine loadSaveOnStart(Ref<FPSPlayer> player) {
  co_await waitFrames(2);
  FPSPlayer* p = player.get();
  if (!p) co_return;
  Runtime& rt = p->runtime();
  int n = rt.activeSceneNumber();
  SaveSlotService& saves = saveSlots(rt);
  // The slot number is the scene number: scene 3 reads slot 3, the one a level end in scene 2
  // saves into.
  if (saves.hasSave(n)) saves.load(n);
  else log::warning("Não existe save no slot {}.", n);
}

// Dropping first keeps a player that is enabled again from receiving each notification twice.
void playerEnabled(Runtime& rt, PlayerSubscriptions& subs, FPSPlayer& p) {
  subs.drop(rt, &p);
  SaveSlotService& saves = saveSlots(rt);
  Ref<FPSPlayer> ref = &p;
  PlayerSubscriptions::Entry e{ref, {}};
  auto relay = [&](SaveNotice n, SceneEvent FPSPlayer::*event) {
    // The callback outlives this function, so it copies the Ref and the member pointer. A
    // notification that arrives after the player is gone does nothing.
    e.tokens.push_back(saves.subscribe(n, [ref, event](const SaveEvent&) {
      if (auto* q = ref.get()) (q->*event).invoke();
    }));
  };
  relay(SaveNotice::SaveStarted, &FPSPlayer::onSaveStart);
  relay(SaveNotice::SaveEnded, &FPSPlayer::onSaveEnd);
  relay(SaveNotice::LoadStarted, &FPSPlayer::onLoadStart);
  relay(SaveNotice::LoadEnded, &FPSPlayer::onLoadEnd);
  relay(SaveNotice::SaveDataApplied, &FPSPlayer::onSaveDataApplied);
  relay(SaveNotice::SceneLoaded, &FPSPlayer::onSceneLoad);
  subs.entries.push_back(std::move(e));
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->RequestInterstitial();
}

void playerFirstFrame(Runtime& rt, FPSPlayer& p) {
  if (!SaveSlotService::find(rt)) {
    SaveSlotService& saves = saveSlots(rt);
    (void)saves.hasSave(1);
    saves.saveCurrentScene = false;
  }
  log::info("Level \"{}\" (scene {}) starts: {} has {} hit points", rt.activeSceneName(), rt.activeSceneNumber(),
            p.object().name(), p.hitPoints);
  // Scene 1 never loads a slot here, even with loadSaveOnStart set. The routine belongs to the
  // player.
  if (p.loadSaveOnStart && rt.activeSceneNumber() >= 2) p.startRoutine("LoadSaveOnStart", loadSaveOnStart(&p));
}

}  // namespace

// ---- [install] ---------------------------------------------------------------------

void installLevelFlow(Runtime& rt) {
  // Shared by the enabled and disabled hooks, which keep it alive for as long as either exists.
  auto subs = std::make_shared<PlayerSubscriptions>();
  auto hooks = std::make_shared<PlayerLevelHooks>();
  Runtime* r = &rt;
  hooks->enabled = [r, subs](FPSPlayer& p) { playerEnabled(*r, *subs, p); };
  hooks->disabled = [r, subs](FPSPlayer& p) { subs->drop(*r, &p); };
  hooks->firstFrame = [r](FPSPlayer& p) { playerFirstFrame(*r, p); };
  hooks->offerRevive = [](FPSPlayer&) {
    // Looked up at each death and not at installation, because PlayerRevive registers itself only
    // when its scene object awakes.
    if (auto* revive = PlayerRevive::PlayerReviveComponent().get()) revive->Die();
  };
  hooks->countDeath = [](FPSPlayer&) {
    if (auto* ads = AdManager::AdManagerComponent().get()) ads->IncreaseCounter();
  };
  rt.setService(hooks);
  auto reward = std::make_shared<AdRewardHook>();
  // Last step of the reward's way back from the ad service. ShowGiveRewardAD then decides by its
  // RewardNumber what the player gets.
  reward->giveReward = [] {
    if (auto* give = ShowGiveRewardAD::ShowGiveRewardADComponent().get()) give->GiveReward();
    else log::warning("A reward was earned but no ShowGiveRewardAD is registered");
  };
  rt.setService(reward);
}

}  // namespace game
