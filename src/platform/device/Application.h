#pragma once
// The application as the phone sees it: its identifier, opening a URL (a
// store page) and quitting. A runtime service; of() installs a default one.
// Headless and on the desktop a URL is logged, not opened; quitting asks the
// frame loop to stop after the current frame.
#include <string>
#include <vector>

namespace eng {

class Runtime;

struct Application {
  std::string identifier = "com.quorvel.lastlight";
  std::vector<std::string> openedUrls;  // every URL asked for, in order
  bool quitRequested = false;

  void openURL(const std::string& url);
  void quit();

  static Application& of(Runtime& runtime);
};

}  // namespace eng
