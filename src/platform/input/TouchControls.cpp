/*
 * Answers button queries by name: the name is resolved to an InputButton, then the runtime's Input
 * module is asked about it, and a name that resolves to nothing reads as false.
 */
#include "platform/input/TouchControls.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/Log.h"

namespace eng {

bool TouchControls::lookUp(std::string_view name, InputButton& out) {
  // The touch package names its buttons "Fire"; the input names are "fire".
  std::string lower(name);
  if (!lower.empty()) lower[0] = char(std::tolower(static_cast<unsigned char>(lower[0])));
  if (buttonFromName(lower, out)) return true;
  // The lowered form is what is stored, so "Foo" and "foo" share one warning.
  if (std::find(unknown_.begin(), unknown_.end(), lower) == unknown_.end()) {
    unknown_.push_back(lower);
    log::warning("Touch controls: no button \"{}\"", std::string(name));
  }
  return false;
}

bool TouchControls::GetButton(std::string_view name) {
  InputButton b;
  return lookUp(name, b) && runtime_.module<Input>().held(b);
}

bool TouchControls::GetButtonDown(std::string_view name) {
  InputButton b;
  return lookUp(name, b) && runtime_.module<Input>().pressed(b);
}

}  // namespace eng
