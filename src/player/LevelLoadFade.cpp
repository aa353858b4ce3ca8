/*
 * Runs the screen fade as a named routine that moves the colour a little each frame. Starting a
 * fade cancels the one before but keeps its colour, so the new fade continues from what is on
 * screen.
 */
#include "player/LevelLoadFade.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

using namespace eng;

ENG_COMPONENT(LevelLoadFade) {
  t.field("ReloadScene", &LevelLoadFade::ReloadScene, "a finished fade-out reloads the level")
      .field("fadeInOnStart", &LevelLoadFade::fadeInOnStart)
      .field("fadeInDuration", &LevelLoadFade::fadeInDuration, "[s]")
      .field("color", &LevelLoadFade::color)
      .op("FadeIn", &LevelLoadFade::FadeIn)
      .op("StopFades", &LevelLoadFade::StopFades);
}

void LevelLoadFade::start() {
  if (fadeInOnStart) {
    color = Color4(0, 0, 0, 1);
    FadeIn(fadeInDuration);
  }
}

void LevelLoadFade::StopFades() {
  stopRoutine("Fade");
  // Cancelling the delayed hide matters too: left running, it would switch the object off in the
  // middle of a newer fade.
  stopRoutine("HideLater");
  fading = false;
}

void LevelLoadFade::FadeOut(Color4 target, float duration) {
  StopFades();
  fadeOutFinished = false;
  object().setActive(true);
  startRoutine("Fade", Fade(target, duration, true));
}

void LevelLoadFade::FadeIn(float duration) {
  StopFades();
  object().setActive(true);
  // Only alpha goes to 0; the red, green and blue stay, so the screen clears without shifting its
  // tint.
  Color4 clear = color;
  clear.a = 0;
  startRoutine("Fade", Fade(clear, duration, false));
}

Routine LevelLoadFade::Fade(Color4 target, float duration, bool fadeOut) {
  fading = true;
  Color4 from = color;
  double start = time().unscaledTime();
  while (true) {
    // A duration of 0 or less ends at once. With 2 s, half a second in gives t = 0.25.
    float t = duration > 0 ? float((time().unscaledTime() - start) / duration) : 1.0f;
    if (t >= 1) break;
    color = Color4::lerp(from, target, t);
    co_await nextFrame();
  }
  // The loop leaves before drawing t = 1, so the exact end colour is set here.
  color = target;
  fading = false;
  if (!fadeOut) {
    object().setActive(false);
    co_return;
  }
  fadeOutFinished = true;
  if (ReloadScene) {
    runtime().loadScene(runtime().activeSceneName());
    startRoutine("HideLater", HideLater());
  }
}

Routine LevelLoadFade::HideLater() {
  double start = time().unscaledTime();
  while (time().unscaledTime() < start + 1) co_await nextFrame();
  object().setActive(false);
}

}  // namespace game
