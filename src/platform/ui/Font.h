#pragma once
// Font assets of the advanced text renderer. A font is a named asset shared by
// every text that uses it, so its fallback list (the fonts searched for glyphs
// the font lacks, in order) is shared too: changing it changes the layout of
// all those texts, which is why a change is announced with
// notifyPropertiesChanged().
//
// Fonts live in one process-wide library keyed by name, like other content
// assets; a scene field names a font by its asset name ("" for none).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Reflection.h"

namespace eng {

class FontAsset;
using FontRef = std::shared_ptr<FontAsset>;

class FontAsset {
 public:
  using Listener = std::function<void(FontAsset&)>;

  explicit FontAsset(std::string name) : name_(std::move(name)) {}
  FontAsset(const FontAsset&) = delete;
  FontAsset& operator=(const FontAsset&) = delete;

  const std::string& name() const { return name_; }

  // ---- fallback list --------------------------------------------------
  const std::vector<FontRef>& fallbackFonts() const { return fallback_; }
  // Appends at the end. An unset font is refused (logged): a null entry
  // breaks glyph lookup for every text using this font.
  bool appendFallback(const FontRef& font);
  // Removes the first occurrence; false when absent (or `font` unset).
  bool removeFallback(const FontRef& font);
  bool hasFallback(const FontRef& font) const;
  void clearFallbacks() { fallback_.clear(); }

  // ---- properties-changed notice --------------------------------------
  // Every text using this font lays itself out again.
  void notifyPropertiesChanged();
  int addPropertiesChangedListener(Listener l);
  void removePropertiesChangedListener(int id);
  // Times the notice was given; the desktop drawing re-lays out on change.
  uint64_t propertiesVersion() const { return version_; }

 private:
  std::string name_;
  std::vector<FontRef> fallback_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
  uint64_t version_ = 0;
};

namespace fonts {
// The font asset with this name, created on first use; null for "".
FontRef get(std::string_view name);
// Only an existing asset; null when none has that name.
FontRef find(std::string_view name);
std::vector<FontRef> all();
// Empties every fallback list and drops listeners (tests start clean).
void resetAll();
}  // namespace fonts

// A font field in a scene file is the font's asset name.
template <>
struct ValueTraits<FontRef> {
  static constexpr ValueKind kind = ValueKind::String;
  static bool from(const Value& v, FontRef& out) {
    if (v.kind == ValueKind::None) { out = nullptr; return true; }
    if (v.kind != ValueKind::String) return false;
    out = fonts::get(v.s);
    return true;
  }
  static Value to(const FontRef& x) { return Value::fromString(x ? x->name() : std::string()); }
};

}  // namespace eng
