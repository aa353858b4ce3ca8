#pragma once
// Writes designer-given lines to the log: after a delay on its first frame
// (then fires onLogged), or whenever its Log operation is called from an
// event. A tool for wiring scenes and for headless runs that tell a story.
#include <string>

#include "platform/scene/SceneComponent.h"
#include "platform/scene/SceneEvent.h"

namespace eng {

class DebugLog : public SceneComponent {
 public:
  std::string message;       // logged on the first frame after `delay`; empty: nothing
  float delay = 0;           // [s, >= 0]
  SceneEvent onLogged;       // fired right after `message` is logged

  void start() override;
  void Log(const std::string& text);
  Routine Announce();
};

}  // namespace eng
