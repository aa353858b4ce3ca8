/*
 * Keeps the HUD's state current between the calls that set it. The setters store a value at full
 * strength or with an end time, and update() then wears it down on unscaled time. lateUpdate()
 * follows the main camera and takes the canvas away during cinematic views, which relies on
 * running after the camera has been handed over.
 */
#include "player/PlayerHud.h"

#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace game {

ENG_COMPONENT(PlayerHud) {
  t.field("healthUiText", &PlayerHud::healthUiText, "UI text mirroring the hit points")
      .field("healthUiTextShadow", &PlayerHud::healthUiTextShadow, "its shadow copy")
      .field("hitMarkerDuration", &PlayerHud::hitMarkerDuration, "hit marker shown [s, > 0]")
      .field("painFadeSpeed", &PlayerHud::painFadeSpeed, "pain flash alpha lost per second [1/s, > 0]")
      .field("damageFadeTime", &PlayerHud::damageFadeTime, "the hit direction shows this long [s, > 0]")
      .op("ShowHelpText", &PlayerHud::ShowHelpText)
      .op("ClearHelpText", &PlayerHud::ClearHelpText)
      .executionOrder(10010);  // after the camera brain took or handed back the camera this frame
}

void PlayerHud::SetHealth(const std::string& text, eng::Color4 color) {
  healthText = text;
  healthColor = color;
  if (auto* t = healthUiText.get()) {
    // The texts are optional mirrors; the fields above are set even without them.
    t->text = text;
    t->color = color;
  }
  // The shadow keeps its own (dark) colour.
  if (auto* t = healthUiTextShadow.get()) t->text = text;
}

void PlayerHud::FlashPain(eng::Color4 color) { painFlash = color; }

void PlayerHud::ShowDamageFrom(float yaw) {
  damageYaw = yaw;
  damageAlpha = 1;
}

void PlayerHud::ShowHelpText(const std::string& text, float seconds) {
  helpText = text;
  // An end time of 0 means no expiry, which update() tests for. Five seconds asked for at 100 s
  // end at 105 s.
  helpTextHideTime = seconds > 0 ? float(time().unscaledTime()) + seconds : 0;
}

void PlayerHud::ClearHelpText() {
  helpText.clear();
  helpTextHideTime = 0;
}

void PlayerHud::update() {
  // Unscaled: the flash and texts run out in bullet time and pause alike.
  float dt = time().unscaledDeltaTime();
  // Only the alpha moves, so the tint keeps its colour while it fades.
  if (painFlash.a > 0) painFlash.a = eng::mathf::moveTowards(painFlash.a, 0, painFadeSpeed * dt);
  if (damageAlpha > 0)
    damageAlpha = eng::mathf::moveTowards(damageAlpha, 0, dt / (damageFadeTime > 0 ? damageFadeTime : 1.5f));
  if (!helpText.empty() && helpTextHideTime > 0 && time().unscaledTime() >= helpTextHideTime) ClearHelpText();
}

void PlayerHud::lateUpdate() {
  eng::Camera* cam = eng::Camera::main(runtime());
  // Without a main camera the HUD counts as shown.
  hidden = cam && !cam->drawAttached;
  // A canvas its designer left off stays off after the cinematic view.
  if (auto* canvas = object().getComponent<eng::Canvas>()) {
    if (hidden && canvas->enabled()) {
      canvas->setEnabled(false);
      canvasHidden_ = true;
    } else if (!hidden && canvasHidden_) {
      canvas->setEnabled(true);
      canvasHidden_ = false;
    }
  }
}

}  // namespace game
