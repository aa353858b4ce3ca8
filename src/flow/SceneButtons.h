#pragma once
// Menu buttons and timers that load scenes: ClickScene (at once),
// ClickSceneAD (an interstitial first, then 0.5 s), LoadSceneWithTime (after
// a delay), DeleteSavedDataInt (clears the scene's save slot when enabled),
// ButtonQuit, and LevelSelection, the level-select screen that locks the
// levels beyond the saved progress.
#include <string>
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class Button;
}

namespace game {

class ClickScene : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> Loading;  // shown on the click; may be empty
  eng::SceneEvent OnClickScene;
  void LoadSceneOnClick(int sceneNo);
};

class ClickSceneAD : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> Loading;
  eng::SceneEvent OnClickScene;
  int SceneToLoad = 0;  // scene number of the pending click
  void LoadSceneOnClick(int sceneNo);
  eng::Routine LoadRoutine();
};

class LoadSceneWithTime : public eng::SceneComponent {
 public:
  int waitTime = 0;  // [s]
  int sceneNo = 0;
  void start() override;
  eng::Routine WaitForSec();
};

class DeleteSavedDataInt : public eng::SceneComponent {
 public:
  void onEnable() override;
};

class ButtonQuit : public eng::SceneComponent {
 public:
  void Quit();
};

class LevelSelection : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::Button>> lvlButtons;  // one per level, in level order
  int leveltAtNew = 1;                 // scene number of the first level; the progress when none is stored
  std::string playerPrefKey = "levelAt";
  eng::Ref<eng::SceneObject> DataDeletedText;  // shown 3 s after the progress is wiped

  void ClearAllPrefs();
  void ClearMessage();
  void awake() override;
  void start() override;

 private:
  void lockButtons();
};

}  // namespace game
