/*
 * Lays out texts, bakes their glyphs and emits them as quads. draw() gets a layout from the cache
 * in layout(), asks the atlas for each glyph and adds a quad to the draw list; measure() stops
 * after the layout. frame_ ties it together: beginFrame() advances it, layout() stamps entries
 * with it, and entries with an old stamp are dropped. Pixels reach the GPU elsewhere, through
 * atlas() and setTexture().
 */
#include "platform/ui/imgui/TextPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/ui/Font.h"

namespace eng::imgui {

namespace {
// Pixel sizes are kept whole: HarfBuzz places and FreeType rasterises at the
// same size, and near sizes share atlas entries.
int wholePixels(float px) { return std::clamp(int(std::lround(px)), 1, 512); }

// Four digits up to FFFF and six above: 0x41 gives "0041", 0x1F600 gives "01F600".
std::string hex(uint32_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int shift = v > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 0xF]);
  return s;
}
}  // namespace

TextPainter::TextPainter(text::FaceCatalog catalog, int atlasSize)
    : catalog_(std::move(catalog)), atlas_(atlasSize) {}

void TextPainter::setLanguage(std::string code, bool rightToLeft) {
  if (code == language_ && rightToLeft == localeRightToLeft_) return;
  language_ = std::move(code);
  localeRightToLeft_ = rightToLeft;
  // The language shapes every layout but is not part of the cache key, so old entries would be
  // found again.
  cache_.clear();
}

void TextPainter::beginFrame() {
  // Being at least 1 from here on matters, as layout() takes a stamp of 0 for a new entry. In
  // frame 10, a text last used in frame 9 stays and one from frame 8 goes.
  ++frame_;
  atlas_.beginFrame();
  // Texts not drawn last frame are dropped; those on screen stay laid out.
  for (auto it = cache_.begin(); it != cache_.end();)
    it = it->second.frame + 1 < frame_ ? cache_.erase(it) : std::next(it);
  stats_ = {};
}

// The returned reference lives in the cache: it survives further layouts, but not a beginFrame()
// that drops the entry or a language change.
const text::TextLayout& TextPainter::layout(std::string_view utf8, const TextPaint& paint, float maxWidth) {
  int px = wholePixels(paint.pixelSize);
  bool rtl = paint.rightToLeft || localeRightToLeft_;
  // 0 stands for no wrapping, so a tiny positive width such as 0.4 becomes 1; 200.7 becomes 200.
  int width = maxWidth > 0 ? std::max(1, int(maxWidth)) : 0;
  std::string key;
  key.reserve(utf8.size() + 64);
  key.append(utf8);
  key.push_back('\0');
  // For 16 px wrapped at 200, "16/200/a/" follows the text and its NUL. Colour, shadow and
  // alignment are left out because draw() applies them, so texts differing only in those share a
  // layout.
  key += std::to_string(px) + '/' + std::to_string(width) + '/' + (rtl ? 'r' : 'a') + '/';
  // A changed font gets a new version and so a new key; the old entry ages out.
  if (paint.font) key += paint.font->name() + '#' + std::to_string(paint.font->propertiesVersion());
  Cached& c = cache_[key];
  if (c.frame == 0) {
    text::TextStyle style;
    style.pixelSize = float(px);
    style.maxWidth = float(width);
    style.rightToLeft = rtl;
    style.language = language_;
    c.layout = text::layoutText(utf8, catalog_.faces(paint.font, language_), style);
  }
  c.frame = frame_;
  return c.layout;
}

ImVec2 TextPainter::measure(std::string_view utf8, const TextPaint& paint, float maxWidth) {
  const text::TextLayout& l = layout(utf8, paint, maxWidth);
  return ImVec2(l.width, l.height);
}

void TextPainter::reportMissing(std::string_view utf8, uint32_t offset) {
  std::vector<char32_t> cps;
  std::vector<uint32_t> offsets;
  // The offset counts bytes. Four bytes hold the longest UTF-8 sequence, and the clamp keeps
  // substr() from throwing.
  text::decodeUtf8(utf8.substr(std::min<size_t>(offset, utf8.size())).substr(0, 4), cps, offsets);
  char32_t c = cps.empty() ? U'\uFFFD' : cps[0];
  if (!reported_.insert(c).second) return;
  log::warning("Text: no font has the character U+{} (in \"{}\", language \"{}\"): drawn as a box",
               hex(uint32_t(c)), utf8, language_);
}

ImVec2 TextPainter::draw(ImDrawList& dl, std::string_view utf8, ImVec2 p0, ImVec2 p1, const TextPaint& paint) {
  if (utf8.empty() || (paint.color & IM_COL32_A_MASK) == 0) return ImVec2(0, 0);
  // At least 1, because layout() would take a width of 0 as no wrapping.
  float boxW = std::max(1.0f, p1.x - p0.x), boxH = p1.y - p0.y;
  const text::TextLayout& l = layout(utf8, paint, paint.wrap ? boxW : 0);
  if (l.empty()) return ImVec2(0, 0);
  stats_.texts++;
  // Alignment 5 gives column 2 and row 1: right, middle.
  int col = int(paint.alignment) % 3, row = int(paint.alignment) / 3;
  float top = row == 0 ? p0.y : row == 1 ? p0.y + (boxH - l.height) * 0.5f : p1.y - l.height;
  int px = wholePixels(paint.pixelSize);
  float inv = 1.0f / float(atlas_.size());

  dl.PushTextureID(texture_);
  // Pass 0 is the shadow, skipped when its colour is 0. It covers the whole text before pass 1
  // starts, so no shadow falls on a neighbouring glyph.
  for (int pass = paint.shadow ? 0 : 1; pass < 2; ++pass) {
    ImU32 colour = pass == 0 ? paint.shadow : paint.color;
    float offset = pass == 0 ? paint.shadowOffset : 0;
    for (const text::TextLine& line : l.lines) {
      int lineCol = col;
      if (line.rightToLeft && lineCol == 0) lineCol = 2;
      float left = lineCol == 0 ? p0.x : lineCol == 1 ? p0.x + (boxW - line.width) * 0.5f : p1.x - line.width;
      for (size_t i = line.firstGlyph; i < line.firstGlyph + line.glyphCount; ++i) {
        const text::PlacedGlyph& g = l.glyphs[i];
        text::FontFace& face = *l.faces[g.face];
        const text::GlyphAtlas::Entry* e = atlas_.glyph(face, g.glyph, px);
        // Counted in one pass only, or a shadowed text would count twice.
        if (pass == 1) {
          stats_.glyphs++;
          // Glyph 0 is the face's missing-glyph box; it is reported and still drawn.
          if (g.glyph == 0) {
            stats_.missingGlyphs++;
            reportMissing(utf8, g.cluster);
          }
          if (!e) stats_.refusedGlyphs++;
        }
        // Null when the atlas refused the glyph; width 0 for blanks such as spaces.
        if (!e || e->width == 0) continue;
        // Whole pixels keep the coverage bitmap sharp.
        float x = std::round(left + g.x + offset) + float(e->left);
        float y = std::round(top + g.y + offset) - float(e->top);
        dl.PrimReserve(6, 4);
        dl.PrimRectUV(ImVec2(x, y), ImVec2(x + float(e->width), y + float(e->height)),
                      ImVec2(float(e->x) * inv, float(e->y) * inv),
                      ImVec2(float(e->x + e->width) * inv, float(e->y + e->height) * inv), colour);
      }
    }
  }
  dl.PopTextureID();
  return ImVec2(l.width, l.height);
}

}  // namespace eng::imgui
