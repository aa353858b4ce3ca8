/*
 * Forwards a sound to the runtime's AudioHooks service, and drops it silently without a clip name
 * or service.
 */
#include "player/PlayerAudio.h"

#include "platform/scene/Runtime.h"

namespace game {

void playSound(eng::Runtime& runtime, const SoundPlay& sound) {
  if (sound.clip.empty()) return;
  if (auto* hooks = runtime.service<AudioHooks>()) hooks->play(sound);
}

}  // namespace game
