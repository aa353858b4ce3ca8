#pragma once
// What the player presses for a button, in words the HUD can show ("F",
// "Pad LB"). The desktop installs one that reads its live binding table (so
// a rebind shows at once); without one, headless runs and tests get the
// default, which names the button itself ("use"), so game code never needs
// the device layer to write a prompt.
#include <string>

#include "platform/input/InputSource.h"

namespace eng {

class BindingNames {
 public:
  virtual ~BindingNames() = default;
  // The control(s) bound to `b` on the device the player uses now; never
  // empty (an unbound button reads as "-").
  virtual std::string describe(InputButton b) const;

  // The runtime's installed names, else the shared default.
  static const BindingNames& of(const Runtime& runtime);
  static void install(Runtime& runtime, std::shared_ptr<BindingNames> names);
};

}  // namespace eng
