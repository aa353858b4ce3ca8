/*
 * Keeps the player's options as a table of named float settings, stores chosen values through
 * PrefsStore, and hands them to the look, input, sight, audio and quality objects. Access by name
 * goes through find for the definition and normalise for a valid value. A successful set, and
 * every reset, ends in applyAll, which reads the values back with get. When there is no PrefsStore
 * service, values are held in memory_ instead. Language and key bindings sit outside the table and
 * do not pass through applyAll.
 */
#include "player/GameSettings.h"

#include <algorithm>
#include <cmath>

#include "locale/LocaleSelector.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/device/QualitySettings.h"
#include "platform/localization/LocalizationService.h"
#include "platform/prefs/PrefsStore.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/SmoothMouseLook.h"

namespace game {

using eng::PrefsStore;

namespace {

// Toggles share the float storage of the other kinds: off is 0 and on is 1.
SettingDef toggle(const char* name, bool def) {
  return {name, std::string("settings.") + name, SettingKind::Toggle, def ? 1.0f : 0.0f, 0, 1, 1, {}, {}};
}
SettingDef range(const char* name, float def, float min, float max, float step) {
  return {name, std::string("settings.") + name, SettingKind::Range, def, min, max, step, {}, {}};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the pointers that find
// returns into it stay valid.
const std::vector<SettingDef>& GameSettings::definitions() {
  static const std::vector<SettingDef> defs = [] {
    std::vector<SettingDef> d;
    d.push_back(range("mouseSensitivity", 1, 0.1f, 5, 0.1f));
    d.push_back(toggle("invertY", false));
    d.push_back(toggle("lookSmoothing", false));
    d.push_back(range("fieldOfView", 75, 55, 110, 1));
    d.push_back(range("padSensitivity", 1, 0.2f, 3, 0.1f));
    d.push_back(range("padDeadZone", 0.2f, 0, 0.6f, 0.05f));
    d.push_back(range("masterVolume", 1, 0, 1, 0.05f));
    d.push_back(range("musicVolume", 0.8f, 0, 1, 0.05f));
    d.push_back(range("effectsVolume", 1, 0, 1, 0.05f));
    d.push_back(toggle("subtitles", true));
    // -1 leaves the level to the device tier; 0..8 are the quality table's.
    SettingDef q{"qualityLevel", "settings.quality", SettingKind::Choice, -1, -1, 8, 1, {}, {}};
    // Choices and texts run in parallel, so each pass pushes one of both; index 0 holds -1, and
    // the numbered levels get an empty text.
    for (int i = -1; i <= 8; ++i) {
      q.choices.push_back(float(i));
      q.texts.push_back(i < 0 ? "settings.auto" : "");
    }
    d.push_back(q);
    d.push_back({"frameRateCap",
                 "settings.frameRateCap",
                 SettingKind::Choice,
                 0,
                 0,
                 240,
                 1,
                 {0, 30, 60, 120, 144, 240},
                 {"settings.off", "", "", "", "", ""}});
    d.push_back(toggle("fullscreen", false));
    return d;
  }();
  return defs;
}

const SettingDef* GameSettings::find(std::string_view name) {
  for (auto& d : definitions())
    if (d.name == name) return &d;
  return nullptr;
}

GameSettings::GameSettings(eng::Runtime& runtime) : runtime_(runtime) {}

// NaN and infinity become the default; other values are brought to the nearest one the kind
// allows.
float GameSettings::normalise(const SettingDef& def, float value) const {
  if (!std::isfinite(value)) return def.defaultValue;
  switch (def.kind) {
    case SettingKind::Toggle:
      return value >= 0.5f ? 1.0f : 0.0f;
    case SettingKind::Range: {
      float v = std::clamp(value, def.min, def.max);
      // Steps are counted from min, not from zero: mouseSensitivity 0.34 is 2.4 steps above 0.1,
      // rounds to 2 steps and gives 0.3.
      if (def.step > 0) v = def.min + std::round((v - def.min) / def.step) * def.step;
      // Rounding to the step must not leave the range by a hair.
      return std::clamp(v, def.min, def.max);
    }
    case SettingKind::Choice: {
      // The strict comparison lets the earlier choice win a tie: a frameRateCap of 45 is 15 away
      // from both 30 and 60, and becomes 30.
      float best = def.defaultValue, gap = INFINITY;
      for (float c : def.choices)
        if (std::fabs(c - value) < gap) {
          gap = std::fabs(c - value);
          best = c;
        }
      return best;
    }
  }
  return def.defaultValue;
}

float GameSettings::get(std::string_view name) const {
  const SettingDef* def = find(name);
  // An unknown name yields 0, which a caller cannot tell from a real zero except by the log.
  if (!def) {
    eng::log::error("GameSettings: no setting \"{}\"", name);
    return 0;
  }
  std::string key = std::string(KeyPrefix) + def->name;
  float v = def->defaultValue;
  if (auto* prefs = runtime_.service<PrefsStore>()) {
    if (prefs->hasKey(key)) v = prefs->getFloat(key, def->defaultValue);
  } else if (auto it = memory_.find(def->name); it != memory_.end()) {
    v = it->second;
  }
  // A value edited by hand outside the range is read as the nearest valid one.
  return normalise(*def, v);
}

bool GameSettings::set(std::string_view name, float value) {
  const SettingDef* def = find(name);
  if (!def) {
    eng::log::error("GameSettings: no setting \"{}\"; nothing stored", name);
    return false;
  }
  float v = normalise(*def, value);
  if (auto* prefs = runtime_.service<PrefsStore>()) {
    // A failed write returns before applyAll, so the running objects keep the values they had.
    if (!prefs->setFloat(std::string(KeyPrefix) + def->name, v)) return false;
  } else {
    memory_[def->name] = v;
  }
  applyAll();
  return true;
}

bool GameSettings::stepValue(std::string_view name, int direction) {
  const SettingDef* def = find(name);
  if (!def || direction == 0) return false;
  float v = get(name);
  // Only the sign of direction counts: 5 moves one step, just as 1 does.
  int dir = direction > 0 ? 1 : -1;
  switch (def->kind) {
    case SettingKind::Toggle:
      // A toggle flips whichever way it is stepped.
      return set(name, v >= 0.5f ? 0 : 1);
    case SettingKind::Range:
      // The ends are held by normalise inside set: fieldOfView 110 stepped up asks for 111, stores
      // 110 and still reports true.
      return set(name, v + float(dir) * def->step);
    case SettingKind::Choice: {
      // The exact float search works because get has already snapped the value to an entry of this
      // list. From 60 in frameRateCap, index 2, a step up gives 120; at either end the index is
      // clamped and does not wrap round.
      auto it = std::find(def->choices.begin(), def->choices.end(), v);
      long i = it == def->choices.end() ? 0 : long(it - def->choices.begin());
      i = std::clamp<long>(i + dir, 0, long(def->choices.size()) - 1);
      return set(name, def->choices[size_t(i)]);
    }
  }
  return false;
}

void GameSettings::resetAll() {
  // Deleting the keys, rather than writing defaults, makes get fall back to each definition's
  // default.
  if (auto* prefs = runtime_.service<PrefsStore>()) {
    for (auto& d : definitions()) prefs->deleteKey(std::string(KeyPrefix) + d.name);
  } else {
    memory_.clear();
  }
  applyAll();
}

bool GameSettings::setLanguage(const std::string& code) {
  auto* loc = runtime_.service<eng::LocalizationService>();
  if (!loc || !loc->findLocale(code)) {
    eng::log::error("GameSettings: no language \"{}\"; the language stays", code);
    return false;
  }
  // The locale is switched before the code is saved, so a refused language never reaches the
  // preferences.
  if (!loc->selectLocale(code)) return false;
  if (auto* prefs = runtime_.service<PrefsStore>()) prefs->setString(LocaleSelector::LocalePrefKey, code);
  return true;
}

// Empty when there is no localization service or no locale is selected.
std::string GameSettings::language() const {
  auto* loc = runtime_.service<eng::LocalizationService>();
  const eng::Locale* l = loc ? loc->selectedLocale() : nullptr;
  return l ? l->code : std::string();
}

std::string GameSettings::bindings() const {
  if (auto* prefs = runtime_.service<PrefsStore>()) return prefs->getString(BindingsKey, "");
  return memoryBindings_;
}

// Empty text removes the stored key, after which bindings returns its empty default.
bool GameSettings::setBindings(const std::string& text) {
  if (auto* prefs = runtime_.service<PrefsStore>())
    return text.empty() ? prefs->deleteKey(BindingsKey) : prefs->setString(BindingsKey, text);
  memoryBindings_ = text;
  return true;
}

void GameSettings::applyTo(SmoothMouseLook& look) const {
  look.sensitivity = get("mouseSensitivity");
  look.invertY = enabled("invertY");
  look.smoothLook = enabled("lookSmoothing");
  look.padSensitivity = get("padSensitivity");
}

void GameSettings::applyTo(InputControl& input) const { input.deadzone = get("padDeadZone"); }

void GameSettings::applyTo(Ironsights& iron) const { iron.defaultFov = get("fieldOfView"); }

// Reapplies the whole set whichever setting changed. Values are copied into the objects found at
// this moment, so one created later needs another applyAll or its own applyTo.
void GameSettings::applyAll() {
  applied_ = true;
  for (auto* l : runtime_.findObjectsOfType<SmoothMouseLook>(true)) applyTo(*l);
  for (auto* i : runtime_.findObjectsOfType<InputControl>(true)) applyTo(*i);
  for (auto* i : runtime_.findObjectsOfType<Ironsights>(true)) applyTo(*i);
  auto& mix = eng::AudioSystem::of(runtime_);
  mix.setMasterVolume(get("masterVolume"));
  mix.setMusicVolume(get("musicVolume"));
  mix.setEffectsVolume(get("effectsVolume"));
  // "Auto" hands the level back to the device tier.
  eng::QualitySettings::of(runtime_).setPlayerQualityLevel(int(get("qualityLevel")));
}

}  // namespace game
