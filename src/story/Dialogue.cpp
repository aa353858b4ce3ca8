/*
 * Shows subtitles and plays voice clips on scene commands or when an object is enabled. Three of
 * the components follow one pattern: show one object, switch its siblings or the other listed
 * subtitles off, and start a routine that hides it again. SpeechAudioList times the hide by the
 * clip and keeps a handle, so a new line replaces the running countdown. SubtitlesSystem and
 * ChangeAudioclip count a fixed waitTime and keep no handle, so their countdowns run side by side.
 * The jaw control stands apart and only passes a value on.
 */
#include "story/Dialogue.h"

#include "ai/AI.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/LipSync.h"
#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/WorldLimits.h"

namespace game {

ENG_COMPONENT(SpeechAudioList) {
  t.field("SpeechTracks", &SpeechAudioList::SpeechTracks, "the lines (clip names), by index")
      .field("TextObjects", &SpeechAudioList::TextObjects, "subtitle of each line")
      .field("AiComponent", &SpeechAudioList::AiComponent, "the NPC whose taunts go silent")
      .field("AudioFX", &SpeechAudioList::AudioFX, "the voice source")
      .op("PlayTrack", &SpeechAudioList::PlayTrack)
      .op("ChangeAudioFX", &SpeechAudioList::ChangeAudioFX);
}

ENG_COMPONENT(SubtitlesSystem) {
  t.field("textObject", &SubtitlesSystem::textObject, "set when enabled")
      .field("TextParentObject", &SubtitlesSystem::TextParentObject, "set when enabled")
      .field("AudioParentObject", &SubtitlesSystem::AudioParentObject, "set when enabled")
      .field("ImageObject", &SubtitlesSystem::ImageObject, "shown with the subtitle")
      .field("optionalSoundAudioSource", &SubtitlesSystem::optionalSoundAudioSource, "played when shown")
      .field("waitTime", &SubtitlesSystem::waitTime, "display time [s]").range(0, eng::kMaxDuration)
      .op("PickUpItem", &SubtitlesSystem::PickUpItem)
      .op("DisableChildren", &SubtitlesSystem::DisableChildren)
      .op("DisableAudios", &SubtitlesSystem::DisableAudios);
}

ENG_COMPONENT(ChangeAudioclip) {
  t.field("NewAudio", &ChangeAudioclip::NewAudio, "clip to play")
      .field("AudioOutput", &ChangeAudioclip::AudioOutput, "source that plays it")
      .field("textObject", &ChangeAudioclip::textObject, "text shown")
      .field("TextParentObject", &ChangeAudioclip::TextParentObject, "set when enabled")
      .field("waitTime", &ChangeAudioclip::waitTime, "display time [s]").range(0, eng::kMaxDuration)
      .op("PickUpItem", &ChangeAudioclip::PickUpItem)
      .op("DisableChildren", &ChangeAudioclip::DisableChildren);
}

ENG_COMPONENT(ControlJawLipSync) {
  t.field("LipSyncComponent", &ControlJawLipSync::LipSyncComponent, "the speaker's lip-sync")
      .op("NewJaw", &ControlJawLipSync::NewJaw);
}

namespace {
// Taunt volume a finished line gives back, whatever it was before.
constexpr float kTauntVolumeAfterLine = 0.7f;

// `shown` is activated even if it is not a child of `parent`; the loop touches direct children
// only.
void showOnly(eng::SceneObject& shown, eng::SceneObject& parent) {
  shown.setActive(true);
  for (auto* child : parent.children())
    if (child != &shown) child->setActive(false);
}
}  // namespace

// ---- SpeechAudioList ------------------------------------------------------------

void SpeechAudioList::PlayTrack(int index) {
  // Both lists must hold the index: with 5 clips and 3 subtitles, index 3 is refused although its
  // clip exists. Returning here leaves a line already under way untouched, with its countdown.
  if (index < 0 || index >= int(SpeechTracks.size()) || index >= int(TextObjects.size())) {
    eng::log::warning("Invalid track index!");
    return;
  }
  const eng::ClipRef& clip = SpeechTracks[size_t(index)];
  // Without a source or a clip only the sound is skipped; subtitle, taunts and countdown below
  // still run.
  if (auto* voice = AudioFX.get(); voice && clip) {
    voice->clip = clip;
    voice->Play();
  }
  // One pass shows the new subtitle and hides the rest; unset entries are skipped but still count
  // as an index.
  for (size_t i = 0; i < TextObjects.size(); ++i)
    if (auto* t = TextObjects[i].get()) t->setActive(int(i) == index);
  // Stays at 0 until HideSubtitle runs to its end, so back-to-back lines keep the taunts silent
  // throughout.
  if (auto* ai = AiComponent.get()) ai->tauntVol = 0;
  // The old countdown must go first. If a 5 s line is replaced after 3 s, its hide would otherwise
  // clear the new subtitle and bring the taunts back 2 s into the new line.
  if (hide_.running()) stopRoutine(hide_);
  // The line lasts as long as its own clip: a line without a voice source
  // still hides its subtitle and gives the taunts back (a missing clip
  // lasts 0 s, hiding next frame).
  hide_ = startRoutine("HideSubtitle", HideSubtitle(clip ? clip->length() : 0.0));
}

// Takes effect with the next PlayTrack; the former source is not stopped here.
void SpeechAudioList::ChangeAudioFX(eng::AudioSource* newAudioFX) { AudioFX = newAudioFX; }

eng::Routine SpeechAudioList::HideSubtitle(double seconds) {
  co_await eng::waitSeconds(seconds);
  // Hides the whole list, so the routine does not need to know which line it belongs to.
  for (auto& t : TextObjects)
    if (auto* o = t.get()) o->setActive(false);
  if (auto* ai = AiComponent.get()) ai->tauntVol = kTauntVolumeAfterLine;
}

// ---- SubtitlesSystem ------------------------------------------------------------

void SubtitlesSystem::onEnable() {
  // These references are overwritten on each activation, so values set in the scene do not last.
  // AudioParentObject is the exception: without a sound source it keeps what it had.
  textObject = &object();
  TextParentObject = object().parent();
  if (auto* s = optionalSoundAudioSource.get()) AudioParentObject = s->object().parent();
  PickUpItem();
}

void SubtitlesSystem::PickUpItem() {
  if (textObject.get() && TextParentObject.get()) {
    textObject->setActive(true);
    DisableChildren();
  }
  if (auto* img = ImageObject.get()) img->setActive(true);
  // Earlier hides still run at their own time: a replay does not extend
  // a subtitle that is already showing.
  if (object().activeInHierarchy()) startRoutine("Hide", Hide());
  // DisableAudios passes over this source, so stopping the group after Play does not cut the new
  // sound.
  if (auto* s = optionalSoundAudioSource.get()) {
    s->Play();
    DisableAudios();
  }
}

void SubtitlesSystem::DisableChildren() {
  auto* parent = TextParentObject.get();
  // If textObject is unset, no child matches it and the whole group is switched off.
  auto* own = textObject.get();
  if (!parent) return;
  for (auto* child : parent->children())
    if (child != own) child->setActive(false);
}

void SubtitlesSystem::DisableAudios() {
  auto* group = AudioParentObject.get();
  auto* own = optionalSoundAudioSource.get();
  if (!group) return;
  // Looks at direct children only, and at the one source getComponent returns for each. With no
  // source of its own set, it stops them all.
  for (auto* child : group->children())
    if (auto* s = child->getComponent<eng::AudioSource>(); s && s != own) s->Stop();
}

eng::Routine SubtitlesSystem::Hide() {
  co_await eng::waitSeconds(waitTime);
  // Hiding our own object ends this routine at its next wait; the image
  // is hidden in the same step.
  eng::SceneObject* image = ImageObject.get();
  if (auto* t = textObject.get()) t->setActive(false);
  if (image) image->setActive(false);
}

// ---- ChangeAudioclip ------------------------------------------------------------

void ChangeAudioclip::onEnable() {
  // Needs both a source and a clip; otherwise the source is left as it is and only the text
  // appears.
  if (auto* out = AudioOutput.get(); out && NewAudio) {
    out->clip = NewAudio;
    out->Play();
  }
  // Must precede PickUpItem, which shows the text only when its parent is known.
  if (auto* t = textObject.get()) TextParentObject = t->parent();
  PickUpItem();
}

void ChangeAudioclip::PickUpItem() {
  auto* t = textObject.get();
  if (t && TextParentObject.get()) showOnly(*t, *TextParentObject);
  if (object().activeInHierarchy()) startRoutine("Hide", Hide());
}

void ChangeAudioclip::DisableChildren() {
  auto* t = textObject.get();
  auto* parent = TextParentObject.get();
  if (!parent) return;
  for (auto* child : parent->children())
    if (child != t) child->setActive(false);
}

eng::Routine ChangeAudioclip::Hide() {
  // Each PickUpItem has its own countdown: with waitTime 3 and calls at 0 s and 2 s, the text goes
  // at 3 s, and the second hide at 5 s switches it off again.
  co_await eng::waitSeconds(waitTime);
  if (auto* t = textObject.get()) t->setActive(false);
}

// ---- ControlJawLipSync ----------------------------------------------------------

void ControlJawLipSync::NewJaw(float NewJawMovment) {
  auto* lip = LipSyncComponent.get();
  if (!lip) {
    eng::log::warning("ControlJawLipSync on '{}': no lip-sync component set; NewJaw skipped", object().name());
    return;
  }
  // Written as given, with no range check here.
  lip->jawMovement = NewJawMovment;
  eng::log::info("funcionou");
}

}  // namespace game
