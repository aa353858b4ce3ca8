/*
 * Handles menu clicks and timers that load scenes by number, and runs the level-select screen.
 * Both click handlers show Loading, fire OnClickScene, request the scene and destroy the
 * soundtrack instance if there is one; the advert variant leaves the last two steps to a routine,
 * so the number travels to it through SceneToLoad. LevelSelection takes its progress from the
 * PrefsStore and only ever locks buttons, never unlocks them.
 */
#include "flow/SceneButtons.h"

#include "ads/AdManager.h"
#include "audio/SoundtrackListInstance.h"
#include "flow/LevelFlow.h"
#include "platform/core/Log.h"
#include "platform/device/Application.h"
#include "platform/device/QualitySettings.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "platform/ui/Button.h"

namespace game {

using namespace eng;

namespace {
void destroySoundtrack() {
  if (auto* s = SoundtrackListInstance::Saver().get()) s->DestroyThisObject();
}
}  // namespace

ENG_COMPONENT(ClickScene) {
  t.field("Loading", &ClickScene::Loading)
      .field("OnClickScene", &ClickScene::OnClickScene)
      .op("LoadSceneOnClick", &ClickScene::LoadSceneOnClick);
}

void ClickScene::LoadSceneOnClick(int sceneNo) {
  if (auto* o = Loading.get()) o->setActive(true);
  OnClickScene.invoke();
  runtime().loadScene(sceneNo);
  destroySoundtrack();
}

ENG_COMPONENT(ClickSceneAD) {
  t.field("Loading", &ClickSceneAD::Loading)
      .field("OnClickScene", &ClickSceneAD::OnClickScene)
      .op("LoadSceneOnClick", &ClickSceneAD::LoadSceneOnClick)
      .routine("LoadRoutine", &ClickSceneAD::LoadRoutine);
}

void ClickSceneAD::LoadSceneOnClick(int sceneNo) {
  // The callback may run after this component is gone, so it holds a Ref and looks the component
  // up again; when that comes back empty, no routine starts and no scene loads.
  Ref<ClickSceneAD> self = this;
  auto load = [self] {
    if (auto* c = self.get()) c->startRoutine("LoadRoutine", c->LoadRoutine());
  };
  if (auto* ads = AdManager::AdManagerComponent().get()) ads->ShowInterstitialSafe(load);
  else load();
  // With no advert ready the routine is already waiting; it reads the
  // scene only after its wait, by which time it is stored here.
  SceneToLoad = sceneNo;
  if (auto* o = Loading.get()) o->setActive(true);
  OnClickScene.invoke();
}

// The half second runs from the start of the routine, not from the click. SceneToLoad is read
// after the wait, so another click before then replaces the target.
Routine ClickSceneAD::LoadRoutine() {
  co_await waitSeconds(0.5);
  runtime().loadScene(SceneToLoad);
  destroySoundtrack();
}

ENG_COMPONENT(LoadSceneWithTime) {
  t.field("waitTime", &LoadSceneWithTime::waitTime, "[s]").range(0, eng::kMaxDuration)
      .field("sceneNo", &LoadSceneWithTime::sceneNo)
      .routine("WaitForSec", &LoadSceneWithTime::WaitForSec);
}

void LoadSceneWithTime::start() { startRoutine("WaitForSec", WaitForSec()); }

// sceneNo is read after the wait, so a change during the delay still counts. Unlike the click
// handlers, this leaves the soundtrack instance alone.
Routine LoadSceneWithTime::WaitForSec() {
  co_await waitSeconds(waitTime);
  runtime().loadScene(sceneNo);
}

ENG_COMPONENT(DeleteSavedDataInt) {}

// Runs on each enable, not once per scene; the active scene's number doubles as the slot number.
void DeleteSavedDataInt::onEnable() { saveSlots(runtime()).deleteSave(runtime().activeSceneNumber()); }

ENG_COMPONENT(ButtonQuit) { t.op("Quit", &ButtonQuit::Quit); }

void ButtonQuit::Quit() { Application::of(runtime()).quit(); }

// ---- LevelSelection ---------------------------------------------------------------

ENG_COMPONENT(LevelSelection) {
  t.field("lvlButtons", &LevelSelection::lvlButtons, "one per level, in level order")
      .field("leveltAtNew", &LevelSelection::leveltAtNew, "first level's scene number; progress when none is stored")
      .field("playerPrefKey", &LevelSelection::playerPrefKey)
      .field("DataDeletedText", &LevelSelection::DataDeletedText, "shown for 3 s after the wipe")
      .op("ClearAllPrefs", &LevelSelection::ClearAllPrefs)
      .op("ClearMessage", &LevelSelection::ClearMessage);
}

void LevelSelection::awake() {
  QualitySettings& q = QualitySettings::of(runtime());
  q.setVSyncCount(0);
  q.setTargetFrameRate(61);
}

// Button i stands for scene leveltAtNew + i and is locked when that number exceeds the progress.
// With leveltAtNew 1 and a stored 3, buttons 0 to 2 stay usable and button 3 (scene 4) is locked.
// Without a PrefsStore or a stored value only the first level stays open.
void LevelSelection::lockButtons() {
  int progress = leveltAtNew;
  if (auto* prefs = runtime().service<PrefsStore>()) progress = prefs->getInt(playerPrefKey, leveltAtNew);
  for (size_t i = 0; i < lvlButtons.size(); ++i)
    if (leveltAtNew + int(i) > progress)
      if (auto* b = lvlButtons[i].get()) b->interactable = false;
}

void LevelSelection::start() {
  lockButtons();
  // A save service that already exists keeps its saveCurrentScene setting; the flag is cleared
  // only when none was found.
  if (!SaveSlotService::find(runtime())) {
    SaveSlotService& saves = saveSlots(runtime());
    (void)saves.hasSave(1);
    saves.saveCurrentScene = false;
  }
}

// Wipes every stored preference, not just playerPrefKey, then locks again: the progress now reads
// as leveltAtNew, so the buttons after the first are locked at once.
void LevelSelection::ClearAllPrefs() {
  if (auto* prefs = runtime().service<PrefsStore>()) prefs->deleteAll();
  lockButtons();
  if (auto* t = DataDeletedText.get()) {
    t->setActive(true);
    // Drops the hide still pending from an earlier wipe, which would otherwise cut the new message
    // short of its 3 s.
    cancelInvoke("ClearMessage");
    invoke("ClearMessage", 3);
  }
}

void LevelSelection::ClearMessage() {
  if (auto* t = DataDeletedText.get()) t->setActive(false);
}

}  // namespace game
