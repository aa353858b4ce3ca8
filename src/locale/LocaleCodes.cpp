/*
 * Maps a device language to the locale code used as a search key among the loaded locales, as one
 * plain switch without state.
 */
#include "locale/LocaleCodes.h"

namespace game {

std::string localeCodeForLanguage(eng::SystemLanguage language) {
  using L = eng::SystemLanguage;
  // There is no default case, so a compiler that checks enum switches can point out a language
  // added to the enum without a code here.
  switch (language) {
    case L::Afrikaans:
      return "af";
    case L::Arabic:
      return "ar";
    case L::Basque:
      return "eu";
    case L::Belarusian:
      return "be";
    case L::Bulgarian:
      return "bg";
    case L::Catalan:
      return "ca";
    // Chinese with no script named gets a regional code, which differs from "zh-hans" and
    // "zh-hant" below even when letter case is ignored.
    case L::Chinese:
      return "zh-CN";
    case L::Czech:
      return "cs";
    case L::Danish:
      return "da";
    case L::Dutch:
      return "nl";
    case L::English:
      return "en";
    case L::Estonian:
      return "et";
    case L::Faroese:
      return "fo";
    case L::Finnish:
      return "fi";
    case L::French:
      return "fr";
    case L::German:
      return "de";
    case L::Greek:
      return "el";
    case L::Hebrew:
      return "he";
    case L::Hungarian:
      return "hu";
    case L::Icelandic:
      return "is";
    case L::Indonesian:
      return "id";
    case L::Italian:
      return "it";
    case L::Japanese:
      return "ja";
    case L::Korean:
      return "ko";
    case L::Latvian:
      return "lv";
    case L::Lithuanian:
      return "lt";
    case L::Norwegian:
      return "no";
    case L::Polish:
      return "pl";
    case L::Portuguese:
      return "pt";
    case L::Romanian:
      return "ro";
    case L::Russian:
      return "ru";
    // One device value stands for more than one language here; the Croatian code is the one looked
    // up.
    case L::SerboCroatian:
      return "hr";
    case L::Slovak:
      return "sk";
    case L::Slovenian:
      return "sl";
    case L::Spanish:
      return "es";
    case L::Swedish:
      return "sv";
    case L::Thai:
      return "th";
    case L::Turkish:
      return "tr";
    case L::Ukrainian:
      return "uk";
    case L::Vietnamese:
      return "vi";
    case L::ChineseSimplified:
      return "zh-hans";
    case L::ChineseTraditional:
      return "zh-hant";
    case L::Hindi:
      return "hi";
    case L::Unknown:
      return "";
  }
  // Reached by a value outside the listed enumerators, which C++ permits; without it the function
  // could end with no result.
  return "";
}

}  // namespace game
