#pragma once
// The UI's fonts: DejaVu Sans for Latin, Greek and Cyrillic, with Noto Sans
// Arabic and Noto Sans CJK merged in as fallbacks, at a few pixel sizes.
// ImGui bakes glyphs into one atlas up front, and the whole CJK range would
// make it huge, so only the CJK and Arabic characters actually shown are
// baked: the content's texts at start-up, and any new ones met while drawing
// (the atlas is rebuilt between frames).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace eng::imgui {

struct FontFiles {
  std::string latin;   // empty: ImGui's built-in font
  std::string arabic;  // empty: not merged
  std::string cjk;
  int cjkFaceIndex = 2;  // inside the .ttc collection (2: simplified Chinese)
  // The usual Debian locations (fonts-dejavu-core, fonts-noto-core, fonts-noto-cjk).
  static FontFiles system();
};

class FontSet {
 public:
  static constexpr float kSizes[] = {16, 22, 34, 52};

  FontSet();
  ~FontSet();
  // Adds the fonts to the current ImGui context's atlas; `sampleText` holds
  // characters that should be there from the first frame.
  void build(const FontFiles& files, std::string_view sampleText);
  // The font baked nearest above `pixels` (ImGui scales it down).
  ImFont* font(float pixels) const;
  // Remembers characters of `text` missing from the atlas.
  void noteText(std::string_view text);
  // Rebuilds the atlas when characters were missing; true when it did, and
  // the renderer's font texture must be recreated.
  bool rebuildIfNeeded();
  size_t extraGlyphCount() const { return extra_.size(); }

 private:
  void addFonts();
  FontFiles files_;
  std::vector<uint16_t> ranges_;  // zero-terminated pairs, alive as long as the atlas
  std::set<uint16_t> extra_;      // CJK and Arabic characters baked in
  std::set<uint16_t> missing_;
  std::vector<char> arabicData_, cjkData_;  // shared by every size, owned here
  ImFont* fonts_[4] = {};
};

// Every UTF-8 code point of `text` in the Basic Multilingual Plane.
std::vector<uint16_t> codePoints(std::string_view text);

}  // namespace eng::imgui
