#pragma once
// Rasterised glyphs packed into one coverage bitmap (one byte a pixel), in
// shelves. The desktop uploads the bitmap as a texture when it changed and
// draws each glyph as a quad; nothing here needs a GPU.
//
// When the bitmap is full, glyphs asked for are refused for the rest of the
// frame and the atlas starts empty at the next beginFrame() (the texts of
// that frame are then baked again): UVs handed out earlier in a frame stay
// valid until its end.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/text/FontFace.h"

namespace eng::text {

class GlyphAtlas {
 public:
  struct Entry {
    int x = 0, y = 0, width = 0, height = 0;  // in the bitmap [px]; 0 x 0 for blank glyphs
    int left = 0, top = 0;                    // bitmap corner from the pen position, y up [px]
  };

  explicit GlyphAtlas(int size = 2048);
  int size() const { return size_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Changes whenever pixels change.
  uint64_t version() const { return version_; }

  // The glyph rasterised at a whole pixel size; null when it does not fit
  // this frame.
  const Entry* glyph(FontFace& face, uint32_t glyph, int px);
  void beginFrame();
  size_t glyphCount() const { return entries_.size(); }
  // Times the atlas filled up and started over.
  int restarts() const { return restarts_; }

 private:
  void clear();
  int size_;
  std::vector<uint8_t> pixels_;
  std::unordered_map<uint64_t, Entry> entries_;
  int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
  bool full_ = false;
  uint64_t version_ = 1;
  int restarts_ = 0;
};

}  // namespace eng::text
