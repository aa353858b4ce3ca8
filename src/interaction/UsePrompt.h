#pragma once
// The HUD's use prompt. UsePrompt sits on a HUD text and writes, each frame,
// what a tap of the use control would do now: "F: use Storeroom Door", "The
// Storeroom Door is locked", or for a short while after a pickup "Picked up
// Storeroom Key". It reads what the player's use ray rests on (UseFocus, which
// the player publishes) and what the use control is bound to (BindingNames,
// which the desktop installs), so it casts no ray and knows no device.
//
// UseLabel names a usable thing in the player's language; without one the
// prompt names the object as the scene does.
#include <string>

#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class Text;
class SceneObject;
}  // namespace eng

namespace game {

class UseLabel : public eng::SceneComponent {
 public:
  std::string nameKey;  // entry of the "Game" table; empty or unknown: the object's name
};

class UsePrompt : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  eng::Ref<eng::Text> promptText;  // the text written; the Text on this object when unset
  float pickedUpTime = 2;          // how long a pickup is shown [s, >= 0]
  // Entries of the "Game" table; {key} is the bound control, {name} the thing.
  std::string useEntry = "prompt.use";
  std::string lockedEntry = "prompt.locked";
  std::string pickedUpEntry = "prompt.pickedup";

  // ---- state ----------------------------------------------------------
  std::string shown;  // the prompt on screen; empty when hidden

  // The thing's name in the player's language: the UseLabel on the object
  // or the nearest ancestor (the use message travels upwards too), else its name.
  std::string nameOf(const eng::SceneObject& o) const;
  // A locked door or a locked item on the object or an ancestor.
  static bool isLocked(const eng::SceneObject& o);

  void awake() override;
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  std::string text(const std::string& entry, const std::string& key, const std::string& name) const;
  void show(const std::string& prompt);

  int seenPickups_ = 0;
  std::string pickedUpLabel_;
  double pickedUpUntil_ = -16;
};

}  // namespace game
