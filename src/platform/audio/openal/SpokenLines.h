#pragma once
// Placeholder voices for voiced lines: the line's own text, spoken by
// espeak-ng in each shipped language at build time, so subtitles and lip
// movement follow real speech. The recording is fitted to the clip's length
// from its manifest (spoken faster when it would run over, padded with
// silence when shorter), so a line lasts as long on every machine and
// headless runs stay the same whether espeak-ng is installed or not. Where
// espeak-ng is missing the line gets the murmuring "voice" placeholder.
#include <string>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/audio/openal/PlaceholderSound.h"

namespace eng::al {

// File of a voiced line's recording in one language.
std::string spokenLineFileName(std::string_view clipName, std::string_view language);

// The espeak-ng voice for a locale code ("zh-Hans" speaks Mandarin).
std::string espeakVoiceFor(std::string_view language);

// Speaks `text` with espeak-ng (run directly, never through a shell) into
// `out`, fitted to `length` seconds. False with `error` when espeak-ng is
// missing or fails.
bool speakLine(std::string_view text, std::string_view language, double length, Pcm& out, std::string& error);

// Pads with silence or cuts (with a short fade) to exactly `length` seconds.
void fitToLength(Pcm& pcm, double length);

// Reads the generated sound set for lip-sync: a voiced line's recording in
// the asked language (its plain placeholder when there is none), or any
// other clip's placeholder (or its own file under `contentRoot`).
clips::SampleLoader soundSetSampleLoader(std::string soundDir, std::string contentRoot);

}  // namespace eng::al
