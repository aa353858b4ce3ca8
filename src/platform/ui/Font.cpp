/*
 * Holds the process-wide set of fonts by name, together with their ordered fallback lists and
 * change listeners. Editing a fallback list sends no notice by itself: the caller edits first,
 * then calls notifyPropertiesChanged() to reach the listeners.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/Log.h"

namespace eng {

bool FontAsset::appendFallback(const FontRef& font) {
  if (!font) {
    log::warning("FontAsset '{}': refused to add an unset font to the fallback list", name_);
    return false;
  }
  fallback_.push_back(font);
  return true;
}

bool FontAsset::removeFallback(const FontRef& font) {
  if (!font) return false;
  // Compares shared pointers, so it matches the same asset object, not an equal name.
  auto it = std::find(fallback_.begin(), fallback_.end(), font);
  if (it == fallback_.end()) return false;
  fallback_.erase(it);
  return true;
}

bool FontAsset::hasFallback(const FontRef& font) const {
  return font && std::find(fallback_.begin(), fallback_.end(), font) != fallback_.end();
}

void FontAsset::notifyPropertiesChanged() {
  // Raised before delivery, so listeners already read the new version.
  ++version_;
  // A listener may unsubscribe (or subscribe) while we deliver.
  auto snapshot = listeners_;
  // A listener removed during delivery still gets this notice; one added waits for the next.
  for (auto& [id, l] : snapshot) l(*this);
}

int FontAsset::addPropertiesChangedListener(Listener l) {
  // Ids start at 1 and are not reused after removal, so an old id cannot remove a later listener.
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void FontAsset::removePropertiesChangedListener(int id) {
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

namespace fonts {
namespace {
// The transparent comparator lets a string_view be looked up without building a string.
std::map<std::string, FontRef, std::less<>>& library() {
  static std::map<std::string, FontRef, std::less<>> lib;
  return lib;
}
}  // namespace

FontRef get(std::string_view name) {
  if (name.empty()) return nullptr;
  auto& lib = library();
  auto it = lib.find(name);
  if (it != lib.end()) return it->second;
  auto f = std::make_shared<FontAsset>(std::string(name));
  lib.emplace(std::string(name), f);
  return f;
}

FontRef find(std::string_view name) {
  auto& lib = library();
  auto it = lib.find(name);
  return it == lib.end() ? nullptr : it->second;
}

std::vector<FontRef> all() {
  std::vector<FontRef> out;
  for (auto& [n, f] : library()) out.push_back(f);
  return out;
}

void resetAll() {
  // Fallback lists hold fonts of the same library: clearing them also breaks
  // any reference cycles between assets.
  for (auto& [n, f] : library()) f->clearFallbacks();
}

}  // namespace fonts
}  // namespace eng
