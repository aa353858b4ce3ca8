#pragma once
// Every player-visible text of the desktop goes through here: laid out by
// platform/text (HarfBuzz shaping, FriBidi order, the font fallback chain
// of the text's font asset and the selected language), its glyphs baked
// into our own atlas at the pixel size the text is drawn at, and drawn as
// textured quads into an ImGui draw list. Glyphs are baked while a frame is
// drawn and the atlas is uploaded before that frame is rendered, so a text
// is right on the first frame it appears.
//
// ImGui's own font is left to the debug overlay (Latin only).
//
// Layouts are cached by text and style for as long as they are drawn every
// frame; a font asset's change notice (its properties version) and a new
// language both lay the text out again.
#include <imgui.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/text/FaceCatalog.h"
#include "platform/text/GlyphAtlas.h"
#include "platform/text/TextLayout.h"
#include "platform/ui/Text.h"

namespace eng {
class FontAsset;
}

namespace eng::imgui {

struct TextPaint {
  float pixelSize = 16;             // em size [px, > 0]
  const FontAsset* font = nullptr;  // null: the catalog's default font
  bool rightToLeft = false;         // base direction; false: from the first strong letter
  TextAlignment alignment = TextAlignment::UpperLeft;
  bool wrap = true;                 // break lines at the box's width
  ImU32 color = IM_COL32(255, 255, 255, 255);
  ImU32 shadow = 0;                 // 0: none
  float shadowOffset = 1.5f;        // [px]
};

struct TextPainterStats {
  int texts = 0, glyphs = 0;
  int missingGlyphs = 0;  // drawn as the face's missing-glyph box (no face of the chain has the character; logged once)
  int refusedGlyphs = 0;  // not drawn this frame: the atlas was full
};

class TextPainter {
 public:
  explicit TextPainter(text::FaceCatalog catalog = text::FaceCatalog::system(), int atlasSize = 2048);

  // The selected locale's code ("ja", "zh-Hant"): picks the CJK face and the
  // language's shaping rules. Empty: none selected. In a right-to-left
  // locale every paragraph reads right to left, also one that starts with
  // a Latin word ("WASD" in the Arabic controls line).
  void setLanguage(std::string code, bool rightToLeft = false);
  const std::string& language() const { return language_; }

  // Call once per frame before drawing.
  void beginFrame();

  // The laid-out text (cached); `maxWidth` <= 0: no wrapping.
  const text::TextLayout& layout(std::string_view utf8, const TextPaint& paint, float maxWidth);
  ImVec2 measure(std::string_view utf8, const TextPaint& paint, float maxWidth = 0);

  // Draws into the box [p0, p1] (window pixels, y down) by the paint's
  // alignment; a paragraph laid out right to left hangs from the right edge
  // when the alignment says left. Returns the size drawn.
  ImVec2 draw(ImDrawList& dl, std::string_view utf8, ImVec2 p0, ImVec2 p1, const TextPaint& paint);

  // The atlas's pixels (one coverage byte each) and the texture that shows
  // them; the desktop uploads the pixels when version() changed.
  const text::GlyphAtlas& atlas() const { return atlas_; }
  void setTexture(ImTextureID id) { texture_ = id; }
  ImTextureID texture() const { return texture_; }

  text::FaceCatalog& catalog() { return catalog_; }
  const TextPainterStats& stats() const { return stats_; }  // since beginFrame

 private:
  void reportMissing(std::string_view utf8, uint32_t offset);
  struct Cached {
    text::TextLayout layout;
    uint64_t frame = 0;
  };
  text::FaceCatalog catalog_;
  text::GlyphAtlas atlas_;
  std::string language_;
  bool localeRightToLeft_ = false;
  std::unordered_map<std::string, Cached> cache_;
  uint64_t frame_ = 0;
  ImTextureID texture_ = nullptr;
  TextPainterStats stats_;
  std::set<char32_t> reported_;  // characters without a face, logged once each
};

}  // namespace eng::imgui
