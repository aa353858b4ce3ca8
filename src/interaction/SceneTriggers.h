#pragma once
// Small interactive pieces of a level: a jump scare on any contact, a lore
// note shown on use or walk-in, NPCs kept hidden until the player arrives,
// a volume that turns walking in into a use, and a use that fires an event.
#include <string>
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {
class SceneObject;
class AudioSource;
class Collider;
class Text;
}  // namespace eng

namespace game {

class JumpScare : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> ScaryObject;
  float DisplayTime = 3;  // [s, >= 0]
  eng::Ref<eng::AudioSource> optionalSoundAudioSource;

  void start() override;
  void onTriggerEnter(eng::Collider& other) override;
  void PlayJumpScare();

 private:
  eng::Routine Hide();
};

class LoreNote : public eng::SceneComponent {
 public:
  std::string noteText;                  // a key of the "Game" string table, or text shown as written
  eng::Ref<eng::SceneObject> loreUIPanel;  // HUD panel; closing it is the panel's own business
  eng::Ref<eng::Text> loreUIText;

  void PickUpItem() { ShowNote(); }
  void ShowNote();
  void onTriggerEnter(eng::Collider& other) override;
};

class NPCTrigger : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::SceneObject>> npcsToTrigger;

  void start() override;
  void PickUpItem();
  void onTriggerEnter(eng::Collider& other) override;
};

class PickupOnContact : public eng::SceneComponent {
 public:
  bool sendUserObject = false;  // pass the player's collider object with the use message

  void onTriggerEnter(eng::Collider& other) override;
};

class SceneEventOnPickUp : public eng::SceneComponent {
 public:
  eng::SceneEvent onPickUp;

  void PickUpItem() { onPickUp.invoke(); }
};

}  // namespace game
