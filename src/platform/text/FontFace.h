#pragma once
// One face of a font file, for shaping (HarfBuzz) and rasterising
// (FreeType). The file's bytes are shared by every face read from it (the
// CJK collection holds the Japanese, Korean and both Chinese faces).
//
// Sizes: shaping and metrics are linear in the pixel size asked for (em
// size in pixels), so every face at the same size has the same em square:
// scripts drawn together look the same size, as their designers matched
// them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct hb_font_t;

namespace eng::text {

struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;       // offset of the bitmap's top-left from the pen position, y up [px]
  std::vector<uint8_t> alpha;  // width * height coverage bytes, rows top to bottom
};

struct GlyphInk {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // ink box around the origin, y up [px]
  float height() const { return yMax - yMin; }
};

class FontFace {
 public:
  // Null with `error` set when the bytes hold no such face.
  static std::shared_ptr<FontFace> load(std::shared_ptr<const std::vector<char>> bytes, int index,
                                        const std::string& name, std::string& error);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& name() const { return name_; }  // the catalog name ("Noto Sans JP")
  int id() const { return id_; }                     // unique in the process
  std::string familyName() const;                    // as the file says ("Noto Sans CJK JP")

  // The glyph for a character, 0 when the face has none.
  uint32_t glyphFor(char32_t c) const;
  bool has(char32_t c) const { return glyphFor(c) != 0; }

  float ascender(float px) const;   // above the baseline [px, > 0]
  float descender(float px) const;  // below the baseline [px, > 0]
  float lineGap(float px) const;
  GlyphInk ink(uint32_t glyph, float px) const;

  // HarfBuzz font scaled so that positions come out in 1/64 px at `px`.
  hb_font_t* shapingFont(float px);
  // Rasterises a glyph at a whole pixel size; false when FreeType cannot.
  bool render(uint32_t glyph, int px, GlyphBitmap& out);

 private:
  FontFace() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  int id_ = 0;
};

}  // namespace eng::text
