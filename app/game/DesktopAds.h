#pragma once
// What the simulated ad network puts over the whole screen, drawn on the
// desktop as a phone would show it: the interstitial and the rewarded
// advert (with the time left and a close button), the consent form (consent
// or not) and the privacy-options form. The game's frames are held while
// one is up. A click on its buttons, Esc or the pad's back button closes
// it; left/right (arrows, d-pad) choose a button and Enter or the pad's
// confirm button presses it.
//
// Also here: the notice that the save file was unreadable (and put aside)
// or cannot be written, shown for the first seconds of the run.
namespace eng {
class Runtime;
namespace imgui {
class TextPainter;
}
}  // namespace eng

namespace app {

class DesktopAds {
 public:
  // True while something of the network covers the screen.
  static bool covering(eng::Runtime& rt);
  // Esc or the pad's back button: closes what covers the screen (the
  // consent form as "do not consent"). False when nothing did.
  static bool cancel(eng::Runtime& rt);
  // The keyboard's and the pad's menu moves: left/right choose a button,
  // confirm presses it. False when nothing covers the screen.
  bool navigate(eng::Runtime& rt, int moveX, bool submit);
  void draw(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height);

 private:
  double noticeUntil_ = -1;
  int chosen_ = 0;        // the button the keys and the pad are on
  int shownScreen_ = 0;   // what covered the screen last frame (a new item starts on its first button)
};

}  // namespace app
