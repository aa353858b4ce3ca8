/*
 * Collects the localized strings that scenes and prefabs name and reports those that no string
 * table has, together with the translations other locales lack against the fallback. Reflection
 * drives the walk: collectLocalizedKeys() goes down the objects and their component fields, and
 * visitValue() goes down each field's value to the table and entry pairs. The uses are gathered in
 * one list first and looked up after all content has been read.
 */
#include "platform/localization/LocalizedContentCheck.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/localization/LocalizationService.h"
#include "platform/localization/LocalizedString.h"
#include "platform/scene/Content.h"
#include "platform/scene/Reflection.h"

namespace eng {

namespace {

// A localized string is stored as a list of two strings, the table and the entry. A value of
// another shape is passed over without an error.
void addString(const Value& v, const std::string& file, const std::string& where,
               std::vector<LocalizedKeyUse>& out) {
  if (v.kind != ValueKind::List || v.list.size() != 2) return;
  if (v.list[0].kind != ValueKind::String || v.list[1].kind != ValueKind::String) return;
  out.push_back({file, where, v.list[0].s, v.list[1].s});
}

void visitValue(std::type_index type, const RecordInfo* record, const Value& v, const std::string& file,
                const std::string& where, std::vector<LocalizedKeyUse>& out) {
  // The declared type is tested before the value's kind, because a localized string is itself a
  // List and would otherwise be taken for a list of records.
  if (type == typeid(LocalizedStringRef)) return addString(v, file, where, out);
  if (type == typeid(std::vector<LocalizedStringRef>)) {
    for (size_t i = 0; i < v.list.size(); ++i) addString(v.list[i], file, where + "/" + std::to_string(i), out);
    return;
  }
  if (!record) return;
  auto visitRecord = [&](const Value& r, const std::string& at) {
    if (r.kind != ValueKind::Record) return;
    // A record's values match its fields by position, so the loop stops at the shorter of the two.
    for (size_t i = 0; i < record->fields.size() && i < r.list.size(); ++i) {
      const RecordField& f = record->fields[i];
      visitValue(f.valueType, f.record, r.list[i], file, at + "." + f.name, out);
    }
  };
  // The field may hold one record or a list of them; list elements add their index, giving places
  // like "Menu.items/1.label".
  if (v.kind == ValueKind::Record) visitRecord(v, where);
  if (v.kind == ValueKind::List)
    for (size_t i = 0; i < v.list.size(); ++i) visitRecord(v.list[i], where + "/" + std::to_string(i));
}

}  // namespace

void collectLocalizedKeys(const ObjectDesc& object, const std::string& file, const std::string& parentPath,
                          std::vector<LocalizedKeyUse>& out) {
  // Roots start from an empty parent path, so a child "Title" of the root "Menu" becomes
  // "/Menu/Title".
  std::string path = parentPath + "/" + object.name;
  for (const ComponentDesc& c : object.components)
    for (const auto& [field, value] : c.fields) {
      if (!field || !c.type) continue;
      visitValue(field->valueType, field->record, value, file, path + ": " + c.type->name + "." + field->name, out);
    }
  for (const ObjectDesc& child : object.children) collectLocalizedKeys(child, file, path, out);
}

std::vector<ContentError> checkLocalizedContent(const LocalizationService& tables, Content& content) {
  namespace fs = std::filesystem;
  std::vector<ContentError> errors = tables.missingTranslations();
  std::vector<LocalizedKeyUse> uses;

  // A scene that is both listed by the content and found in the folder is checked once, which
  // needs both paths in normalized form. The set also sorts them, since directory iteration has no
  // fixed order.
  std::set<std::string> files;
  for (int i = 0; i < content.sceneCount(); ++i) files.insert((fs::path(content.root()) / content.sceneFile(i)).lexically_normal().string());
  std::error_code ec;
  fs::path scenes = fs::path(content.root()) / "scenes";
  // The error_code overloads make a missing or unreadable folder end the search instead of
  // throwing.
  if (fs::is_directory(scenes, ec))
    for (auto it = fs::recursive_directory_iterator(scenes, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec) && it->path().extension() == ".json")
        files.insert(it->path().lexically_normal().string());
  for (const std::string& f : files) {
    std::vector<ContentError> loadErrors;
    auto scene = content.sceneFromFile(f, loadErrors);
    errors.insert(errors.end(), loadErrors.begin(), loadErrors.end());
    if (!scene) continue;
    for (const ObjectDesc& root : scene->roots) collectLocalizedKeys(root, f, "", uses);
  }
  for (const std::string& name : content.prefabNames()) {
    std::vector<ContentError> loadErrors;
    PrefabRef prefab = content.prefab(name, loadErrors);
    errors.insert(errors.end(), loadErrors.begin(), loadErrors.end());
    if (prefab) collectLocalizedKeys(*prefab, "prefab " + name, "", uses);
  }
  for (const LocalizedKeyUse& u : uses) {
    // An empty entry names no text. One locale having the entry is enough here, because gaps
    // against the fallback were reported above.
    if (u.entry.empty() || tables.hasEntryAnywhere(u.table, u.entry)) continue;
    errors.push_back({u.file, u.where,
                      "names [\"" + u.table + "\", \"" + u.entry + "\"], which no string table has"});
  }
  return errors;
}

}  // namespace eng
