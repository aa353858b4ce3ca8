/*
 * Moves RGBA8 pixels between memory, PNG files and the GL framebuffer. The file functions report
 * failure through their return value and an error text, while the framebuffer read returns an
 * empty image for a size that is not positive. Pixels are handled as four bytes each, with rows
 * packed without padding.
 */
#include "platform/render/gl/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/render/gl/GlApi.h"

namespace eng::gl {

bool writePng(const std::string& path, const Image& image, std::string& error) {
  // The buffer must match the size exactly, as the encoder trusts the dimensions: 2 by 2 pixels
  // need 16 bytes.
  if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
    error = "no image to write";
    return false;
  }
  std::string temp = path + ".part";
  if (!stbi_write_png(temp.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    std::remove(temp.c_str());
    error = "cannot write \"" + temp + "\"";
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    error = "cannot rename \"" + temp + "\" to \"" + path + "\": " + ec.message();
    return false;
  }
  return true;
}

bool readPng(const std::string& path, Image& out, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb expand any channel count to RGBA; `out` is untouched if loading fails.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    error = std::string("cannot read \"") + path + "\": " + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  return true;
}

Image readFramebuffer(int width, int height) {
  Image img;
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  img.rgba.resize(size_t(width) * size_t(height) * 4);
  // Rows must arrive unpadded, because the flip below steps by exactly width * 4 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // GL rows run bottom to top.
  size_t row = size_t(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from the outside in; with height 5, rows 0 and 4 then 1 and 3 trade places and row
  // 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &img.rgba[size_t(y) * row];
    uint8_t* b = &img.rgba[size_t(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the window has no meaningful alpha
  return img;
}

}  // namespace eng::gl
