/*
 * Keeps UI texts in step with a localized string. On enable each component subscribes to its
 * string reference and gets the current text at once; later changes of table or entry go through
 * point, whose refresh leads back to updateText. The listener id ties onEnable to onDisable, which
 * must remove what the other added. The font variant also rewrites the fallback list of its main
 * font, both on enable and before each text it writes.
 */
#include "locale/AutoLocalizedText.h"

#include "platform/core/Log.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(AutoLocalizedText) {
  t.field("stringReference", &AutoLocalizedText::stringReference, "[\"Table\", \"entry\"] to show")
      .field("targetText", &AutoLocalizedText::targetText, "the text; the one on this object when empty")
      .op("SetEntry", &AutoLocalizedText::SetEntry)
      .op("SetTable", &AutoLocalizedText::SetTable);
}

ENG_COMPONENT(AutoLocalizedFontText) {
  t.field("stringReference", &AutoLocalizedFontText::stringReference, "[\"Table\", \"entry\"] to show")
      .field("targetText", &AutoLocalizedFontText::targetText, "the advanced text; the one on this object when empty")
      .field("mainFont", &AutoLocalizedFontText::mainFont, "font whose fallback list is managed; the text's font")
      .field("chineseSimplified", &AutoLocalizedFontText::chineseSimplified, "fallback for zh-Hans, zh-CN, zh")
      .field("chineseTraditional", &AutoLocalizedFontText::chineseTraditional, "fallback for zh-Hant, zh-TW")
      .field("japanese", &AutoLocalizedFontText::japanese, "fallback for ja")
      .field("korean", &AutoLocalizedFontText::korean, "fallback for ko")
      .field("thai", &AutoLocalizedFontText::thai, "fallback for th")
      .field("arabic", &AutoLocalizedFontText::arabic, "fallback for ar")
      .op("SetEntry", &AutoLocalizedFontText::SetEntry)
      .op("SetTable", &AutoLocalizedFontText::SetTable)
      .op("ApplyFallbackForCurrentLocale", &AutoLocalizedFontText::ApplyFallbackForCurrentLocale);
}

namespace {

eng::LocalizationService* serviceOf(const eng::SceneComponent& c) {
  return c.runtime().service<eng::LocalizationService>();
}

// Subscribes `update` to the string (made when missing) and delivers the
// current text; returns the listener id.
template <class F>
int subscribe(eng::SceneComponent& c, eng::LocalizedStringRef& ref, F update) {
  if (!ref) ref = std::make_shared<eng::LocalizedString>();
  // The order matters: the string needs its service before it can resolve, and the refresh comes
  // last so that the new listener receives the text.
  ref->bind(serviceOf(c));
  int id = ref->addStringChangedListener(update);
  ref->refresh();
  return id;
}

// A null table or entry leaves that half of the reference as it is. A string made here has no
// listener yet; subscribe adds one when the component is enabled. The single refresh follows both
// changes, so listeners are not sent a text from a half-changed reference by this call.
void point(eng::SceneComponent& c, eng::LocalizedStringRef& ref, const std::string* table, const std::string* entry) {
  if (!ref) {
    ref = std::make_shared<eng::LocalizedString>();
    ref->bind(serviceOf(c));
  }
  if (table) ref->setTableReference(*table);
  if (entry) ref->setEntryReference(*entry);
  ref->refresh();
}

}  // namespace

// ---- AutoLocalizedText ------------------------------------------------------------

void AutoLocalizedText::awake() {
  if (!targetText) targetText = object().getComponent<eng::Text>();
}

void AutoLocalizedText::onEnable() {
  listener_ = subscribe(*this, stringReference, [this](const std::string& text) { updateText(text); });
}

// The listener captures this component, so it has to go before the component does, or a later
// string change would call into a dead object.
void AutoLocalizedText::onDisable() {
  if (stringReference) stringReference->removeStringChangedListener(listener_);
  listener_ = 0;
}

void AutoLocalizedText::SetEntry(const std::string& entryKey) { point(*this, stringReference, nullptr, &entryKey); }

void AutoLocalizedText::SetTable(const std::string& tableName) { point(*this, stringReference, &tableName, nullptr); }

