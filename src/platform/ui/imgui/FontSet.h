#pragma once
// ImGui's own font, for the debug overlay and ImGui's widgets: DejaVu Sans
// (Latin, Greek, Cyrillic) at a few pixel sizes. Texts that players see are
// shaped and drawn by TextPainter instead, in every script.
#include <string>

struct ImFont;

namespace eng::imgui {

struct FontFiles {
  std::string latin;  // empty: ImGui's built-in font
  // The usual Debian locations (fonts-dejavu-core, fonts-noto-core).
  static FontFiles system();
};

class FontSet {
 public:
  static constexpr float kSizes[] = {16, 22, 34, 52};

  // Adds the fonts to the current ImGui context's atlas.
  void build(const FontFiles& files);
  // The font baked nearest above `pixels` (ImGui scales it down).
  ImFont* font(float pixels) const;

 private:
  ImFont* fonts_[4] = {};
};

}  // namespace eng::imgui
