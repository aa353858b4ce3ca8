#pragma once
// A reference to one text of the string tables (a table and an entry key)
// that delivers its translation to its listeners when asked to refresh and,
// once bound to the localization service, whenever the selected locale
// changes.
//
// In scene files a localized-string field is written as ["Table", "entry"]
// ([] or null for an empty reference).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Reflection.h"

namespace eng {

class LocalizationService;

class LocalizedString {
 public:
  using Listener = std::function<void(const std::string&)>;

  LocalizedString() = default;
  LocalizedString(std::string table, std::string entry) : table_(std::move(table)), entry_(std::move(entry)) {}
  ~LocalizedString();
  // Listeners capture their owners; a copy would deliver to the wrong ones.
  LocalizedString(const LocalizedString&) = delete;
  LocalizedString& operator=(const LocalizedString&) = delete;

  const std::string& tableReference() const { return table_; }
  const std::string& entryReference() const { return entry_; }
  // Re-pointing delivers nothing by itself; call refresh().
  void setTableReference(std::string table) { table_ = std::move(table); }
  void setEntryReference(std::string entry) { entry_ = std::move(entry); }
  bool isEmpty() const { return table_.empty() && entry_.empty(); }

  // From now on every change of `service`'s selected locale refreshes this
  // string; null unbinds. Binding again to the same service does nothing.
  void bind(LocalizationService* service);
  LocalizationService* boundService() const;

  // The string-changed notice: called with the translated text.
  int addStringChangedListener(Listener l);
  void removeStringChangedListener(int id);
  size_t listenerCount() const { return listeners_.size(); }

  // Delivers the current text to every listener.
  void refresh();
  // The current text: the translation in the selected locale, or the entry
  // key when it has none (or when unbound).
  std::string currentText() const;

 private:
  std::string table_, entry_;
  std::weak_ptr<LocalizationService> service_;
  int serviceListener_ = 0;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

using LocalizedStringRef = std::shared_ptr<LocalizedString>;

template <>
struct ValueTraits<LocalizedStringRef> {
  static constexpr ValueKind kind = ValueKind::List;
  static constexpr ValueKind elementKind = ValueKind::String;
  static bool from(const Value& v, LocalizedStringRef& out);
  static Value to(const LocalizedStringRef& x);
};

}  // namespace eng
