#pragma once
// RGBA8 images in memory and their PNG files (stb), rows top to bottom.
#include <cstdint>
#include <string>
#include <vector>

namespace eng::gl {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
  bool empty() const { return width <= 0 || height <= 0; }
  const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Writes through a temporary file and a rename, so a failed write never
// leaves a half-written PNG under the asked name. False with `error`.
bool writePng(const std::string& path, const Image& image, std::string& error);
bool readPng(const std::string& path, Image& out, std::string& error);

// The current framebuffer (needs a current GL context), flipped to top-down.
Image readFramebuffer(int width, int height);

}  // namespace eng::gl
