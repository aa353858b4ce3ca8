/*
 * Ends a level when the player enters a trigger: stores the progress, shows an advert where one is
 * wanted and moves on to the next scene. MoveToNextLevelFULL does this as a chain of callbacks,
 * from HandleSceneTransition() through an optional save and the advert to LoadRoutine(), each step
 * starting the next. OnLoadMTNLF is a pick-up that sets off the registered MoveToNextLevelFULL and
 * adds its own effects. The simple forms do their work directly in the trigger, without a save.
 */
#include "flow/LevelEnd.h"

#include "ads/AdManager.h"
#include "flow/LevelFlow.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace game {

using namespace eng;

void raiseProgress(Runtime& rt, const std::string& key, int value) {
  auto* prefs = rt.service<PrefsStore>();
  if (!prefs) {
    log::warning("No PrefsStore: the progress \"{}\" = {} is not kept", key, value);
    return;
  }
  // Progress only goes up, so replaying an early level loses nothing: with 5 stored, a value of 3
  // is ignored. A missing key counts as 0.
  if (prefs->getInt(key, 0) < value) prefs->setInt(key, value);
}

namespace {
bool isPlayer(const Collider& c) { return c.object().compareTag("Player"); }
}  // namespace

// ---- LoadingInstance ------------------------------------------------------------

ENG_COMPONENT(LoadingInstance) {}

// Registers in awake() and hides only in start(), so that show() can still find the object through
// the registry once it is inactive.
void LoadingInstance::awake() { LoadingInstanceComponent().registerIfNone(this); }
void LoadingInstance::start() { object().setActive(false); }
void LoadingInstance::show() {
  if (auto* l = LoadingInstanceComponent().get()) l->object().setActive(true);
}

// ---- MoveToNextLevelFULL ------------------------------------------------------------

ENG_COMPONENT(MoveToNextLevelFULL) {
  t.field("LoadSpecificScene", &MoveToNextLevelFULL::LoadSpecificScene, "load SceneToLoad instead of the next scene")
      .field("SceneToLoad", &MoveToNextLevelFULL::SceneToLoad, "scene number used with LoadSpecificScene")
      .field("SaveActive", &MoveToNextLevelFULL::SaveActive, "save into the next scene's slot first")
      .field("playerPrefKey", &MoveToNextLevelFULL::playerPrefKey, "PrefsStore key of the progress")
      .op("HandleSceneTransition", &MoveToNextLevelFULL::HandleSceneTransition)
      .op("PickUpItem", &MoveToNextLevelFULL::PickUpItem)
      .routine("LoadRoutine", &MoveToNextLevelFULL::LoadRoutine);
}

// The newest instance takes the registration, so OnLoadMTNLF reaches the one that woke last.
void MoveToNextLevelFULL::awake() { MTNLF().registerLast(this); }

void MoveToNextLevelFULL::start() {
  nextSceneLoad = runtime().activeSceneNumber() + 1;
  saveSlots(runtime()).saveCurrentScene = false;
}

void MoveToNextLevelFULL::onTriggerEnter(Collider& other) {
  if (isPlayer(other)) HandleSceneTransition();
}

void MoveToNextLevelFULL::onDestroy() {
  // Needed when the object goes away while its save is still running. find() is used because the
  // save service may already be gone.
  if (auto* saves = SaveSlotService::find(runtime()); saves && saveEndedToken_) saves->unsubscribe(saveEndedToken_);
  saveEndedToken_ = 0;
  MTNLF().unregister(this);
}

void MoveToNextLevelFULL::HandleSceneTransition() {
  // The trigger and a pick-up can both ask for the transition; the flag lets only the first
  // through, so progress, save and advert happen once.
  if (isTransitioning) return;
  isTransitioning = true;
  raiseProgress(runtime(), playerPrefKey, nextSceneLoad);
  LoadingInstance::show();
  if (!SaveActive) {
    continueToAdvert();
    return;
  }
  SaveSlotService& saves = saveSlots(runtime());
  if (saveEndedToken_) saves.unsubscribe(saveEndedToken_);
  // The callback holds a Ref and checks it, so a notice that arrives after this component is
  // destroyed does nothing.
  Ref<MoveToNextLevelFULL> self = this;
  // Subscribed before save() is called, so the end notice is caught even if the save finishes
  // inside that call.
  saveEndedToken_ = saves.subscribe(SaveNotice::SaveEnded, [self](const SaveEvent& e) {
    if (auto* m = self.get()) m->saveEnded(e.slot, e.ok);
  });
  saves.save(nextSceneLoad);
}

