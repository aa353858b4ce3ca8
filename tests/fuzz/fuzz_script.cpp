// The headless player's script, parsed (as input only, and as the game
// reads it) and played back for a few frames.
#include <vector>

#include "FuzzSupport.h"
#include "platform/input/ScriptedInput.h"
#include "player/ScriptedPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::ScriptedInput script;
  std::vector<std::string> errors;
  bool ok = script.parse(fuzz::text(data, size), errors);
  if (ok != errors.empty()) __builtin_trap();
  errors.clear();
  // The game's script: the same, and "<time> click <button object>" lines.
  if (game::checkScriptedPlayer(fuzz::text(data, size), errors) != errors.empty()) __builtin_trap();
  if (ok) {
    eng::InputState state;
    for (double t : {0.0, 0.5, 1.0, script.endTime()}) script.poll(t, state);
  }
  return 0;
}
