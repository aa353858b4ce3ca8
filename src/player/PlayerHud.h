#pragma once
// The HUD model of the player: what the screen shows, as plain state the
// renderer draws and tests read. The FPSPlayer and the inventory write it;
// it fades the pain flash and hides timed help texts by itself. Optional
// UI texts mirror the health readout when the canvas has them.
#include <string>

#include "platform/math/Color4.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/ui/Text.h"

namespace game {

class PlayerHud : public eng::SceneComponent {
 public:
  // ---- health ---------------------------------------------------------
  std::string healthText;                  // rounded hit points
  eng::Color4 healthColor = eng::Color4::white();
  eng::Ref<eng::Text> healthUiText, healthUiTextShadow;  // optional mirrors
  float healthFraction = 1;                              // hit points / maximum, for the bar [0..1]

  // ---- the body at a glance ----------------------------------------------
  enum class Stance { Standing, Crouched, Prone };
  Stance stance = Stance::Standing;
  bool sprinting = false;
  bool holdingBreath = false;  // the head is under water
  float breath = 1;            // breath left [0..1]

  // ---- where the last hit came from -----------------------------------------
  float damageYaw = 0;          // from the view's heading: 0 ahead, 90 right, 180 behind [deg]
  float damageAlpha = 0;        // 1 at the hit, fading to 0
  float damageFadeTime = 1.5f;  // [s, > 0]

  // ---- crosshair and hit marker ----------------------------------------
  bool crosshairVisible = true;
  bool hitMarkerVisible = false;
  float hitMarkerDuration = 0.3f;          // [s]

  // ---- weapon -----------------------------------------------------------
  std::string weaponName;                  // string-table key of the weapon in hand ("" none)
  std::string fireMode;                    // string-table key of its fire mode ("" none)
  float crosshairSpread = 0;               // spread half-width in force [tan of the angle]
  bool reloading = false;                  // a reload is under way
  float reloadProgress = 0;                // of the reload [0..1]
  // ---- pain flash -----------------------------------------------------
  eng::Color4 painFlash = eng::Color4::clear();  // full-screen tint; alpha fades
  float painFadeSpeed = 1.5f;              // alpha lost per second [1/s, > 0]

  // ---- help texts -----------------------------------------------------
  std::string helpText;                    // empty: none shown
  float helpTextHideTime = 0;              // unscaled time the text goes away

  // ---- wave mode ------------------------------------------------------
  bool waveVisible = false;
  int waveNumber = 0;        // the current wave, 1-based; 0 before the first
  int waveNpcsLeft = 0;      // NPCs of the wave still to kill
  bool warmingUp = false;    // between waves
  float warmupSeconds = 0;   // until the next wave [s]

  void SetHealth(const std::string& text, eng::Color4 color);
  void FlashPain(eng::Color4 color);
  // A hit from `yaw` degrees off the view's heading (positive to the right).
  void ShowDamageFrom(float yaw);
  // Shows `text` for `seconds` (<= 0: until replaced or cleared).
  void ShowHelpText(const std::string& text, float seconds);
  void ClearHelpText();

  // ---- cinematic views ------------------------------------------------
  // On while a cinematic view has the main camera: nothing of the player's
  // HUD is drawn (the crosshair would sit on the speaker, the readouts under
  // the cutscene's own texts), and the HUD's canvas is switched off with it.
  bool hidden = false;

  void update() override;
  void lateUpdate() override;

 private:
  bool canvasHidden_ = false;  // this switched the canvas off
};

}  // namespace game
