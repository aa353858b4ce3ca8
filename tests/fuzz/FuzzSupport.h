#pragma once
// What the fuzz targets share: the shipped content, opened once, and a
// scratch folder of this process for the targets that read from disk.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace eng {
class Content;
}

namespace fuzz {

// The shipped content index (prefabs resolve against it).
eng::Content& shippedContent();
const std::string& shippedContentDir();
// A folder of this process, created on first use.
const std::string& scratchDir();
void writeFile(const std::string& path, std::string_view text);
inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
