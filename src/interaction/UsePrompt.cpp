/*
 * Turns the runtime's use focus into one line of HUD text per frame. update picks the line by
 * priority: a recent pickup, then a locked target, then a usable one, else nothing; text fills a
 * localized entry and show puts it on the Text. New pickups are noticed by comparing a running
 * counter with the last value seen, so start takes that counter in before update first compares
 * it.
 */
#include "interaction/UsePrompt.h"

#include "interaction/Doors.h"
#include "interaction/Items.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/BindingNames.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "player/UseFocus.h"

namespace game {

ENG_COMPONENT(UseLabel) { t.field("nameKey", &UseLabel::nameKey, "\"Game\" table entry naming this thing"); }

ENG_COMPONENT(UsePrompt) {
  t.field("promptText", &UsePrompt::promptText, "the HUD text written; this object's when unset")
      .field("pickedUpTime", &UsePrompt::pickedUpTime, "a pickup is shown for [s, >= 0]")
      .range(0, 60)
      .field("useEntry", &UsePrompt::useEntry)
      .field("lockedEntry", &UsePrompt::lockedEntry)
      .field("pickedUpEntry", &UsePrompt::pickedUpEntry);
}

namespace {

// The search resumes after the inserted text, so a replacement that itself contains the
// placeholder is not expanded again and the loop ends.
void replaceAll(std::string& s, std::string_view what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

}  // namespace

// When a label's key is empty or unknown, the labelled object's own name is used, not that of the
// child that was hit: "Handle" under a labelled "Door" reads "Door".
std::string UsePrompt::nameOf(const eng::SceneObject& o) const {
  auto* label = o.getComponentInParent<UseLabel>();
  if (!label) return o.name();
  if (!label->nameKey.empty())
    if (auto* loc = runtime().service<eng::LocalizationService>())
      if (auto tr = loc->lookup("Game", label->nameKey)) return *tr;
  return label->object().name();
}

bool UsePrompt::isLocked(const eng::SceneObject& o) {
  for (const eng::SceneObject* at = &o; at; at = at->parent()) {
    // An unlocked door does not end the walk; a locked one further up still counts.
    if (auto* door = at->getComponent<DoorScriptFX>(); door && door->isLocked) return true;
    if (auto* item = at->getComponent<ItemInteract>(); item && item->IsLocked) return true;
  }
  return false;
}

std::string UsePrompt::text(const std::string& entry, const std::string& key, const std::string& name) const {
  auto* loc = runtime().service<eng::LocalizationService>();
  // Without a service the entry key itself is shown.
  std::string s = loc ? loc->translate("Game", entry) : entry;
  replaceAll(s, "{key}", key);
  replaceAll(s, "{name}", name);
  return s;
}

void UsePrompt::awake() {
  if (!promptText) promptText = object().getComponent<eng::Text>();
  if (!promptText) eng::log::warning("{}: UsePrompt has no Text to write; the prompt is not shown", object().name());
}

void UsePrompt::start() {
  // Pickups made before this HUD existed (an earlier level) are not news.
  if (auto* focus = UseFocus::of(runtime())) seenPickups_ = focus->pickups;
  show("");
}

void UsePrompt::update() {
  UseFocus* focus = UseFocus::of(runtime());
  const double now = time().now();
  std::string prompt;
  if (focus) {
    // If the counter went from 3 to 5 since the last frame, only the latest pickup is shown.
    if (focus->pickups != seenPickups_) {
      seenPickups_ = focus->pickups;
      const eng::SceneObject* item = focus->pickedUp.get();
      // The picked-up object may be gone by now; the name kept in the focus stands in for it.
      pickedUpLabel_ = text(pickedUpEntry, {}, item ? nameOf(*item) : focus->pickedUpName);
      // Counted from the pickup's own time: one made at 10 s and shown for 2 s is gone at 12 s.
      pickedUpUntil_ = focus->pickedUpTime + pickedUpTime;
    }
    // The ray is cast in this frame's update, before the HUD's; an older
    // focus means the player stopped looking (dead, paused, gone).
    const bool fresh = focus->frame + 1 >= uint64_t(runtime().frame());
    const eng::SceneObject* target = fresh && focus->usable ? focus->target.get() : nullptr;
    if (now < pickedUpUntil_) {
      prompt = pickedUpLabel_;
    } else if (target && isLocked(*target)) {
      prompt = text(lockedEntry, {}, nameOf(*target));
    } else if (target) {
      prompt = text(useEntry, eng::BindingNames::of(runtime()).describe(eng::InputButton::Use), nameOf(*target));
    }
  }
  show(prompt);
}

void UsePrompt::onDisable() { show(""); }

void UsePrompt::show(const std::string& prompt) {
  // show runs each frame, so only a changed prompt is logged.
  if (prompt != shown && !prompt.empty()) eng::log::info("Use prompt: {}", prompt);
  shown = prompt;
  if (auto* t = promptText.get()) {
    t->text = prompt;
    t->setEnabled(!prompt.empty());
  }
}

}  // namespace game
