#pragma once
// WAV files through libsndfile: any PCM or float WAV read as 16-bit, and
// the placeholder set written as 16-bit PCM.
#include <string>

#include "platform/audio/openal/PlaceholderSound.h"

namespace eng::al {

// False with `error` when the file is missing, not audio, or has more than
// two channels.
bool readWav(const std::string& path, Pcm& out, std::string& error);
// Writes through a temporary file and a rename (never a half-written file).
bool writeWav(const std::string& path, const Pcm& pcm, std::string& error);

}  // namespace eng::al