void AutoLocalizedText::updateText(const std::string& text) {
  // A second try, for a Text that was missing when awake ran or has gone since.
  if (!targetText) targetText = object().getComponent<eng::Text>();
  eng::Text* t = targetText.get();
  if (!t) {
    eng::log::warning("AutoLocalizedText on \"{}\": no Text to show \"{}\"", object().name(), text);
    return;
  }
  t->text = text;
}

// ---- AutoLocalizedFontText ----------------------------------------------------------

void AutoLocalizedFontText::awake() {
  if (!targetText) targetText = object().getComponent<eng::AdvancedText>();
  // The text's own font is the one whose fallbacks we manage; a text without
  // a font keeps whatever the scene named.
  if (auto* t = targetText.get(); t && t->font) mainFont = t->font;
}

void AutoLocalizedFontText::onEnable() {
  listener_ = subscribe(*this, stringReference, [this](const std::string& text) { updateText(text); });
  // Applied here as well as in updateText, so the font matches the locale even if the string
  // delivers nothing.
  ApplyFallbackForCurrentLocale();
}

void AutoLocalizedFontText::onDisable() {
  if (stringReference) stringReference->removeStringChangedListener(listener_);
  listener_ = 0;
}

void AutoLocalizedFontText::SetEntry(const std::string& entryKey) { point(*this, stringReference, nullptr, &entryKey); }

void AutoLocalizedFontText::SetTable(const std::string& tableName) {
  point(*this, stringReference, &tableName, nullptr);
}

const eng::Locale* AutoLocalizedFontText::selectedLocale() const {
  auto* s = serviceOf(*this);
  return s ? s->selectedLocale() : nullptr;
}

// Compared with the code of the selected locale as loaded, so "zh-Hans" gives the simplified font
// but "zh-hans" gives null. Null also stands for a locale that needs no script font, such as "en".
eng::FontRef AutoLocalizedFontText::scriptFontFor(const std::string& code) const {
  if (code == "zh-Hans" || code == "zh-CN" || code == "zh") return chineseSimplified;
  if (code == "zh-Hant" || code == "zh-TW") return chineseTraditional;
  if (code == "ja") return japanese;
  if (code == "ko") return korean;
  if (code == "th") return thai;
  if (code == "ar") return arabic;
  return nullptr;
}

// Takes all the set script fonts out of the list, then appends only the one for the current
// locale, so repeated calls do not pile fonts up. Going from "ja" to "ko" removes the Japanese
// font and appends the Korean one; fallbacks other than these fonts stay. Without a main font
// nothing happens.
void AutoLocalizedFontText::ApplyFallbackForCurrentLocale() {
  if (!mainFont) return;
  // Unset script fonts are skipped both ways: a null entry in a shared
  // fallback list breaks the layout of every text using the font.
  for (const eng::FontRef* f : {&chineseSimplified, &chineseTraditional, &japanese, &korean, &thai, &arabic})
    if (*f) mainFont->removeFallback(*f);
  const eng::Locale* locale = selectedLocale();
  if (!locale) return;
  if (eng::FontRef font = scriptFontFor(locale->code)) mainFont->appendFallback(font);
  // Sent even when no font was appended, because the removals alone may have changed the list.
  mainFont->notifyPropertiesChanged();
}

void AutoLocalizedFontText::updateText(const std::string& text) {
  if (!targetText) targetText = object().getComponent<eng::AdvancedText>();
  // Done before the text is written, so the font can already draw the new script, and before the
  // null check, so the shared font is updated even when this object has no text.
  ApplyFallbackForCurrentLocale();
  eng::AdvancedText* t = targetText.get();
  if (!t) {
    eng::log::warning("AutoLocalizedFontText on \"{}\": no AdvancedText to show \"{}\"", object().name(), text);
    return;
  }
  const eng::Locale* locale = selectedLocale();
  // Assigned for every locale, not just set for the two: a change from Arabic to English has to
  // turn the direction back. Persian gets the direction although scriptFontFor has no font for it.
  t->isRightToLeftText = locale && (locale->code == "ar" || locale->code == "fa");
  t->text = text;
}

}  // namespace game
