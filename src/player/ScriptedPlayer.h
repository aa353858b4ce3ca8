#pragma once
// Headless runs: install a scripted input source so the player walks,
// jumps and uses things by a timetable (see eng::ScriptedInput for the
// text format).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/ScriptedInput.h"

namespace eng {
class Runtime;
}

namespace game {

// Installs `script` as the runtime's input source; returns it.
std::shared_ptr<eng::ScriptedInput> installScriptedPlayer(eng::Runtime& runtime,
                                                          std::shared_ptr<eng::ScriptedInput> script);
// Parses a text script and installs it. Null, with the reasons in `errors`
// (and nothing installed), when the script is bad.
std::shared_ptr<eng::ScriptedInput> installScriptedPlayer(eng::Runtime& runtime, std::string_view scriptText,
                                                          std::vector<std::string>& errors);
// The same check without installing anything (the game binary refuses a bad
// script before it builds the scene).
bool checkScriptedPlayer(std::string_view scriptText, std::vector<std::string>& errors);

}  // namespace game
