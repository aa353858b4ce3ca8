/*
 * Maps font names to files and picks the faces to try for a text. system() registers the known
 * Linux font files that exist, chain() orders candidate names, and faces() turns them into loaded
 * faces through face(), which loads on first use. Loaded faces, failed names and file bytes are
 * cached.
 */
#include "platform/text/FaceCatalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/ui/Font.h"

namespace eng::text {

namespace {
bool readFile(const std::string& path, std::vector<char>& out) {
  // Opened at the end so that tellg gives the size; a failed tellg returns -1 and is refused below
  // with empty files.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamsize size = in.tellg();
  if (size <= 0 || size > (256 << 20)) return false;  // no font is that big
  out.resize(size_t(size));
  in.seekg(0);
  return bool(in.read(out.data(), size));
}

std::string lower(std::string_view s) {
  std::string r(s);
  // The unsigned char parameter matters: tolower on a negative char is undefined.
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return r;
}
}  // namespace

FaceCatalog FaceCatalog::system() {
  FaceCatalog c;
  const std::string noto = "/usr/share/fonts/truetype/noto/";
  const std::string cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  std::error_code ec;
  auto add = [&](const char* name, const std::string& file, int index = 0) {
    // With the error code, a path that cannot be checked counts as absent instead of throwing.
    if (std::filesystem::exists(file, ec)) c.add(name, {file, index});
  };
  add("Noto Sans", noto + "NotoSans-Regular.ttf");
  add("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // DejaVu answers to this name only if the real file was not found.
  if (!c.knows("Noto Sans")) add("Noto Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  add("Noto Sans Arabic", noto + "NotoSansArabic-Regular.ttf");
  add("Noto Naskh Arabic", noto + "NotoNaskhArabic-Regular.ttf");
  add("Noto Sans Hebrew", noto + "NotoSansHebrew-Regular.ttf");
  add("Noto Sans Thai", noto + "NotoSansThai-Regular.ttf");
  add("Noto Sans Devanagari", noto + "NotoSansDevanagari-Regular.ttf");
  // The collection's faces, in the order the file holds them.
  add("Noto Sans JP", cjk, 0);
  // The index selects a face inside one file, so these four entries share a single buffer in
  // files_.
  add("Noto Sans KR", cjk, 1);
  add("Noto Sans SC", cjk, 2);
  add("Noto Sans TC", cjk, 3);
  return c;
}

void FaceCatalog::add(std::string name, FaceSource source) {
  // Forgets the old result so the next face() uses the new source. Bytes already read under the
  // same path are kept, not reread.
  loaded_.erase(name);
  failed_.erase(name);
  sources_[std::move(name)] = std::move(source);
}

std::shared_ptr<FontFace> FaceCatalog::face(std::string_view name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  if (failed_.count(name)) return nullptr;
  auto src = sources_.find(name);
  std::string error;
  std::shared_ptr<FontFace> f;
  if (src == sources_.end()) {
    error = "no such font in the catalog";
  } else {
    auto& bytes = files_[src->second.file];
    if (!bytes) {
      auto data = std::make_shared<std::vector<char>>();
      // A failed read leaves a null entry, so another name using the same file tries again.
      if (readFile(src->second.file, *data)) bytes = data;
    }
    if (!bytes)
      error = "cannot read \"" + src->second.file + "\"";
    else
      f = FontFace::load(bytes, src->second.index, std::string(name), error);
  }
  if (!f) {
    log::warning("Fonts: \"{}\" is not drawn: {}", name, error);
    // Limits the warning to one per name until add() clears it.
    failed_.insert(std::string(name));
    return nullptr;
  }
  loaded_.emplace(std::string(name), f);
  return f;
}

std::string FaceCatalog::cjkFaceFor(std::string_view language) {
  std::string l = lower(language);
  auto starts = [&](const char* p) { return l.rfind(p, 0) == 0; };
  // Matches lowercased prefixes: "zh-Hant-TW" gives TC, while "zh-CN", "en" and an empty language
  // all fall through to SC.
  if (starts("ja")) return "Noto Sans JP";
  if (starts("ko")) return "Noto Sans KR";
  if (starts("zh-hant") || starts("zh-tw") || starts("zh-hk") || starts("zh-mo")) return "Noto Sans TC";
  return "Noto Sans SC";
}

std::vector<std::string> FaceCatalog::chain(const FontAsset* font, std::string_view language) const {
  std::vector<std::string> out;
  auto push = [&](const std::string& n) {
    // A repeated name keeps its first, higher place.
    if (!n.empty() && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  };
  if (font) {
    push(font->name());
    // Goes one level deep: the fallbacks' own fallbacks are not followed.
    for (const FontRef& f : font->fallbackFonts())
      if (f) push(f->name());
  }
  push(default_);
  push(cjkFaceFor(language));
  for (const char* n : {"Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Thai", "Noto Sans Devanagari"}) push(n);
  return out;
}

std::vector<std::shared_ptr<FontFace>> FaceCatalog::faces(const FontAsset* font, std::string_view language) {
  std::vector<std::shared_ptr<FontFace>> out;
  for (const std::string& n : chain(font, language)) {
    // A font asset the catalog has no file for (a name only a scene knows)
    // is passed over quietly: its fallbacks and the last resorts still draw.
    if (!knows(n)) continue;
    // A known face that fails to load is dropped too, so the result can be empty.
    if (auto f = face(n)) out.push_back(f);
  }
  return out;
}

}  // namespace eng::text
