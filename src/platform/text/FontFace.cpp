/*
 * Opens one face of an in-memory font file in both FreeType and HarfBuzz, over the same shared
 * bytes. load() builds both sides; glyph lookup and metrics then read a HarfBuzz font fixed at
 * font units and scale by px / upem, while shapingFont() and render() change the size held in the
 * face. Because of that state, shaping or rendering calls on one face must not overlap.
 */
#include "platform/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <cstring>

namespace eng::text {

namespace {
// One FreeType library for every face; it lives while any face does.
struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() { FT_Init_FreeType(&lib); }
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};
// The static pointer is weak, so it does not keep FreeType running: the library closes with the
// last face that holds it, and the next load starts a new one.
std::shared_ptr<FtLibrary> ftLibrary() {
  static std::weak_ptr<FtLibrary> shared;
  auto l = shared.lock();
  if (!l) {
    l = std::make_shared<FtLibrary>();
    shared = l;
  }
  return l;
}
// Starts at 1, leaving 0 for a face that load() has not finished. GlyphAtlas builds its keys from
// these ids, so two faces must not share one.
std::atomic<int> nextId{1};
}  // namespace

// Neither library copies the font data, so bytes must outlive both faces. Members are destroyed
// after the destructor's body has run, which keeps bytes and ft alive until the faces are closed.
// The null checks there let a half-finished load() clean up.
struct FontFace::Impl {
  std::shared_ptr<const std::vector<char>> bytes;
  std::shared_ptr<FtLibrary> ft;
  FT_Face ftFace = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;    // rescaled for each shaping call
  hb_font_t* unitFont = nullptr;  // at font units, for metrics
  unsigned upem = 1000;
  int ftPixels = 0;  // the size FreeType is set to
  hb_font_extents_t extents{};
  ~Impl() {
    if (hbFont) hb_font_destroy(hbFont);
    if (unitFont) hb_font_destroy(unitFont);
    if (hbFace) hb_face_destroy(hbFace);
    if (ftFace) FT_Done_Face(ftFace);
  }
};

std::shared_ptr<FontFace> FontFace::load(std::shared_ptr<const std::vector<char>> bytes, int index,
                                         const std::string& name, std::string& error) {
  if (!bytes || bytes->empty()) {
    error = "no font data";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->bytes = bytes;
  impl->ft = ftLibrary();
  if (!impl->ft->lib) {
    error = "FreeType does not start";
    return nullptr;
  }
  if (FT_New_Memory_Face(impl->ft->lib, reinterpret_cast<const FT_Byte*>(bytes->data()), FT_Long(bytes->size()),
                         index, &impl->ftFace) != 0) {
    impl->ftFace = nullptr;
    error = "no face " + std::to_string(index) + " in the file";
    return nullptr;
  }
  // No destroy callback is given, since Impl keeps the bytes alive. The HarfBuzz face holds its
  // own reference to the blob, so ours can be dropped at once.
  hb_blob_t* blob = hb_blob_create(bytes->data(), unsigned(bytes->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  impl->hbFace = hb_face_create(blob, unsigned(index));
  hb_blob_destroy(blob);
  // At least 1, because the metrics divide by it.
  impl->upem = std::max(1u, hb_face_get_upem(impl->hbFace));
  impl->hbFont = hb_font_create(impl->hbFace);
  impl->unitFont = hb_font_create(impl->hbFace);
  hb_font_set_scale(impl->unitFont, int(impl->upem), int(impl->upem));
  hb_font_get_h_extents(impl->unitFont, &impl->extents);
  std::shared_ptr<FontFace> f(new FontFace());
  f->impl_ = std::move(impl);
  f->name_ = name;
  f->id_ = nextId++;
  return f;
}

FontFace::~FontFace() = default;

std::string FontFace::familyName() const {
  return impl_->ftFace->family_name ? impl_->ftFace->family_name : std::string();
}

uint32_t FontFace::glyphFor(char32_t c) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(impl_->unitFont, c, &g) ? g : 0;
}

float FontFace::ascender(float px) const { return float(impl_->extents.ascender) * px / float(impl_->upem); }
// HarfBuzz gives the descender as negative below the baseline; the sign is flipped. With upem
// 1000, -250 at 20 px becomes 5.
float FontFace::descender(float px) const { return -float(impl_->extents.descender) * px / float(impl_->upem); }
float FontFace::lineGap(float px) const { return float(impl_->extents.line_gap) * px / float(impl_->upem); }

GlyphInk FontFace::ink(uint32_t glyph, float px) const {
  hb_glyph_extents_t e{};
  GlyphInk r;
  if (!hb_font_get_glyph_extents(impl_->unitFont, glyph, &e)) return r;
  float k = px / float(impl_->upem);
  r.xMin = float(e.x_bearing) * k;
  r.xMax = float(e.x_bearing + e.width) * k;
  r.yMax = float(e.y_bearing) * k;
  r.yMin = float(e.y_bearing + e.height) * k;  // height is negative: downwards
  return r;
}

// 16 px gives a scale of 1024. The same font is returned for every size, so a later call rescales
// what an earlier caller still holds.
hb_font_t* FontFace::shapingFont(float px) {
  int s = int(px * 64.0f + 0.5f);
  hb_font_set_scale(impl_->hbFont, s, s);
  return impl_->hbFont;
}

bool FontFace::render(uint32_t glyph, int px, GlyphBitmap& out) {
  if (px <= 0) return false;
  FT_Face f = impl_->ftFace;
  if (impl_->ftPixels != px) {
    if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(px)) != 0) return false;
    impl_->ftPixels = px;
  }
  // Light hinting snaps heights only, so advances stay those HarfBuzz used.
  if (FT_Load_Glyph(f, glyph, FT_LOAD_TARGET_LIGHT) != 0) return false;
  if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_LIGHT) != 0) return false;
  const FT_Bitmap& b = f->glyph->bitmap;
  // A blank glyph such as a space has width 0 and passes whatever its pixel mode.
  if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.width > 0) return false;
  out.width = int(b.width);
  out.height = int(b.rows);
  out.left = f->glyph->bitmap_left;
  out.top = f->glyph->bitmap_top;
  out.alpha.assign(size_t(out.width) * size_t(out.height), 0);
  for (int y = 0; y < out.height; ++y) {
    // A negative pitch means the bottom row is stored first: with 3 rows and pitch -8, the top row
    // starts at byte 16. Only width bytes are copied, which drops the row padding.
    const unsigned char* row = b.buffer + (b.pitch >= 0 ? y * b.pitch : (out.height - 1 - y) * -b.pitch);
    std::memcpy(out.alpha.data() + size_t(y) * size_t(out.width), row, size_t(out.width));
  }
  return true;
}

}  // namespace eng::text
