#include "platform/ui/imgui/FontSet.h"

#include <imgui.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"

namespace eng::imgui {

namespace {
bool readFile(const std::string& path, std::vector<char>& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamsize size = in.tellg();
  if (size <= 0 || size > (256 << 20)) return false;  // no font is that big
  out.resize(size_t(size));
  in.seekg(0);
  return bool(in.read(out.data(), size));
}

bool isCjk(uint16_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}
bool isArabic(uint16_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}
}  // namespace

std::vector<uint16_t> codePoints(std::string_view s) {
  std::vector<uint16_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    size_t n = 1;
    if (c < 0x80) cp = c;
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
    else { ++i; continue; }  // a stray continuation byte
    if (i + n > s.size()) break;
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += ok ? n : 1;
    if (ok && cp > 0 && cp <= 0xFFFF) out.push_back(uint16_t(cp));
  }
  return out;
}

FontFiles FontFiles::system() {
  FontFiles f;
  auto pick = [](std::initializer_list<const char*> candidates) {
    std::error_code ec;
    for (const char* c : candidates)
      if (std::filesystem::exists(c, ec)) return std::string(c);
    return std::string();
  };
  f.latin = pick({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"});
  f.arabic = pick({"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                   "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"});
  f.cjk = pick({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"});
  return f;
}

FontSet::FontSet() = default;
FontSet::~FontSet() = default;

void FontSet::build(const FontFiles& files, std::string_view sampleText) {
  files_ = files;
  if (files_.latin.empty()) log::warning("UI fonts: DejaVu Sans not found (fonts-dejavu-core): using ImGui's own font");
  for (uint16_t c : codePoints(sampleText))
    if (isCjk(c) || isArabic(c)) extra_.insert(c);
  addFonts();
}

void FontSet::addFonts() {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  ranges_.clear();
  // Latin, Greek, Cyrillic and general punctuation from the main font.
  for (uint16_t r : {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2190, 0x21FF,
                     0x25A0, 0x25FF})
    ranges_.push_back(r);
  ranges_.push_back(0);
  size_t extraStart = ranges_.size();
  for (uint16_t c : extra_) {
    ranges_.push_back(c);
    ranges_.push_back(c);
  }
  ranges_.push_back(0);
  const ImWchar* latinRanges = reinterpret_cast<const ImWchar*>(ranges_.data());
  const ImWchar* extraRanges = reinterpret_cast<const ImWchar*>(ranges_.data() + extraStart);
  bool wantArabic = false, wantCjk = false;
  for (uint16_t c : extra_) {
    wantArabic |= isArabic(c);
    wantCjk |= isCjk(c);
  }
  if (wantArabic && arabicData_.empty() && !files_.arabic.empty() && !readFile(files_.arabic, arabicData_))
    log::warning("UI fonts: cannot read \"{}\"", files_.arabic);
  if (wantCjk && cjkData_.empty() && !files_.cjk.empty() && !readFile(files_.cjk, cjkData_))
    log::warning("UI fonts: cannot read \"{}\"", files_.cjk);

  for (size_t i = 0; i < 4; ++i) {
    float px = kSizes[i];
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    ImFont* f = nullptr;
    if (!files_.latin.empty()) f = io.Fonts->AddFontFromFileTTF(files_.latin.c_str(), px, &cfg, latinRanges);
    if (!f) {
      ImFontConfig def;
      def.SizePixels = px;
      f = io.Fonts->AddFontDefault(&def);
    }
    for (auto* data : {&arabicData_, &cjkData_}) {
      if (data->empty() || extra_.empty()) continue;
      ImFontConfig merge;
      merge.MergeMode = true;
      merge.FontDataOwnedByAtlas = false;
      merge.OversampleH = 1;
      merge.OversampleV = 1;
      merge.PixelSnapH = true;
      merge.FontNo = data == &cjkData_ ? files_.cjkFaceIndex : 0;
      io.Fonts->AddFontFromMemoryTTF(data->data(), int(data->size()), px, &merge, extraRanges);
    }
    fonts_[i] = f;
  }
  io.FontDefault = fonts_[0];
  io.Fonts->Build();
}

ImFont* FontSet::font(float pixels) const {
  for (size_t i = 0; i < 4; ++i)
    if (pixels <= kSizes[i] + 0.5f) return fonts_[i];
  return fonts_[3];
}

void FontSet::noteText(std::string_view text) {
  const ImFont* f = fonts_[0];
  for (uint16_t c : codePoints(text)) {
    if (c < 0x80 || extra_.count(c) || missing_.count(c)) continue;
    if (!(isCjk(c) || isArabic(c))) continue;  // other scripts: the main font's or nothing
    if (f && f->FindGlyphNoFallback(c)) continue;
    missing_.insert(c);
  }
}

bool FontSet::rebuildIfNeeded() {
  if (missing_.empty()) return false;
  extra_.insert(missing_.begin(), missing_.end());
  missing_.clear();
  addFonts();
  return true;
}

}  // namespace eng::imgui
