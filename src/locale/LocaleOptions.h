#pragma once
// The game binary's hook into localization: installs the string tables of
// <content>/locales as the runtime's localization service and applies the
// command line's choice of language.
//
//   --locale CODE    start in this language ("pt", "zh-hans"); it is
//                    selected as soon as the tables are ready, wins over the
//                    stored choice, and is stored like a choice on the
//                    settings screen.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Runtime;
class LocalizationService;
}

namespace game {

// Installs the service (content problems are logged), selects at once what
// the game would start in (the stored choice, else the device language,
// else English: texts are never shown in another language first), and
// applies a
// "locale" entry of `options` (names without "--"). False when the tables
// had problems or the asked-for locale does not exist (both logged); the
// game still runs, in the default language.
bool installLocalization(eng::Runtime& runtime, const std::string& contentDir,
                         const std::vector<std::pair<std::string, std::string>>& options);
// The same with tables loaded (and found sound) beforehand
// (eng::loadLocalization): the game binary refuses broken tables and an
// unknown --locale before it builds anything.
bool installLocalization(eng::Runtime& runtime, std::shared_ptr<eng::LocalizationService> tables,
                         const std::vector<std::pair<std::string, std::string>>& options);

// Asks for a locale by code (letter case ignored): selected now when the
// service is ready, else as soon as it is. False (logged) when there is no
// localization service or no such locale.
bool applyLocaleOption(eng::Runtime& runtime, const std::string& code);

}  // namespace game
