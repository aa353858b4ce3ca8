#pragma once
// Lays a UTF-8 text out as positioned glyphs, ready to draw:
//
//   1. paragraphs at '\n'; each gets its visual order from FriBidi (the base
//      direction right to left when asked, else from its first strong
//      letter), so Arabic or Hebrew words read right to left with numbers
//      and English words inside them left to right;
//   2. every character takes the first face of the chain that has it
//      (spaces, joiners and combining marks stay with the face before
//      them when it has them, so a run is not split needlessly; digits and
//      punctuation take the chain's first face, as Pango does);
//   3. runs of one face, script and direction are shaped by HarfBuzz with
//      the paragraph around them as context (Arabic letters join across
//      run edges);
//   4. lines break where the script allows: after spaces, and between CJK
//      characters (not before closing or after opening punctuation); never
//      inside a word: a word wider than the line overflows it;
//   5. each line's runs are put in visual order (reversing runs level by
//      level), and glyphs are placed left to right from x = 0.
//
// Coordinates: pixels, x right, y down from the top of the layout; a
// glyph's (x, y) is its pen position on its line's baseline.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/FontFace.h"

namespace eng::text {

struct TextStyle {
  float pixelSize = 16;       // em size [px, > 0]
  float maxWidth = 0;         // line width to wrap at [px]; <= 0: no wrapping
  bool rightToLeft = false;   // base direction right to left; false: from the first strong letter
  std::string language;       // locale code ("ja", "ar"): shaping rules of the language
  float lineSpacing = 1.0f;   // multiple of the natural line height [> 0]
};

struct PlacedGlyph {
  uint16_t face = 0;     // index into TextLayout::faces
  uint32_t glyph = 0;    // glyph id in that face (0: the face's missing glyph)
  float x = 0, y = 0;    // pen position [px]
  uint32_t cluster = 0;  // byte offset in the text of the character(s) it shows
};

struct TextLine {
  size_t firstGlyph = 0, glyphCount = 0;
  float width = 0;      // advance width of the line without trailing spaces [px]
  float top = 0;        // [px from the layout top]
  float baseline = 0;   // [px from the layout top]
  float height = 0;     // [px]
  bool rightToLeft = false;  // its paragraph's direction (right-aligned by default)
};

struct TextLayout {
  std::vector<std::shared_ptr<FontFace>> faces;  // the chain the text was laid out with
  std::vector<PlacedGlyph> glyphs;               // line by line, left to right
  std::vector<TextLine> lines;
  float width = 0, height = 0;  // [px]
  float pixelSize = 0;
  bool empty() const { return glyphs.empty(); }
};

// `faces` is the chain, first choice first (FaceCatalog::faces); with none
// the layout is empty.
TextLayout layoutText(std::string_view utf8, const std::vector<std::shared_ptr<FontFace>>& faces,
                      const TextStyle& style);

// UTF-8 to code points with the byte offset of each; broken bytes become
// U+FFFD.
void decodeUtf8(std::string_view s, std::vector<char32_t>& cps, std::vector<uint32_t>& offsets);

}  // namespace eng::text
