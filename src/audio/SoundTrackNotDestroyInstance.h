#pragma once
// The persistent music player whose child objects are the tracks (each child
// carries a source that plays while the child is active), and the per-scene
// controller that activates the scene's track and deactivates the others.
//
// Persistence works as for SoundtrackListInstance: the first one created
// survives scene loads, later copies destroy themselves on creation.
#include "platform/scene/Handle.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class SoundTrackNotDestroyInstance : public eng::SceneComponent {
 public:
  // The live instance (first live one wins).
  static eng::ClassInstance<SoundTrackNotDestroyInstance>& Saver() {
    return eng::classInstance<SoundTrackNotDestroyInstance>();
  }

  void awake() override;
  void onDestroy() override;
  void DestroyThisObject();
};

class ControlSoundtrackInstance : public eng::SceneComponent {
 public:
  eng::Ref<SoundTrackNotDestroyInstance> Saver;  // the live player, taken when enabled
  int IndexToEnable = 0;                          // child index of the track to play
  eng::Ref<eng::SceneObject> PlaySoundtrack;      // that child, taken when enabled
  bool DisableAll = false;                        // silence every track instead

  void onEnable() override;
  void start() override;

  // Only the chosen track's object stays active (none with DisableAll).
  void EnableChildDisableChildren();
  void DisableAllChildren();

 private:
  void apply();
  eng::SceneObject* playerObject() const;
};

}  // namespace game
