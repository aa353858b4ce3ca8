// A prefab file, checked as when a scene places it.
#include <vector>

#include "FuzzSupport.h"
#include "platform/scene/Content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<eng::ContentError> errors;
  auto prefab = fuzz::shippedContent().parsePrefab(fuzz::text(data, size), "fuzz.json", errors);
  if ((prefab == nullptr) == errors.empty()) __builtin_trap();
  return 0;
}
