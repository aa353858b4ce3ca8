/*
 * Finds the words for a button: the runtime's installed names when there are any, otherwise a
 * shared fallback that gives the button's own script name.
 */
#include "platform/input/BindingNames.h"

namespace eng {

std::string BindingNames::describe(InputButton b) const { return buttonName(b); }

const BindingNames& BindingNames::of(const Runtime& runtime) {
  static const BindingNames fallback;
  const BindingNames* installed = runtime.service<BindingNames>();
  return installed ? *installed : fallback;
}

void BindingNames::install(Runtime& runtime, std::shared_ptr<BindingNames> names) {
  runtime.setService<BindingNames>(std::move(names));
}

}  // namespace eng
