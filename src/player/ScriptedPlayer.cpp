#include "player/ScriptedPlayer.h"

#include "platform/input/InputSource.h"
#include "platform/scene/Runtime.h"

namespace game {

std::shared_ptr<eng::ScriptedInput> installScriptedPlayer(eng::Runtime& runtime,
                                                          std::shared_ptr<eng::ScriptedInput> script) {
  runtime.module<eng::Input>().setSource(script);
  return script;
}

std::shared_ptr<eng::ScriptedInput> installScriptedPlayer(eng::Runtime& runtime, std::string_view scriptText,
                                                          std::vector<std::string>& errors) {
  auto script = std::make_shared<eng::ScriptedInput>();
  if (!script->parse(scriptText, errors)) return nullptr;
  return installScriptedPlayer(runtime, script);
}

}  // namespace game
