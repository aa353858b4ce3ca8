/*
 * Caches rendered glyphs by face, size and glyph id, packing new ones left to right on shelves
 * with a one-pixel gap. A full bitmap still serves cached glyphs but refuses new ones until
 * beginFrame() clears it, which also invalidates every Entry pointer handed out before.
 */
#include "platform/text/GlyphAtlas.h"

#include <algorithm>

namespace eng::text {

GlyphAtlas::GlyphAtlas(int size) : size_(std::max(64, size)), pixels_(size_t(size_) * size_t(size_), 0) {
  // A white texel at (0, 0) for untextured quads.
  pixels_[0] = 255;
}

void GlyphAtlas::clear() {
  entries_.clear();
  std::fill(pixels_.begin(), pixels_.end(), 0);
  pixels_[0] = 255;
  shelfX_ = shelfY_ = 1;
  shelfHeight_ = 0;
  ++version_;
}

void GlyphAtlas::beginFrame() {
  if (!full_) return;
  full_ = false;
  ++restarts_;
  clear();
}

const GlyphAtlas::Entry* GlyphAtlas::glyph(FontFace& face, uint32_t glyph, int px) {
  px = std::clamp(px, 1, 4096);
  // The glyph id fills the low 32 bits, the size starts at bit 32 and the face id at bit 44.
  uint64_t key = (uint64_t(uint32_t(face.id())) << 44) ^ (uint64_t(px) << 32) ^ glyph;
  if (auto it = entries_.find(key); it != entries_.end()) return &it->second;
  if (full_) return nullptr;
  GlyphBitmap bmp;
  Entry e;
  if (!face.render(glyph, px, bmp)) bmp = {};
  e.left = bmp.left;
  e.top = bmp.top;
  if (bmp.width > 0 && bmp.height > 0) {
    // Does not set full_, as starting over would not make room for it.
    if (bmp.width + 2 > size_ || bmp.height + 2 > size_) return nullptr;  // never fits
    if (shelfX_ + bmp.width + 1 > size_) {
      shelfY_ += shelfHeight_ + 1;
      shelfX_ = 1;
      shelfHeight_ = 0;
    }
    if (shelfY_ + bmp.height + 1 > size_) {
      full_ = true;
      return nullptr;
    }
    e.x = shelfX_;
    e.y = shelfY_;
    e.width = bmp.width;
    e.height = bmp.height;
    for (int y = 0; y < bmp.height; ++y)
      std::copy_n(bmp.alpha.data() + size_t(y) * size_t(bmp.width), size_t(bmp.width),
                  pixels_.data() + size_t(e.y + y) * size_t(size_) + size_t(e.x));
    shelfX_ += bmp.width + 1;
    shelfHeight_ = std::max(shelfHeight_, bmp.height);
    ++version_;
  }
  return &entries_.emplace(key, e).first->second;
}

}  // namespace eng::text
