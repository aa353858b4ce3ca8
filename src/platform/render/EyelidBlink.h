#pragma once
// The eyelid-blink screen effect on a camera: the view closes to black,
// stays shut a moment and opens again. The renderer draws `closedAmount()`
// as lids over the view.
//
// Blink() plays one blink. The optional callbacks run when the lids are
// shut and when they are open again. A blink asked for while one is playing
// joins it: its callbacks run at that blink's shut and open moments (the
// shut one at once when the lids are already past shut). A blink cut short
// (the object deactivated, the component disabled or destroyed) still runs
// every pending callback, so no one waiting on it is left hanging.
#include <functional>
#include <vector>

#include "platform/scene/SceneComponent.h"

namespace eng {

class EyelidBlink : public SceneComponent {
 public:
  using Callback = std::function<void()>;

  float closeSeconds = 0.1f;  // lids coming down [s, >= 0]
  float holdSeconds = 0.05f;  // shut [s, >= 0]
  float openSeconds = 0.15f;  // lids going up [s, >= 0]

  // 0 open .. 1 shut.
  float closedAmount() const { return closed_; }
  bool blinking() const { return playing_; }
  // Blinks played to the end.
  int blinksPlayed() const { return played_; }

  void Blink();
  void Blink(Callback onClosed, Callback onOpened = {});

  void onDisable() override;
  void onDestroy() override;

  Routine Play();

 private:
  void runClosed();
  void finish();

  float closed_ = 0;
  bool playing_ = false;
  bool pastShut_ = false;
  int played_ = 0;
  std::vector<Callback> onClosed_, onOpened_;
};

}  // namespace eng
