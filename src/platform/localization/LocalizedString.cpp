/*
 * Ties a table and entry pair to the localization service and hands the translated text to
 * listeners. A locale change reaches refresh() through the callback that bind() registers. The
 * service is held weakly, so the text falls back to the entry key once it is gone.
 */
#include "platform/localization/LocalizedString.h"

#include <algorithm>

#include "platform/localization/LocalizationService.h"

namespace eng {

LocalizedString::~LocalizedString() { bind(nullptr); }

void LocalizedString::bind(LocalizationService* service) {
  auto current = service_.lock();
  // A service that has died locks to null; if the argument is null too but an old listener id
  // remains, the code goes on to clear that id.
  if (current.get() == service && (service || !serviceListener_)) return;
  if (current && serviceListener_) current->removeSelectedLocaleListener(serviceListener_);
  serviceListener_ = 0;
  service_.reset();
  if (!service) return;
  service_ = service->weak_from_this();
  // The callback holds a bare this, so the destructor has to unbind.
  serviceListener_ = service->addSelectedLocaleListener([this](const Locale*) { refresh(); });
}

LocalizationService* LocalizedString::boundService() const { return service_.lock().get(); }

int LocalizedString::addStringChangedListener(Listener l) {
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void LocalizedString::removeStringChangedListener(int id) {
  std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

std::string LocalizedString::currentText() const {
  if (auto s = service_.lock()) return s->translate(table_, entry_);
  return entry_;
}

void LocalizedString::refresh() {
  if (listeners_.empty()) return;
  std::string text = currentText();
  // A listener may add or remove listeners while it runs: the ids are fixed first, removed ones
  // are skipped, and added ones wait for the next refresh.
  std::vector<int> ids;
  for (auto& [id, l] : listeners_) ids.push_back(id);
  for (int id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& p) { return p.first == id; });
    if (it == listeners_.end()) continue;
    // The copy keeps the callable alive if it removes itself.
    Listener l = it->second;
    l(text);
  }
}

bool ValueTraits<LocalizedStringRef>::from(const Value& v, LocalizedStringRef& out) {
  if (v.kind == ValueKind::None) {
    out = nullptr;
    return true;
  }
  if (v.kind != ValueKind::List) return false;
  if (v.list.empty()) {
    out = std::make_shared<LocalizedString>();
    return true;
  }
  if (v.list.size() != 2 || v.list[0].kind != ValueKind::String || v.list[1].kind != ValueKind::String) return false;
  out = std::make_shared<LocalizedString>(v.list[0].s, v.list[1].s);
  return true;
}

Value ValueTraits<LocalizedStringRef>::to(const LocalizedStringRef& x) {
  Value r;
  r.kind = ValueKind::List;
  if (x && !x->isEmpty()) {
    r.list.push_back(Value::fromString(x->tableReference()));
    r.list.push_back(Value::fromString(x->entryReference()));
  }
  return r;
}

}  // namespace eng
