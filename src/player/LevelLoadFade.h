#pragma once
// The full-screen fade. Every fade activates its object; a fade-out to a
// colour ends, with ReloadScene, in reloading the active scene by name and
// hiding the fade object a second later; a fade-in clears the screen. The
// renderer draws `color` over everything while the object is active.
#include "platform/math/Color4.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class LevelLoadFade : public eng::SceneComponent {
 public:
  bool ReloadScene = true;          // a finished fade-out reloads the level
  bool fadeInOnStart = true;        // the level opens from black
  float fadeInDuration = 1;         // [s]
  eng::Color4 color = eng::Color4::clear();  // drawn over the screen
  bool fading = false;
  bool fadeOutFinished = false;

  // Fade from the current colour to `target` over `duration` seconds (game
  // time stopped by a pause does not stall it: the fade runs on unscaled time).
  void FadeOut(eng::Color4 target, float duration);
  void FadeIn(float duration);
  // Stops every running fade.
  void StopFades();

  void start() override;

 private:
  eng::Routine Fade(eng::Color4 target, float duration, bool endWithReload);
  eng::Routine HideLater();
};

}  // namespace game
