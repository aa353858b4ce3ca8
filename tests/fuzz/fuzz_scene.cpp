// A scene file: parsed and checked against every registered component.
#include <vector>

#include "FuzzSupport.h"
#include "platform/scene/Content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<eng::ContentError> errors;
  auto scene = fuzz::shippedContent().parseScene(fuzz::text(data, size), "fuzz.json", errors);
  // Refused whole, or accepted without a word: never both, never neither.
  if ((scene == nullptr) == errors.empty()) __builtin_trap();
  return 0;
}
