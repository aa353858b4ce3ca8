#pragma once
// How a level ends. Each form raises the progress ("levelAt", only ever
// raised) to the next scene number and then, depending on the form, saves
// the player into the next scene's slot, shows an interstitial and loads
// the next scene:
//
//   form                       once  save         advert            load
//   MoveToNextLevelFULL        yes   SaveActive   safe, waited for  by number, 0.1 s after
//   MoveToNextLevel            no    -            plain             by number, at once
//   MoveToNextLevelNOADS       no    -            -                 by number, at once
//   MoveToNextLevelOnContact   no    -            plain             none
//
// The portals (ScenePortals.h) load by name instead. LoadingInstance is the
// level's loading screen, hidden on its first frame and shown by the forms.
#include <string>

#include "platform/scene/Handle.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AudioSource;
class Runtime;
class SaveSlotService;
}  // namespace eng

namespace game {

// Raises the int under `key` to `value` when it is lower (a missing key reads
// as 0). Without a PrefsStore nothing is kept (logged).
void raiseProgress(eng::Runtime& rt, const std::string& key, int value);

class LoadingInstance : public eng::SceneComponent {
 public:
  static eng::ClassInstance<LoadingInstance>& LoadingInstanceComponent() {
    return eng::classInstance<LoadingInstance>();
  }
  void awake() override;
  void start() override;
  // Shows the registered loading screen, if there is one.
  static void show();
};

class MoveToNextLevelFULL : public eng::SceneComponent {
 public:
  // The level end of the current scene (the last one created wins).
  static eng::ClassInstance<MoveToNextLevelFULL>& MTNLF() { return eng::classInstance<MoveToNextLevelFULL>(); }

  bool LoadSpecificScene = false;  // load SceneToLoad instead of the next scene
  int SceneToLoad = 0;             // scene number used with LoadSpecificScene
  bool SaveActive = true;          // save into the next scene's slot before the advert
  std::string playerPrefKey = "levelAt";
  int nextSceneLoad = 0;           // own scene number + 1, set on the first frame

  void HandleSceneTransition();
  void PickUpItem() { HandleSceneTransition(); }
  bool transitioning() const { return isTransitioning; }

  void awake() override;
  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
  void onDestroy() override;
  eng::Routine LoadRoutine();

 private:
  void saveEnded(int slot, bool ok);
  void continueToAdvert();
  bool isTransitioning = false;
  int saveEndedToken_ = 0;
};

class OnLoadMTNLF : public eng::SceneComponent {
 public:
  eng::Ref<MoveToNextLevelFULL> MTNLF;
  eng::Ref<eng::SceneObject> ImageToDisable;
  eng::Ref<eng::AudioSource> SoundToPlay;
  eng::Ref<eng::SceneObject> LoadingObject;

  void PickUpItem();
  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
};

class MoveToNextLevel : public eng::SceneComponent {
 public:
  int nextSceneLoad = 0;
  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
};

class MoveToNextLevelNOADS : public eng::SceneComponent {
 public:
  int nextSceneLoad = 0;
  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
};

class MoveToNextLevelOnContact : public eng::SceneComponent {
 public:
  int nextSceneLoad = 0;
  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
};

}  // namespace game
