/*
 * Keeps one music player with a single source and a list of clips alive across scene loads, and
 * lets each scene choose the track. The controller finds the registered player, compares the clip
 * on its source with the wanted one, and starts a track only when they differ. The source's clip
 * is thus the shared record of the current track, which lets music run on through a scene change.
 */
#include "audio/SoundtrackListInstance.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(SoundtrackListInstance) {
  t.field("Soundtracks", &SoundtrackListInstance::Soundtracks, "the tracks, by index (clip names)")
      .field("AudioFX", &SoundtrackListInstance::AudioFX, "the player")
      .op("PlayTrack", &SoundtrackListInstance::PlayTrack)
      .op("StopTrack", &SoundtrackListInstance::StopTrack)
      .op("DestroyThisObject", &SoundtrackListInstance::DestroyThisObject);
}

ENG_COMPONENT(ControlSoundtrackListInstance) {
  t.field("IndexToPlay", &ControlSoundtrackListInstance::IndexToPlay, "track index of the player's list")
      .field("StopSoundtrack", &ControlSoundtrackListInstance::StopSoundtrack, "stop the music instead")
      .field("AudioSourcePitch", &ControlSoundtrackListInstance::AudioSourcePitch, "pitch when the track changes [0..3]")
      .field("AudioSourceVolume", &ControlSoundtrackListInstance::AudioSourceVolume,
             "volume when the track changes [0..1]")
      .op("Reenable", &ControlSoundtrackListInstance::Reenable);
}

// ---- SoundtrackListInstance --------------------------------------------------

void SoundtrackListInstance::awake() {
  if (!Saver().registerIfNone(this)) {
    // The scene's copy: the player from an earlier scene keeps the music.
    runtime().destroy(&object());
    return;
  }
  // Made a root first, so the kept object does not depend on a parent that belongs to the scene.
  if (object().parent()) object().setParent(nullptr);
  runtime().keepAcrossLoads(&object());
}

void SoundtrackListInstance::onDestroy() { Saver().unregister(this); }

void SoundtrackListInstance::PlayTrack(int index) {
  if (!validTrack(index)) {
    eng::log::error("SoundtrackListInstance on '{}': no track {} (the list has {})", object().name(), index,
                    Soundtracks.size());
    return;
  }
  eng::AudioSource* fx = AudioFX.get();
  if (!fx) {
    eng::log::error("SoundtrackListInstance on '{}': no AudioFX to play track {}", object().name(), index);
    return;
  }
  // The index was checked above; a negative one would turn into a huge size_t here.
  fx->clip = Soundtracks[size_t(index)];
  fx->music = true;  // the player's music volume, wherever the source came from
  fx->Play();
}

void SoundtrackListInstance::StopTrack() {
  if (auto* fx = AudioFX.get()) fx->Stop();
}

void SoundtrackListInstance::DestroyThisObject() {
  // Unregister now, so a copy created before the destroy lands (a scene
  // loading this very frame) takes over.
  Saver().unregister(this);
  runtime().destroy(&object());
}

// ---- ControlSoundtrackListInstance ---------------------------------------------

void ControlSoundtrackListInstance::onEnable() { apply(); }
// Repeats onEnable() for a player that registered in between. If the first call already started
// the track, this one finds the same clip and changes nothing.
void ControlSoundtrackListInstance::start() { apply(); }
void ControlSoundtrackListInstance::Reenable() { apply(); }

void ControlSoundtrackListInstance::apply() {
  SoundtrackListInstance* player = SoundtrackListInstance::Saver().get();
  if (!player) return;
  eng::AudioSource* fx = player->AudioFX.get();
  if (!fx) {
    eng::log::error("ControlSoundtrackListInstance on '{}': the soundtrack player has no AudioFX", object().name());
    return;
  }
  if (StopSoundtrack) {
    fx->Stop();
    // With the clip cleared, the comparison below fails next time, so a later scene that asks for
    // the same track starts it again.
    fx->clip = nullptr;
    return;
  }
  // PlayTrack() checks the index too, but the comparison below already reads the list, and pitch
  // and volume must not change for a track that cannot play.
  if (!player->validTrack(IndexToPlay)) {
    eng::log::error("ControlSoundtrackListInstance on '{}': IndexToPlay {} is not a track (the list has {})",
                    object().name(), IndexToPlay, player->Soundtracks.size());
    return;
  }
  // Returning here also leaves pitch and volume alone, so two scenes with the same track but
  // different volumes keep the first one's.
  if (fx->clip == player->Soundtracks[size_t(IndexToPlay)]) return;  // same track plays on
  player->PlayTrack(IndexToPlay);
  fx->pitch = AudioSourcePitch;
  fx->volume = AudioSourceVolume;
}

}  // namespace game
