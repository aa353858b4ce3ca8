/*
 * Splits a text script in two: click lines become timed button taps held by a runtime module, and
 * the remaining lines go to the engine's ScriptedInput, which becomes the input source. Checking
 * and installing share parseScript, so both accept the same scripts. Installation starts only
 * after the whole text has parsed, so a bad script changes nothing in the runtime.
 */
#include "player/ScriptedPlayer.h"

#include <charconv>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/input/InputSource.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"

namespace game {

namespace {

// Taps on screen buttons, by the name of the button's object: the scripted
// player's finger on a menu or the game-over screen.
class ScriptedClicks : public eng::RuntimeModule {
 public:
  explicit ScriptedClicks(eng::Runtime& rt) : runtime_(rt) {}
  struct Click {
    double at;
    std::string object;
    bool done = false;
  };
  std::vector<Click> clicks;

  // Uses unscaled time, so taps still fall due while the game's time scale is zero. Entries need
  // not be sorted; those due in the same frame run in list order.
  void input() override {
    double now = runtime_.time().unscaledTime();
    for (auto& c : clicks) {
      if (c.done || now < c.at) continue;
      // Marked before the lookup, so each entry gets one attempt: a missing button is logged once
      // and not tried again.
      c.done = true;
      eng::SceneObject* o = runtime_.find(c.object);
      eng::Button* b = o ? o->getComponent<eng::Button>() : nullptr;
      if (!b) eng::log::warning("Scripted click: no active button \"{}\"", c.object);
      else if (!b->click()) eng::log::info("Scripted click on \"{}\": the button does not take clicks", c.object);
      else eng::log::info("Scripted click on \"{}\"", c.object);
    }
  }

 private:
  eng::Runtime& runtime_;
};

}  // namespace

std::shared_ptr<eng::ScriptedInput> installScriptedPlayer(eng::Runtime& runtime,
                                                          std::shared_ptr<eng::ScriptedInput> script) {
  runtime.module<eng::Input>().setSource(script);
  return script;
}

namespace {

// "<time> click <object name>" lines are taken out here (blank lines keep
// the numbering of the rest for the input script's messages).
std::shared_ptr<eng::ScriptedInput> parseScript(std::string_view scriptText, std::vector<std::string>& errors,
                                                std::vector<ScriptedClicks::Click>& clicks) {
  size_t errorsBefore = errors.size();  // the caller's list may already hold others
  std::istringstream in{std::string(scriptText)};
  std::string line, rest;
  for (int number = 1; std::getline(in, line); ++number) {
    // Everything from '#' on is a comment, so an object name containing '#' cannot be clicked.
    // Without one, find gives npos and substr keeps the whole line.
    std::string code = line.substr(0, line.find('#'));
    std::istringstream words(code);
    std::string at, verb;
    words >> at >> verb;
    if (verb == "click") {
      std::string name;
      // Takes the rest of the line, so names may contain spaces: "2.5 click Main Menu" taps "Main
      // Menu" at 2.5.
      std::getline(words >> std::ws, name);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
      double t = -1;
      auto r = std::from_chars(at.data(), at.data() + at.size(), t);
      // The whole word must be a number: "2s" stops the conversion early and counts as bad. A NaN
      // converts, but fails the negated test below.
      if (r.ec != std::errc() || r.ptr != at.data() + at.size()) t = -1;
      if (!(t >= 0) || name.empty()) errors.push_back("line " + std::to_string(number) + ": expected \"<time> click <object name>\"");
      else clicks.push_back({t, name});
      // Emptied even when the click was bad, so the input parser does not report the same line
      // again.
      line.clear();
    }
    rest += line + "\n";
  }
  auto script = std::make_shared<eng::ScriptedInput>();
  // The count comparison catches bad click lines, which the input parser never sees.
  if (!script->parse(rest, errors) || errors.size() > errorsBefore) return nullptr;
  return script;
}

}  // namespace

bool checkScriptedPlayer(std::string_view scriptText, std::vector<std::string>& errors) {
  std::vector<ScriptedClicks::Click> clicks;
  return parseScript(scriptText, errors, clicks) != nullptr;
}

std::shared_ptr<eng::ScriptedInput> installScriptedPlayer(eng::Runtime& runtime, std::string_view scriptText,
                                                          std::vector<std::string>& errors) {
  std::vector<ScriptedClicks::Click> clicks;
  auto script = parseScript(scriptText, errors, clicks);
  if (!script) return nullptr;
  // Replaces the click list of an earlier script; a script without clicks leaves that list as it
  // is.
  if (!clicks.empty()) runtime.module<ScriptedClicks>().clicks = std::move(clicks);
  return installScriptedPlayer(runtime, script);
}

}  // namespace game
