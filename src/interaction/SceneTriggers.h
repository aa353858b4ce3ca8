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
  eng::Ref<eng::SceneObject> loreUIPanel;  // HUD panel, may be shared by several notes
  eng::Ref<eng::Text> loreUIText;
  float closeAfter = 12;                 // the panel closes by itself [s]; <= 0: only a second use closes it

  // Shows the note; a use while this note is up puts it away instead.
  void PickUpItem();
  void ShowNote();
  // Hides the panel if it still shows this note (another note may have taken it).
  void CloseNote();
  void onTriggerEnter(eng::Collider& other) override;

 private:
  eng::Routine closeLater();
  bool showing() const;
  void hide();
  std::string shown_;  // the text this note put on the panel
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