void MoveToNextLevelFULL::saveEnded(int slot, bool ok) {
  // Only the end of our own save moves us on: another slot's save (a
  // checkpoint, a test) must not load the next scene before ours is written.
  if (slot != nextSceneLoad) return;
  // The subscription serves one save only; clearing the token as well keeps onDestroy() from
  // unsubscribing it again.
  if (auto* saves = SaveSlotService::find(runtime())) saves->unsubscribe(saveEndedToken_);
  saveEndedToken_ = 0;
  if (!ok)
    log::error("{}: saving the player into slot {} failed; the next level starts without that save",
               object().name(), slot);
  continueToAdvert();
}

void MoveToNextLevelFULL::continueToAdvert() {
  Ref<MoveToNextLevelFULL> self = this;
  auto load = [self] {
    if (auto* m = self.get()) m->startRoutine("LoadRoutine", m->LoadRoutine());
  };
  // With an advert manager the load is handed over as a callback and waits for the manager to run
  // it; without one it starts at once.
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowInterstitialSafe(load);
  else load();
}

Routine MoveToNextLevelFULL::LoadRoutine() {
  co_await waitSeconds(0.1);
  // LoadSpecificScene changes only the scene loaded. From scene 4 with SceneToLoad 9, the progress
  // and the save slot are still 5, and scene 9 opens.
  runtime().loadScene(LoadSpecificScene ? SceneToLoad : nextSceneLoad);
}

// ---- OnLoadMTNLF ------------------------------------------------------------------------

ENG_COMPONENT(OnLoadMTNLF) {
  t.field("MTNLF", &OnLoadMTNLF::MTNLF)
      .field("ImageToDisable", &OnLoadMTNLF::ImageToDisable)
      .field("SoundToPlay", &OnLoadMTNLF::SoundToPlay)
      .field("LoadingObject", &OnLoadMTNLF::LoadingObject)
      .op("PickUpItem", &OnLoadMTNLF::PickUpItem);
}

void OnLoadMTNLF::start() {
  // Keeps the reference set in the scene when no instance is registered. PickUpItem() does not use
  // this field; it asks the registry again.
  if (auto* m = MoveToNextLevelFULL::MTNLF().get()) MTNLF = m;
}

void OnLoadMTNLF::onTriggerEnter(Collider& other) {
  if (isPlayer(other)) PickUpItem();
}

void OnLoadMTNLF::PickUpItem() {
  // The effects below run even when no instance is registered or its transition is already under
  // way.
  if (auto* m = MoveToNextLevelFULL::MTNLF().get()) m->HandleSceneTransition();
  if (auto* o = ImageToDisable.get()) o->setActive(false);
  if (auto* s = SoundToPlay.get()) s->Play();
  LoadingInstance::show();
  if (auto* o = LoadingObject.get()) o->setActive(true);
}

// ---- the simple forms ------------------------------------------------------------------

ENG_COMPONENT(MoveToNextLevel) {}
ENG_COMPONENT(MoveToNextLevelNOADS) {}
ENG_COMPONENT(MoveToNextLevelOnContact) {}

void MoveToNextLevel::start() { nextSceneLoad = runtime().activeSceneNumber() + 1; }
void MoveToNextLevelNOADS::start() { nextSceneLoad = runtime().activeSceneNumber() + 1; }
void MoveToNextLevelOnContact::start() { nextSceneLoad = runtime().activeSceneNumber() + 1; }

void MoveToNextLevel::onTriggerEnter(Collider& other) {
  if (!isPlayer(other)) return;
  // The lines after loadScene() still use this object, so they rely on the call returning with it
  // alive.
  runtime().loadScene(nextSceneLoad);
  raiseProgress(runtime(), "levelAt", nextSceneLoad);
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowInterstitial();
}

void MoveToNextLevelNOADS::onTriggerEnter(Collider& other) {
  if (!isPlayer(other)) return;
  runtime().loadScene(nextSceneLoad);
  raiseProgress(runtime(), "levelAt", nextSceneLoad);
}

// Unlike the other two simple forms, this one loads no scene: it stores the progress and shows the
// advert.
void MoveToNextLevelOnContact::onTriggerEnter(Collider& other) {
  if (!isPlayer(other)) return;
  raiseProgress(runtime(), "levelAt", nextSceneLoad);
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowInterstitial();
}

}  // namespace game
