#pragma once
// Reading a content or settings file whole, safely: only a regular file (a
// FIFO would block for ever, /dev/zero never ends), and no larger than a
// limit, so a bad path is a clear error rather than a hang or a run out of
// memory.
#include <cstddef>
#include <string>

namespace eng {

// Larger than any scene, prefab or string table a designer writes.
inline constexpr size_t kMaxContentFileBytes = 16u << 20;

// The file's bytes in `out`; false with the reason in `error` ("not a
// regular file", "larger than 16 MiB", "cannot read the file").
bool readRegularFile(const std::string& path, std::string& out, std::string& error,
                     size_t maxBytes = kMaxContentFileBytes);

}  // namespace eng
