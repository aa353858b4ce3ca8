/*
 * Reacts to the player walking into a volume or using an object: a scare, a readable note, a group
 * of characters, or a pickup message sent on contact. Most entry handlers filter by the "Player"
 * tag and then call the same method a use would call. LoreNote carries the most state, since it
 * must know whether the panel still shows its own text before closing it.
 */
#include "interaction/SceneTriggers.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/localization/LocalizationService.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"
#include "platform/ui/Text.h"
#include "player/Pickups.h"

namespace game {

ENG_COMPONENT(JumpScare) {
  t.field("ScaryObject", &JumpScare::ScaryObject)
      .field("DisplayTime", &JumpScare::DisplayTime, "scary object shown [s, >= 0]").range(0, eng::kMaxDuration)
      .field("optionalSoundAudioSource", &JumpScare::optionalSoundAudioSource)
      .op("PlayJumpScare", &JumpScare::PlayJumpScare);
}

ENG_COMPONENT(LoreNote) {
  t.field("noteText", &LoreNote::noteText)
      .field("loreUIPanel", &LoreNote::loreUIPanel)
      .field("loreUIText", &LoreNote::loreUIText)
      .field("closeAfter", &LoreNote::closeAfter, "the panel closes by itself after [s]; <= 0: on a second use only")
      .op("PickUpItem", &LoreNote::PickUpItem)
      .op("ShowNote", &LoreNote::ShowNote)
      .op("CloseNote", &LoreNote::CloseNote);
}

ENG_COMPONENT(NPCTrigger) {
  t.field("npcsToTrigger", &NPCTrigger::npcsToTrigger).op("PickUpItem", &NPCTrigger::PickUpItem);
}

ENG_COMPONENT(PickupOnContact) {
  t.field("sendUserObject", &PickupOnContact::sendUserObject, "pass the player's object with the message");
}

ENG_COMPONENT(SceneEventOnPickUp) {
  t.field("onPickUp", &SceneEventOnPickUp::onPickUp).op("PickUpItem", &SceneEventOnPickUp::PickUpItem);
}

namespace {
bool isPlayer(eng::Collider& c) { return c.object().compareTag("Player"); }
}  // namespace

// ---- JumpScare -----------------------------------------------------------

void JumpScare::start() {
  // Hidden at level start, so that the object first appears when the scare plays.
  if (auto* o = ScaryObject.get()) o->setActive(false);
}

// There is no tag test here: whatever collider enters sets off the scare.
void JumpScare::onTriggerEnter(eng::Collider&) { PlayJumpScare(); }

void JumpScare::PlayJumpScare() {
  if (auto* a = optionalSoundAudioSource.get(); a && a->isActiveAndEnabled()) a->Play();
  if (auto* o = ScaryObject.get()) o->setActive(true);
  eng::log::info("Jump scare '{}'", object().name());
  if (object().activeInHierarchy()) startRoutine("Hide", Hide());
}

eng::Routine JumpScare::Hide() {
  co_await eng::waitSeconds(DisplayTime);
  if (auto* o = ScaryObject.get()) o->setActive(false);
  // Own object last, after the scary one is hidden. This ends the trigger until something
  // activates it again.
  object().setActive(false);
}

// ---- LoreNote ------------------------------------------------------------

void LoreNote::ShowNote() {
  if (auto* p = loreUIPanel.get()) p->setActive(true);
  // A note written as a key of the game's string table reads in the
  // player's language; any other text is shown as written.
  std::string shown = noteText;
  // With no service or no entry for the key, the text stays as written.
  if (auto* loc = runtime().service<eng::LocalizationService>())
    if (auto tr = loc->lookup("Game", noteText)) shown = *tr;
  if (auto* t = loreUIText.get()) t->text = shown;
  // Kept so that showing() can later tell this note from another one written into the same panel.
  shown_ = shown;
  eng::log::info("Note '{}': {}", object().name(), noteText);
  // A panel with no way out would cover the screen for the rest of the level.
  stopRoutine("CloseNote");
  // Because the old timer was stopped, reopening restarts the count: with 5 s, a note shown again
  // after 3 s closes 8 s after the first showing.
  if (closeAfter > 0) startRoutine("CloseNote", closeLater());
}

// An active panel is not enough. If note B has replaced the text of note A, A counts as closed,
// and A's timer leaves B's text on screen. Without a text component only the panel's activity
// decides.
bool LoreNote::showing() const {
  const eng::SceneObject* p = loreUIPanel.get();
  const eng::Text* t = loreUIText.get();
  return p && p->activeInHierarchy() && (!t || t->text == shown_);
}

void LoreNote::PickUpItem() {
  if (showing()) CloseNote();
  else ShowNote();
}

void LoreNote::CloseNote() {
  stopRoutine("CloseNote");
  hide();
}

// Shared by CloseNote and the timer, so the timer routine never has to stop itself. The test also
// guarantees that loreUIPanel is set before it is used.
void LoreNote::hide() {
  if (!showing()) return;
  loreUIPanel->setActive(false);
  eng::log::info("Note '{}' closed", object().name());
}

eng::Routine LoreNote::closeLater() {
  co_await eng::waitSeconds(closeAfter);
  hide();
}

void LoreNote::onTriggerEnter(eng::Collider& other) {
  // Walking in shows the note and never toggles it; entering again restarts the timer.
  if (isPlayer(other)) ShowNote();
}

// ---- NPCTrigger ----------------------------------------------------------

void NPCTrigger::start() {
  for (auto& n : npcsToTrigger)
    if (auto* o = n.get()) o->setActive(false);
}

void NPCTrigger::PickUpItem() {
  // Activation is one way: using it again changes nothing for those already active.
  for (auto& n : npcsToTrigger)
    if (auto* o = n.get()) o->setActive(true);
}

void NPCTrigger::onTriggerEnter(eng::Collider& other) {
  if (isPlayer(other)) PickUpItem();
}

// ---- PickupOnContact -----------------------------------------------------

void PickupOnContact::onTriggerEnter(eng::Collider& other) {
  if (!isPlayer(other)) return;
  // A HealthPickup gets the player's object even with sendUserObject off; other pickups get the
  // bare message unless the flag is set.
  if (sendUserObject || object().getComponent<HealthPickup>())
    object().sendMessage("PickUpItem", eng::Value::fromObject(&other.object()), eng::Receivers::Required);
  else
    object().sendMessage("PickUpItem", eng::Receivers::Required);
}

}  // namespace game
