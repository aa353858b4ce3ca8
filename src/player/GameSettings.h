#pragma once
// The settings a player changes on the settings screen, kept in the
// PrefsStore (keys "Settings.<name>") and applied at once to what each one
// steers:
//   view      mouse sensitivity and invert, look smoothing, field of view,
//             stick sensitivity (SmoothMouseLook, Ironsights)
//   input     the gamepad's dead zone (InputControl)
//   sound     master, music and effects volume (AudioSystem's mix)
//   display   quality level ("auto" leaves it to the device tier), frame-
//             rate cap, fullscreen (the desktop player reads it each frame)
//   story     subtitles on or off (read where subtitles are shown)
// The key bindings are a string the desktop player keeps here as well
// ("Settings.bindings"); the language is the locale choice's own key
// ("LocaleCode").
//
// The game installs the module at start-up; a component a setting steers
// calls applyTo() on its first frame when the module is there, so a level
// loaded later starts with the player's choice, and set() reaches every
// live one at once. Without a PrefsStore the values live in memory only.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Runtime.h"

namespace game {

class SmoothMouseLook;
class InputControl;
class Ironsights;

enum class SettingKind {
  Toggle,  // 0 or 1
  Range,   // min..max in steps of `step`
  Choice,  // one of `choices`
};

struct SettingDef {
  std::string name;   // "mouseSensitivity"; the PrefsStore key is "Settings." + name
  std::string label;  // text key in the "UI" table
  SettingKind kind;
  float defaultValue;
  float min = 0, max = 1, step = 1;
  std::vector<float> choices;      // Choice only, in the order shown
  std::vector<std::string> texts;  // Choice only: text keys of the choices ("" shows the number)
};

class GameSettings : public eng::RuntimeModule {
 public:
  static constexpr const char* KeyPrefix = "Settings.";
  static constexpr const char* BindingsKey = "Settings.bindings";

  explicit GameSettings(eng::Runtime& runtime);
  static GameSettings& of(eng::Runtime& runtime) { return runtime.module<GameSettings>(); }

  // Every setting, in the order the settings screen lists them.
  static const std::vector<SettingDef>& definitions();
  static const SettingDef* find(std::string_view name);

  // The stored value (the default when none, or when the stored one is not
  // a valid value of the setting); 0 for an unknown name (logged).
  float get(std::string_view name) const;
  bool enabled(std::string_view name) const { return get(name) >= 0.5f; }
  // Stores `value` (clamped into range and snapped to its step or nearest
  // choice) and applies it at once. False for an unknown name or a failed
  // write (logged; the old value stays).
  bool set(std::string_view name, float value);
  // The next or previous value (a step, the next choice, the toggle flipped).
  bool stepValue(std::string_view name, int direction);
  // Every setting back to its default (bindings and language are separate).
  void resetAll();

  // The display language: selected at once and stored as the locale
  // choice ("LocaleCode"). False for a locale the game does not have.
  bool setLanguage(const std::string& code);
  std::string language() const;

  std::string bindings() const;
  bool setBindings(const std::string& text);

  // Applies every setting to what it steers (all live components).
  void applyAll();
  void applyTo(SmoothMouseLook& look) const;
  void applyTo(InputControl& input) const;
  void applyTo(Ironsights& iron) const;

  void sceneLoaded() override { applyAll(); }
  // The first frame applies what is stored (the mix and quality too, with
  // no scene loaded yet).
  void input() override {
    if (!applied_) applyAll();
  }

 private:
  float normalise(const SettingDef& def, float value) const;
  eng::Runtime& runtime_;
  std::map<std::string, float, std::less<>> memory_;  // without a PrefsStore
  std::string memoryBindings_;
  bool applied_ = false;
};

}  // namespace game
