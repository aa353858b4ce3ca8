// Build step: writes the placeholder sound set, one WAV per clip of the clip
// manifests, into the build tree.
//
//   make_placeholder_sounds CONTENT_AUDIO_DIR OUT_DIR
//
// A bad manifest is reported (as the game would) and its clips skipped; the
// build goes on, since the game refuses that manifest at run time anyway.
// Files that already hold the same sound are left alone, so rebuilding does
// not touch every file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/openal/PlaceholderSound.h"
#include "platform/audio/openal/WavFile.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_placeholder_sounds CONTENT_AUDIO_DIR OUT_DIR\n");
    return 1;
  }
  std::vector<eng::ContentError> errors;
  std::error_code ec;
  if (fs::is_directory(argv[1], ec) && !eng::clips::loadFolder(argv[1], errors))
    for (auto& e : errors) std::fprintf(stderr, "warning: %s\n", e.text().c_str());
  fs::create_directories(argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "make_placeholder_sounds: cannot create %s: %s\n", argv[2], ec.message().c_str());
    return 1;
  }
  int written = 0, kept = 0;
  for (auto& clip : eng::clips::all()) {
    if (!clip->known()) continue;
    eng::al::Pcm pcm = eng::al::synthesizePlaceholder(clip->name(), clip->kind(), clip->length(), clip->channels());
    fs::path out = fs::path(argv[2]) / eng::al::placeholderFileName(clip->name());
    eng::al::Pcm old;
    std::string error;
    if (fs::exists(out, ec) && eng::al::readWav(out.string(), old, error) && old.samples == pcm.samples &&
        old.frequency == pcm.frequency && old.channels == pcm.channels) {
      ++kept;
      continue;
    }
    if (!eng::al::writeWav(out.string(), pcm, error)) {
      std::fprintf(stderr, "make_placeholder_sounds: %s\n", error.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("placeholder sounds: %d written, %d unchanged in %s\n", written, kept, argv[2]);
  return 0;
}
