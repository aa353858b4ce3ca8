/*
 * Finds a font file for ImGui's own text and bakes it at each size in kSizes into the current
 * context's atlas, where font() then picks one; build() must have run first, as the pointers are
 * null until then.
 */
#include "platform/ui/imgui/FontSet.h"

#include <imgui.h>

#include <filesystem>

#include "platform/core/Log.h"

namespace eng::imgui {

FontFiles FontFiles::system() {
  FontFiles f;
  // With an error_code, exists() answers false on a failed lookup instead of throwing.
  std::error_code ec;
  for (const char* c : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"})
    if (std::filesystem::exists(c, ec)) {
      f.latin = c;
      break;
    }
  return f;
}

void FontSet::build(const FontFiles& files) {
  if (files.latin.empty()) log::warning("UI fonts: DejaVu Sans not found (fonts-dejavu-core): using ImGui's own font");
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  // Latin, Greek, Cyrillic and general punctuation; static, as ImGui keeps the pointer.
  static const ImWchar ranges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F,
                                   0x20A0, 0x20CF, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0};
  for (size_t i = 0; i < 4; ++i) {
    float px = kSizes[i];
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    ImFont* f = nullptr;
    if (!files.latin.empty()) f = io.Fonts->AddFontFromFileTTF(files.latin.c_str(), px, &cfg, ranges);
    // Decided per size, so a file that yields no font still leaves every slot filled.
    if (!f) {
      ImFontConfig def;
      def.SizePixels = px;
      f = io.Fonts->AddFontDefault(&def);
    }
    fonts_[i] = f;
  }
  io.FontDefault = fonts_[0];
  io.Fonts->Build();
}

ImFont* FontSet::font(float pixels) const {
  // Relies on kSizes ascending. The half pixel of slack lets 16.4 use the 16 px font, while 17
  // takes 22; above 52.5 the largest is scaled up.
  for (size_t i = 0; i < 4; ++i)
    if (pixels <= kSizes[i] + 0.5f) return fonts_[i];
  return fonts_[3];
}

}  // namespace eng::imgui
