#pragma once
// Where the faces of font assets come from, and the fallback chain a text
// is drawn with.
//
// A font asset (platform/ui/Font.h) is named in content ("Noto Sans JP");
// the catalog maps that name to a file and a face index in it, and loads
// the face on first use. The chain for a text is: its font, that font's
// fallback list (AutoLocalizedFontText puts the locale's script font
// there), then the catalog's last resorts: the default font, the CJK face
// for the text's language (Japanese, Korean, Simplified or Traditional
// Chinese: the same characters are drawn differently in each), then
// Arabic, Hebrew, Thai and Devanagari. A character takes the first face of
// the chain that has it.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/FontFace.h"

namespace eng {
class FontAsset;
}

namespace eng::text {

struct FaceSource {
  std::string file;
  int index = 0;  // inside a collection (.ttc)
};

class FaceCatalog {
 public:
  // The Debian Noto and DejaVu faces under their usual names; names whose
  // file is not installed are left out.
  static FaceCatalog system();

  void add(std::string name, FaceSource source);
  bool knows(std::string_view name) const { return sources_.count(std::string(name)) > 0; }
  // The face of a catalog name, loaded on first use; null (logged once)
  // when the name is unknown or its file cannot be read.
  std::shared_ptr<FontFace> face(std::string_view name);

  // The font used when a text names none ("Noto Sans").
  void setDefaultFont(std::string name) { default_ = std::move(name); }
  const std::string& defaultFont() const { return default_; }

  // Catalog names in drawing order for a text with `font` (null: the
  // default font) in `language` (a locale code: "ja", "zh-Hant", "ar").
  std::vector<std::string> chain(const FontAsset* font, std::string_view language) const;
  // The resolved faces of that chain, unknown names skipped.
  std::vector<std::shared_ptr<FontFace>> faces(const FontAsset* font, std::string_view language);

  // The CJK face name for a language: "Noto Sans JP" for "ja", "Noto Sans
  // KR" for "ko", "Noto Sans TC" for Traditional Chinese ("zh-Hant",
  // "zh-TW", "zh-HK"), else "Noto Sans SC".
  static std::string cjkFaceFor(std::string_view language);

 private:
  std::map<std::string, FaceSource, std::less<>> sources_;
  std::map<std::string, std::shared_ptr<FontFace>, std::less<>> loaded_;
  std::map<std::string, std::shared_ptr<const std::vector<char>>, std::less<>> files_;
  std::set<std::string, std::less<>> failed_;
  std::string default_ = "Noto Sans";
};

}  // namespace eng::text
