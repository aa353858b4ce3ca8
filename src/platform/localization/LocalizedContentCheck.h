#pragma once
// The check that shipped texts and string tables agree: every locale has
// every text the fallback locale (English) has, and every localized string
// named in a scene or prefab exists in some table. The test command runs it
// over the shipped content, so a key added to one table only, or a scene
// naming a key nobody wrote, fails the build's tests with the file named.
#include <string>
#include <vector>

#include "platform/scene/Desc.h"

namespace eng {

class Content;
class LocalizationService;

// One localized string named by content.
struct LocalizedKeyUse {
  std::string file;   // the scene or prefab file
  std::string where;  // "/Object/Child: Component.field"
  std::string table, entry;
};

// The localized strings named in an object description and its children
// (fields of localized-string type, lists of them, and records holding them).
void collectLocalizedKeys(const ObjectDesc& object, const std::string& file, const std::string& parentPath,
                          std::vector<LocalizedKeyUse>& out);

// Every scene file under <root>/scenes and in the scene list, and every
// prefab, checked against `tables`; plus every locale's missing texts.
// Scenes that do not load contribute their load errors.
std::vector<ContentError> checkLocalizedContent(const LocalizationService& tables, Content& content);

}  // namespace eng
