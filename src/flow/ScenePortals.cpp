/*
 * Turns a trigger entry or a direct use into one scene load through the save slots. The portals
 * set m_isLoadingScene before doing anything else, then fire their event and ask for
 * destination(). The two kinds are linked through the PrefsStore: ScenePortalMoveToNextLevel
 * writes "SceneToLoad" in start(), and SceneLoader reads it in its own start() to choose a scene
 * name.
 */
#include "flow/ScenePortals.h"

#include "ads/AdManager.h"
#include "flow/LevelEnd.h"
#include "flow/LevelFlow.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace game {

using namespace eng;

ENG_COMPONENT(ScenePortal) {
  t.field("m_requiredTag", &ScenePortal::m_requiredTag, "tag of the collider that uses the portal")
      .field("m_destinationSceneName", &ScenePortal::m_destinationSceneName, "scene name to load")
      .field("m_spawnpointNameInDestinationScene", &ScenePortal::m_spawnpointNameInDestinationScene,
             "spawn point there; empty: none")
      .field("m_onUsePortal", &ScenePortal::m_onUsePortal)
      .op("UsePortal", &ScenePortal::UsePortal);
}

// With the default spawn point, "Scene6Alley" becomes "Scene6Alley@FPS Player".
std::string ScenePortal::destination() const {
  if (m_spawnpointNameInDestinationScene.empty()) return m_destinationSceneName;
  return m_destinationSceneName + "@" + m_spawnpointNameInDestinationScene;
}

// The tag is checked only here; a direct call to UsePortal() skips it.
void ScenePortal::onTriggerEnter(Collider& other) {
  if (other.object().compareTag(m_requiredTag)) UsePortal();
}

ENG_COMPONENT(ScenePortalMoveToNextLevel) {
  t.base<ScenePortal>()
      .op("MoveToNextLevel", &ScenePortalMoveToNextLevel::MoveToNextLevel)
      .routine("LoadRoutine", &ScenePortalMoveToNextLevel::LoadRoutine);
}

void ScenePortalMoveToNextLevel::awake() { SPMTNL().registerIfNone(this); }

// In scene 5 this stores 6, which SceneLoader maps to "Scene6Alley". The number serves progress
// and that lookup; this portal itself loads m_destinationSceneName.
void ScenePortalMoveToNextLevel::start() {
  nextSceneLoad = runtime().activeSceneNumber() + 1;
  if (auto* prefs = runtime().service<PrefsStore>()) prefs->setInt("SceneToLoad", nextSceneLoad);
}

void ScenePortalMoveToNextLevel::UsePortal() {
  if (m_isLoadingScene) return;
  // Set before the event fires, so a listener that uses the portal again returns at the check
  // above instead of starting a second load.
  m_isLoadingScene = true;
  m_onUsePortal.invoke();
  MoveToNextLevel();
  startRoutine("LoadRoutine", LoadRoutine());
}

// Can also be called by itself, which raises the progress and asks for the advert without loading
// a scene. It needs start() to have run, since nextSceneLoad is 0 until then. "levelAt" is also
// the default playerPrefKey of LevelSelection.
void ScenePortalMoveToNextLevel::MoveToNextLevel() {
  raiseProgress(runtime(), "levelAt", nextSceneLoad);
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowInterstitial();
}

Routine ScenePortalMoveToNextLevel::LoadRoutine() {
  co_await waitSeconds(0.3);
  saveSlots(runtime()).loadScene(destination());
}

ENG_COMPONENT(SceneLoader) { t.base<ScenePortal>(); }

void SceneLoader::start() {
  int n = 0;
  if (auto* prefs = runtime().service<PrefsStore>()) n = prefs->getInt("SceneToLoad", 0);
  NextSceneToLoad = n;
  // Any other number, including the 0 used when nothing is stored, leaves the configured
  // destination in place.
  if (n == 6) m_destinationSceneName = "Scene6Alley";
  else if (n == 7) m_destinationSceneName = "Scene7Street";
}

void SceneLoader::UsePortal() {
  if (m_isLoadingScene) return;
  m_isLoadingScene = true;
  m_onUsePortal.invoke();
  saveSlots(runtime()).loadScene(destination());
}

ENG_COMPONENT(OnLoadScenePortal) {
  t.field("SPMTNL", &OnLoadScenePortal::SPMTNL)
      .field("ImageToDisable", &OnLoadScenePortal::ImageToDisable)
      .field("SoundToPlay", &OnLoadScenePortal::SoundToPlay)
      .op("PickUpItem", &OnLoadScenePortal::PickUpItem);
}

// The image is hidden and the sound played on each call, even when the portal is missing or
// already loading and ignores the use.
void OnLoadScenePortal::PickUpItem() {
  if (auto* p = SPMTNL.get()) p->UsePortal();
  else log::warning("{}: OnLoadScenePortal has no portal (SPMTNL) to use", object().name());
  if (auto* o = ImageToDisable.get()) o->setActive(false);
  if (auto* s = SoundToPlay.get()) s->Play();
}

}  // namespace game
