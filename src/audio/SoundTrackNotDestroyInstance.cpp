/*
 * Keeps one music player alive across scene loads and lets each scene choose which of its child
 * tracks is active. The player registers itself in awake(); the controller looks it up through
 * that registration when enabled and again at its start, then switches the child objects on and
 * off. Without a registered player, apply() does nothing.
 */
#include "audio/SoundTrackNotDestroyInstance.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(SoundTrackNotDestroyInstance) {
  t.op("DestroyThisObject", &SoundTrackNotDestroyInstance::DestroyThisObject);
}

ENG_COMPONENT(ControlSoundtrackInstance) {
  t.field("Saver", &ControlSoundtrackInstance::Saver, "the live player; taken when enabled")
      .field("IndexToEnable", &ControlSoundtrackInstance::IndexToEnable, "child index of the track to play")
      .field("PlaySoundtrack", &ControlSoundtrackInstance::PlaySoundtrack, "the chosen track; taken when enabled")
      .field("DisableAll", &ControlSoundtrackInstance::DisableAll, "silence every track instead")
      .op("EnableChildDisableChildren", &ControlSoundtrackInstance::EnableChildDisableChildren)
      .op("DisableAllChildren", &ControlSoundtrackInstance::DisableAllChildren);
}

// ---- SoundTrackNotDestroyInstance ------------------------------------------------

void SoundTrackNotDestroyInstance::awake() {
  // A later copy fails to register and leaves here, before it could be kept across loads as a
  // second player.
  if (!Saver().registerIfNone(this)) {
    runtime().destroy(&object());
    return;
  }
  // Made a root first, so the kept object does not depend on a parent that belongs to the scene.
  if (object().parent()) object().setParent(nullptr);
  runtime().keepAcrossLoads(&object());
}

void SoundTrackNotDestroyInstance::onDestroy() { Saver().unregister(this); }

void SoundTrackNotDestroyInstance::DestroyThisObject() {
  // Unregistering at once frees the place for a new player without waiting for onDestroy().
  Saver().unregister(this);
  runtime().destroy(&object());
}

// ---- ControlSoundtrackInstance ---------------------------------------------------

void ControlSoundtrackInstance::onEnable() { apply(); }
// A second try, for a player that had not yet registered when onEnable() ran.
void ControlSoundtrackInstance::start() { apply(); }

eng::SceneObject* ControlSoundtrackInstance::playerObject() const {
  auto* s = Saver.get();
  return s ? &s->object() : nullptr;
}

void ControlSoundtrackInstance::apply() {
  // Replaces whatever the field held, since the live player may come from an earlier scene.
  Saver = SoundTrackNotDestroyInstance::Saver().get();
  eng::SceneObject* player = playerObject();
  if (!player) return;
  PlaySoundtrack = player->child(IndexToEnable);
  EnableChildDisableChildren();
}

// Works on the player taken by the last apply() and does not look it up again, so a direct call
// before that finds the field as the scene set it.
void ControlSoundtrackInstance::EnableChildDisableChildren() {
  eng::SceneObject* player = playerObject();
  if (!player) {
    eng::log::warning("ControlSoundtrackInstance on '{}': no soundtrack player", object().name());
    return;
  }
  if (DisableAll) {
    // Activating the chosen track first would only start it for no time.
    DisableAllChildren();
    return;
  }
  // A bad index leaves all tracks as they are, so the current music goes on.
  if (IndexToEnable < 0 || IndexToEnable >= player->childCount()) {
    eng::log::error("ControlSoundtrackInstance on '{}': IndexToEnable {} is not a track of '{}' ({} children)",
                    object().name(), IndexToEnable, player->name(), player->childCount());
    return;
  }
  eng::SceneObject* chosen = player->child(IndexToEnable);
  PlaySoundtrack = chosen;
  chosen->setActive(true);
  // Snapshot: a track's hooks could reorder or remove siblings.
  std::vector<eng::Ref<eng::SceneObject>> children(player->children().begin(), player->children().end());
  // With index 1 of three tracks, children 0 and 2 go inactive; a track destroyed meanwhile by a
  // hook gives null and is skipped.
  for (auto& c : children)
    if (auto* o = c.get()) o->setActive(o == chosen);
}

void ControlSoundtrackInstance::DisableAllChildren() {
  eng::SceneObject* player = playerObject();
  if (!player) return;
  std::vector<eng::Ref<eng::SceneObject>> children(player->children().begin(), player->children().end());
  for (auto& c : children)
    if (auto* o = c.get()) o->setActive(false);
}

}  // namespace game
