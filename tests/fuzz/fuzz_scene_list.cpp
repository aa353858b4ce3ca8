// The scene list, read from disk as the game reads it.
#include <vector>

#include "FuzzSupport.h"
#include "platform/scene/Content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile(fuzz::scratchDir() + "/scenes.json", fuzz::text(data, size));
  std::vector<eng::ContentError> errors;
  auto content = eng::Content::open(fuzz::scratchDir(), errors);
  if ((content == nullptr) == errors.empty()) __builtin_trap();
  return 0;
}
