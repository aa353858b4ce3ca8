#pragma once
// The placeholder sound set: what the desktop plays for clips that have no
// recorded file. The build generates one WAV per clip of the manifests
// (tools/MakePlaceholderSounds.cpp) into the build tree, so no audio
// binaries live in the repository. Each kind of clip gets its own recipe;
// the clip's name seeds the variations so two tones do not sound alike.
//
// Placeholders are at most kMaxSeconds long: a longer clip (music, beds)
// loops its placeholder over the clip's length.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::al {

struct Pcm {
  int frequency = 22050;  // samples per second
  int channels = 1;       // 1 or 2
  std::vector<int16_t> samples;  // interleaved
  double seconds() const {
    return frequency > 0 && channels > 0 ? double(samples.size()) / channels / frequency : 0;
  }
};

constexpr double kMaxPlaceholderSeconds = 8.0;

// File name of a clip's placeholder: the name in lower case with runs of
// other characters turned into '_', plus a short hash of the exact name so
// "Door Open" and "door_open" stay apart: "door_open-3f2a91c0.wav".
std::string placeholderFileName(std::string_view clipName);

// Synthesises a clip's placeholder. `kind`: "tone", "click", "noise",
// "music", "voice", "impact"; anything else gets a soft tone. Lengths are
// clamped to (0, kMaxPlaceholderSeconds]; a clip of length 0 gets 0.1 s.
Pcm synthesizePlaceholder(std::string_view clipName, std::string_view kind, double length, int channels);

}  // namespace eng::al
