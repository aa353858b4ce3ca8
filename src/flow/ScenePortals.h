#pragma once
// Portals: a trigger volume (or a use) that loads a scene by name through
// the save slots, "Name@Spawn" placing the player at the spawn point Spawn
// there. ScenePortalMoveToNextLevel also raises the progress and shows a
// plain interstitial, then loads 0.3 s later; SceneLoader goes at once, to
// the scene the PrefsStore's "SceneToLoad" picks (6 and 7 name fixed
// scenes). OnLoadScenePortal uses a portal from the use action.
#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace game {

class ScenePortal : public eng::SceneComponent {
 public:
  std::string m_requiredTag = "Player";              // tag of the collider that uses the portal
  std::string m_destinationSceneName;                // scene name to load
  std::string m_spawnpointNameInDestinationScene = "FPS Player";  // empty: none
  eng::SceneEvent m_onUsePortal;                     // fired once, when used
  bool m_isLoadingScene = false;                     // used; later uses are ignored

  const std::string& requiredTag() const { return m_requiredTag; }
  void setRequiredTag(std::string t) { m_requiredTag = std::move(t); }
  const std::string& destinationSceneName() const { return m_destinationSceneName; }
  void setDestinationSceneName(std::string n) { m_destinationSceneName = std::move(n); }
  const std::string& spawnpointNameInDestinationScene() const { return m_spawnpointNameInDestinationScene; }
  void setSpawnpointNameInDestinationScene(std::string n) { m_spawnpointNameInDestinationScene = std::move(n); }
  bool isLoadingScene() const { return m_isLoadingScene; }
  void setIsLoadingScene(bool b) { m_isLoadingScene = b; }
  const eng::SceneEvent& onUsePortal() const { return m_onUsePortal; }

  // What the save slots are asked to load: the name, with "@spawn" when set.
  std::string destination() const;
  virtual void UsePortal() = 0;
  void onTriggerEnter(eng::Collider& other) override;
};

class ScenePortalMoveToNextLevel : public ScenePortal {
 public:
  static eng::ClassInstance<ScenePortalMoveToNextLevel>& SPMTNL() {
    return eng::classInstance<ScenePortalMoveToNextLevel>();
  }
  int nextSceneLoad = 0;  // own scene number + 1, set on the first frame

  void UsePortal() override;
  void MoveToNextLevel();
  void awake() override;
  void start() override;
  eng::Routine LoadRoutine();
};

class SceneLoader : public ScenePortal {
 public:
  int NextSceneToLoad = 0;  // "SceneToLoad" as read on the first frame
  void UsePortal() override;
  void start() override;
};

class OnLoadScenePortal : public eng::SceneComponent {
 public:
  eng::Ref<ScenePortalMoveToNextLevel> SPMTNL;
  eng::Ref<eng::SceneObject> ImageToDisable;
  eng::Ref<eng::AudioSource> SoundToPlay;
  void PickUpItem();
};

}  // namespace game
